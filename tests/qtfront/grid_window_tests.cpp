// The grid form as a person sees it: opened from the register through the Qt
// front end, with its scheme shown; its picture is kept as an artifact.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/calcforms.h"
#include "gridform/form2.h"
#include "qtfront/qthost.h"
#include "register/form1.h"
#include "register/registerlock.h"
#include "register/modul1.h"
#include "program_folder.h"
#include "support.h"
#include "tests/support/drawing.h"
#include "tests/support/lock_holder.h"
#include "text/codepage.h"

namespace fs = std::filesystem;
using namespace dorv::test;
namespace Modul1 = dorv::reg::Modul1;

namespace {

class GridWindow : public ProgramFolderTest {
 protected:
  GridWindow() : ProgramFolderTest("dorv-grid-window") {}

  // The register shown, its first calculation opened with the edit button:
  // the grid form's window, shown, with the register's hidden.
  QWidget* open_first_calculation() {
    register_window.show();
    list_window = host.window_of(register_window);
    if (!list_window) return nullptr;
    auto* list = list_window->findChild<QTreeWidget*>(QStringLiteral("ListView1"));
    if (!list) return nullptr;
    list->setCurrentItem(list->topLevelItem(0));
    QTest::mouseClick(button_with_text(list_window, QStringLiteral("   Редактир.    расчета")), Qt::LeftButton);
    settle();
    form = calc_forms.grid_form();
    QWidget* window = form ? host.window_of(*form) : nullptr;
    return window && QTest::qWaitForWindowExposed(window) ? window : nullptr;
  }

  dorv::front::QtHost host;
  dorv::reg::Form1 register_window{Modul1::Register};
  dorv::app::CalcForms calc_forms;
  QWidget* list_window = nullptr;
  dorv::grid::Form2* form = nullptr;
};

// The whole screen while `shown` is up, as a person sees a box over its
// form; on the offscreen platform, the widget alone.
void screenshot_of_screen(QWidget* shown, const QString& name) {
  if (QGuiApplication::platformName() == QStringLiteral("offscreen")) return screenshot(shown, name);
  QTest::qWait(300);
  const QString dir = QStringLiteral(DORV_SCREENSHOT_DIR);
  QDir().mkpath(dir);
  EXPECT_TRUE(shown->screen()->grabWindow(0).save(dir + QChar('/') + name)) << name.toStdString();
}

}  // namespace

TEST_F(GridWindow, OpensFromTheRegisterAndShowsItsScheme) {
  QWidget* window = open_first_calculation();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Расчет объекта с решеткой"));
  EXPECT_FALSE(list_window->isVisible());
  auto* number = window->findChild<QLineEdit*>(QStringLiteral("Text2"));
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->text(), QStringLiteral(" 1-R"));
  for (int i = 0; i <= 18; ++i) {
    auto* label = window->findChild<QLabel*>(QStringLiteral("Label1(%1)").arg(i));
    ASSERT_NE(label, nullptr) << i;
    EXPECT_FALSE(label->text().isEmpty());
    EXPECT_NE(window->findChild<QLineEdit*>(QStringLiteral("Text1(%1)").arg(i)), nullptr) << i;
  }
  EXPECT_EQ(window->findChild<QLineEdit*>(QStringLiteral("Text6(0)"))->text(), QStringLiteral(" 4.38"));
  QWidget* picture = window->findChild<QWidget*>(QStringLiteral("Picture1"));
  ASSERT_NE(picture, nullptr);
  EXPECT_FALSE(picture->isVisible());
  screenshot(window, QStringLiteral("grid-form.png"));

  QTest::mouseClick(button_with_text(window, QStringLiteral("Расч. схема Результаты")), Qt::LeftButton);
  settle();
  EXPECT_TRUE(picture->isVisible());
  EXPECT_FALSE(form->Picture1.ops().empty());
  EXPECT_EQ(form->Scheme.SchemeRows, 3);
  screenshot(window, QStringLiteral("grid-form-scheme.png"));

  // Closing without saving brings the register back.
  when_modal([](QWidget* w) { button_with_text(w, QStringLiteral("Нет"))->click(); });
  QTest::mouseClick(button_with_text(window, QStringLiteral("ВЫХОД")), Qt::LeftButton);
  settle();
  EXPECT_TRUE(list_window->isVisible());
}

// The results are shown, not typed: typing into them changes nothing, they
// lie on the form's face, and Tab goes from the last input field straight
// on to "Пуск" and back.
TEST_F(GridWindow, ResultFieldsAreShownOutOfTheTabOrder) {
  QWidget* window = open_first_calculation();
  ASSERT_NE(window, nullptr);
  auto* feed = window->findChild<QLineEdit*>(QStringLiteral("Text4"));
  auto* flow = window->findChild<QLineEdit*>(QStringLiteral("Text6(0)"));
  ASSERT_TRUE(feed && flow);
  for (const char* name : {"Text5(0)", "Text5(3)", "Text6(0)", "Text6(3)"}) {
    SCOPED_TRACE(name);
    auto* field = window->findChild<QLineEdit*>(QString::fromLatin1(name));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isReadOnly());
    EXPECT_EQ(field->palette().color(QPalette::Base), window->palette().color(QPalette::Window));
    EXPECT_EQ(field->palette().color(QPalette::Text), feed->palette().color(QPalette::Text));
  }
  EXPECT_NE(feed->palette().color(QPalette::Base), window->palette().color(QPalette::Window));
  flow->setFocus();
  settle();
  flow->selectAll();
  type_text(flow, QStringLiteral("99"));
  EXPECT_EQ(flow->text(), QStringLiteral(" 4.38"));
  EXPECT_EQ(form->Text6(0).text(), L" 4.38");

  feed->setFocus();
  settle();
  QTest::keyClick(feed, Qt::Key_Tab);
  settle();
  EXPECT_EQ(QApplication::focusWidget(), button_with_text(window, QStringLiteral("Пуск")));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
  settle();
  EXPECT_EQ(QApplication::focusWidget(), feed);
  screenshot(window, QStringLiteral("grid-form-results.png"));

  when_modal([](QWidget* w) { button_with_text(w, QStringLiteral("Нет"))->click(); });
  QTest::mouseClick(button_with_text(window, QStringLiteral("ВЫХОД")), Qt::LeftButton);
  settle();
}

// Counts the paint events of a widget.
class PaintCount : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// A save that did not happen (the register held by another workstation,
// its wait given up) refuses the window's closing: the form stays on the
// screen with what was typed, the register stays hidden, and "Нет" then
// leaves it. While the save waits the window is drawn, without the box that
// asked, under the busy pointer; the boxes that follow have the ordinary
// one. The pictures show the form while the save waits, with the message
// and after it.
TEST_F(GridWindow, AWindowWhoseSaveDidNotHappenStaysOnTheScreen) {
  QWidget* window = open_first_calculation();
  ASSERT_NE(window, nullptr);
  auto* object = window->findChild<QLineEdit*>(QStringLiteral("Text3"));
  ASSERT_NE(object, nullptr);
  object->setFocus();
  object->selectAll();
  type_text(object, QStringLiteral("Новое здание"));
  settle();
  const auto wait = dorv::reg::RegisterLockWait;
  // Long enough to be looked at while it lasts.
  dorv::reg::RegisterLockWait = std::chrono::milliseconds(3000);
  auto holder = std::make_unique<dorv::testing::LockHeldByAnotherProcess>(dir_ / "prr.lck");
  ASSERT_TRUE(holder->held());
  // The pointer rests on the form, as the user's does after the box.
  QCursor::setPos(window->mapToGlobal(window->rect().center()));
  PaintCount painted;
  window->installEventFilter(&painted);
  const auto busy_pointer = [] {
    return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
  };
  bool waiting_seen = false, drawn_while_waiting = false, busy_over_a_box = false;
  QString told;
  when_modal([&](QWidget* question) {
    screenshot_of_screen(question, QStringLiteral("grid-form-asks-to-save.png"));
    // Once the box has gone, while the save waits: no box is up, the busy
    // pointer shows, and what the window is asked to draw gets drawn.
    QTimer::singleShot(300, [&] {
      waiting_seen = !QApplication::activeModalWidget() && busy_pointer();
      painted.paints = 0;
      window->update();
      QTimer::singleShot(400, [&] {
        drawn_while_waiting = !QApplication::activeModalWidget() && busy_pointer() && painted.paints > 0;
        screenshot_of_screen(window, QStringLiteral("grid-form-save-waits.png"));
      });
    });
    when_modal([&](QWidget* busy) {
      busy_over_a_box = QApplication::overrideCursor() != nullptr;
      when_modal([&](QWidget* message) {
        busy_over_a_box = busy_over_a_box || QApplication::overrideCursor() != nullptr;
        told = qobject_cast<QMessageBox*>(message)->text();
        screenshot_of_screen(message, QStringLiteral("grid-form-not-saved-message.png"));
        button_with_text(message, QStringLiteral("OK"))->click();
      });
      screenshot_of_screen(busy, QStringLiteral("grid-form-register-busy.png"));
      button_with_text(busy, QStringLiteral("Отмена"))->click();
    });
    button_with_text(question, QStringLiteral("Да"))->click();
  });
  QTest::mouseClick(button_with_text(window, QStringLiteral("ВЫХОД")), Qt::LeftButton);
  settle();
  dorv::reg::RegisterLockWait = wait;
  window->removeEventFilter(&painted);
  EXPECT_TRUE(waiting_seen);
  EXPECT_TRUE(drawn_while_waiting);
  EXPECT_FALSE(busy_over_a_box);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(told, QStringLiteral("Расчет 1-R не сохранен: перечень расчетов занят другим рабочим местом.\n"
                                 "Сохраненные ранее файлы расчета и перечень расчетов не изменены. Расчет остается "
                                 "открытым со всеми исходными данными и результатами: его можно сохранить позже еще "
                                 "раз («ВЫХОД», затем «Да») или закрыть без сохранения («ВЫХОД», затем «Нет»)."));
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(list_window->isVisible());
  EXPECT_EQ(object->text(), QStringLiteral("Новое здание"));
  screenshot(window, QStringLiteral("grid-form-not-saved.png"));

  holder.reset();
  when_modal([](QWidget* w) { button_with_text(w, QStringLiteral("Нет"))->click(); });
  window->close();
  settle();
  EXPECT_TRUE(list_window->isVisible());
  EXPECT_FALSE(form->loaded());
}

// Tab reads the form as a person does: the header, the fields of the left
// column top to bottom, then the right column (Трубы, Трубы*, Клапан, the
// feed pipeline) and the buttons row by row, round to the header again;
// Shift+Tab goes the same way back. While the scheme covers the fields, Tab
// passes them by.
TEST_F(GridWindow, TabFollowsTheReadingOrder) {
  QWidget* window = open_first_calculation();
  ASSERT_NE(window, nullptr);
  auto* contract = window->findChild<QLineEdit*>(QStringLiteral("Text8"));
  ASSERT_NE(contract, nullptr);
  std::vector<std::string> order{"Text3"};
  for (int i = 0; i <= 18; ++i) order.push_back("Text1(" + std::to_string(i) + ")");
  for (const char* name : {"Combo1(0)", "Combo2", "Combo1(1)", "Text4", "Command1", "Command2", "Command4", "Command5",
                           "Command3", "Text8"})
    order.push_back(name);
  EXPECT_EQ(tab_walk(contract, static_cast<int>(order.size())), order);
  std::vector<std::string> back(order.rbegin() + 1, order.rend());
  back.push_back("Text8");
  EXPECT_EQ(tab_walk(contract, static_cast<int>(back.size()), true), back);

  // The focus frame as it moves: in the left column, then on the second
  // pipe standard, under the first.
  tab_walk(contract, 3);
  screenshot(window, QStringLiteral("grid-form-tab-field.png"));
  tab_walk(contract, 22);
  EXPECT_EQ(focused_control(window), "Combo2");
  screenshot(window, QStringLiteral("grid-form-tab-pipes.png"));

  QTest::mouseClick(button_with_text(window, QStringLiteral("Расч. схема Результаты")), Qt::LeftButton);
  settle();
  ASSERT_TRUE(form->Picture1.visible());
  const std::vector<std::string> over_scheme{"Text3",    "Combo1(0)", "Combo2",   "Combo1(1)", "Text4", "Command1",
                                             "Command2", "Command4",  "Command5", "Command3",  "Text8"};
  EXPECT_EQ(tab_walk(contract, static_cast<int>(over_scheme.size())), over_scheme);
  tab_walk(contract, 2);
  screenshot(window, QStringLiteral("grid-form-tab-scheme.png"));

  when_modal([](QWidget* w) { button_with_text(w, QStringLiteral("Нет"))->click(); });
  QTest::mouseClick(button_with_text(window, QStringLiteral("ВЫХОД")), Qt::LeftButton);
  settle();
}

// A grid of 20 rows of 20 sprinklers, the largest the form is commonly given:
// the scheme's row and sprinkler numbers stand apart and inside the picture,
// and the sprinklers' numbers, the last one at the picture's edge included,
// clear of the lines.
TEST_F(GridWindow, SchemeOfTwentyByTwentyKeepsItsNumbersApart) {
  QWidget* window = open_first_calculation();
  ASSERT_NE(window, nullptr);
  for (int i : {3, 4}) {
    auto* field = window->findChild<QLineEdit*>(QStringLiteral("Text1(%1)").arg(i));
    field->setFocus();
    field->selectAll();
    type_text(field, QStringLiteral("20"));
  }
  QTest::mouseClick(button_with_text(window, QStringLiteral("Расч. схема Результаты")), Qt::LeftButton);
  settle();
  EXPECT_EQ(form->Scheme.SchemeSprinklersPerRow, 20);
  // Measured as the screen draws them, each number stands clear of the one
  // printed before it in its line, and ends inside the picture.
  const auto& pic = form->Picture1;
  const dorv::ui::DrawOp* before = nullptr;
  for (const auto& op : pic.ops()) {
    if (op.kind != dorv::ui::DrawOp::Kind::Text) continue;
    EXPECT_LE(op.x1 + pic.text_width(op.text), pic.scale_left() + pic.scale_width() + 1e-9);
    if (before && before->color == op.color) {
      EXPECT_TRUE(std::fabs(op.x1 - before->x1) >= pic.text_width(op.text) ||
                  std::fabs(op.y1 - before->y1) >= pic.text_height())
          << dorv::to_utf8(before->text) << " and " << dorv::to_utf8(op.text);
    }
    before = &op;
  }
  // The sprinklers' numbers, the texts that follow the rows' (in their own
  // colour) up to the next drawing, stand clear of every line: the box of
  // their digits crosses none.
  const auto& ops = pic.ops();
  auto first = std::find_if(ops.begin(), ops.end(), [](const dorv::ui::DrawOp& op) {
    return op.kind == dorv::ui::DrawOp::Kind::Text && op.color != dorv::ui::kBlack;
  });
  while (first != ops.end() && first->color != dorv::ui::kBlack) ++first;
  int numbers = 0;
  for (auto op = first; op != ops.end() && op->kind == dorv::ui::DrawOp::Kind::Text; ++op, ++numbers) {
    const double blank = pic.text_width(L" ");
    for (const auto& line : ops) {
      if (line.kind != dorv::ui::DrawOp::Kind::Line) continue;
      EXPECT_FALSE(dorv::testing::crosses(line, op->x1 + blank, op->y1, op->x1 + pic.text_width(op->text) - blank,
                                          op->y1 + pic.text_height()))
          << dorv::to_utf8(op->text) << " crosses " << line.x1 << "," << line.y1 << " - " << line.x2 << ","
          << line.y2;
    }
  }
  EXPECT_GE(numbers, 4);
  screenshot(window->findChild<QWidget*>(QStringLiteral("Picture1")), QStringLiteral("grid-scheme-20x20.png"));

  when_modal([](QWidget* w) { button_with_text(w, QStringLiteral("Нет"))->click(); });
  QTest::mouseClick(button_with_text(window, QStringLiteral("ВЫХОД")), Qt::LeftButton);
  settle();
}
