// Form4 as a person sees it: the Qt front end renders the form from its
// controls after it has imported an export written by netexport, scheme
// included.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "arbform/form4.h"
#include "qtfront/qthost.h"
#include "register/form1.h"
#include "register/modul1.h"
#include "program_folder.h"
#include "support.h"

using namespace dorv::test;
namespace Modul1 = dorv::reg::Modul1;

namespace {

// A new calculation whose export netexport wrote from its example, with
// outlets of all four kinds, shown through the Qt front end.
class Form4Window : public ProgramFolderTest {
 protected:
  Form4Window() : ProgramFolderTest("dorv-form4") {}

  // The register's start, the export, the form: its window once shown.
  QWidget* open_new_calculation() {
    register_window.show();
    // The export arrives after the register's start-up has cleared the working files.
    const std::string command = "'" + std::string(NETEXPORT_EXE) + "' -t '" + (dir_ / "trub.inf").string() + "' -o '" +
                                dir_.string() + "' '" + NETEXPORT_EXAMPLE + "'";
    if (std::system(command.c_str()) != 0) return nullptr;
    form = std::make_unique<dorv::arb::Form4>(Modul1::Register);
    Modul1::Register.OpenedFromRegister = false;
    Modul1::Register.NewCalcId = L" 1-T";
    form->show();
    QWidget* window = host.window_of(*form);
    return window && QTest::qWaitForWindowExposed(window) ? window : nullptr;
  }

  dorv::front::QtHost host;
  dorv::reg::Form1 register_window{Modul1::Register};
  std::unique_ptr<dorv::arb::Form4> form;
};

}  // namespace

TEST_F(Form4Window, ShowsTheImportedNetworkAndItsScheme) {
  QWidget* window = open_new_calculation();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Расчет секции произвольной конфигурации"));
  EXPECT_TRUE(form->state.imported.NetworkLoaded);
  EXPECT_TRUE(form->Picture1.visible());
  // Every pipe and outlet of the description is drawn: 9 pipes, 6 outlets.
  int lines = 0, circles = 0;
  for (const auto& op : form->Picture1.ops()) {
    lines += op.kind == dorv::ui::DrawOp::Kind::Line && op.color == dorv::ui::kBlack;
    circles += op.kind == dorv::ui::DrawOp::Kind::Circle;
  }
  EXPECT_GE(lines, 9);
  EXPECT_EQ(circles, 5);  // the fire cock is a square
  settle();
  // The results and the groups' computed column are shown, not typed:
  // read-only on the form's face, and Tab passes them by.
  for (const char* name : {"Text5(0)", "Text5(2)", "Text6(0)", "Text6(2)", "Text20", "Text21", "Text26", "Text27"}) {
    SCOPED_TRACE(name);
    auto* field = window->findChild<QLineEdit*>(QString::fromLatin1(name));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isReadOnly());
    EXPECT_FALSE(field->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(field->palette().color(QPalette::Base), window->palette().color(QPalette::Window));
  }
  screenshot(window, QStringLiteral("form4.png"));
  form->hide();
  settle();
}

// Tab reads the form as a person does: the header, each group's inputs top
// to bottom, the pipes and the valve, then the buttons row by row, round to
// the header again. While the scheme lies over the fields Tab passes them
// by, and what is typed then reaches none of them.
TEST_F(Form4Window, TabFollowsTheReadingOrder) {
  QWidget* window = open_new_calculation();
  ASSERT_NE(window, nullptr);
  auto* contract = window->findChild<QLineEdit*>(QStringLiteral("Text8"));
  ASSERT_NE(contract, nullptr);
  // "Рез. файл" waits for a report; the second pipe standard shows only when
  // the export names one.
  ASSERT_FALSE(form->Command5.enabled());
  ASSERT_FALSE(form->Text10.visible());

  // The import leaves the scheme shown over the fields.
  ASSERT_TRUE(form->Picture1.visible());
  const std::vector<std::string> over_scheme{"Text3",    "Command4", "Command8", "Command7", "Command1",
                                             "Command6", "Command2", "Command3", "Text8"};
  EXPECT_EQ(tab_walk(contract, static_cast<int>(over_scheme.size())), over_scheme);
  // Four presses of Tab and a digit, as a user who does not see the fields
  // might type: the fire cock's flow keeps its value.
  const std::wstring cock_flow = form->Text13.text();
  tab_walk(contract, 4);
  type_text(QApplication::focusWidget(), QStringLiteral("9"));
  settle();
  EXPECT_EQ(form->Text13.text(), cock_flow);
  EXPECT_EQ(focused_control(window), "Command7");
  screenshot(window, QStringLiteral("form4-tab-scheme.png"));

  QTest::mouseClick(button_with_text(window, QStringLiteral("Расч. схема Результаты")), Qt::LeftButton);
  settle();
  ASSERT_FALSE(form->Picture1.visible());
  const std::vector<std::string> order{"Text3",    "Text1(0)", "Text1(1)", "Text1(2)", "Text1(3)", "Text16",
                                       "Text17",   "Text18",   "Text19",   "Text11",   "Text12",   "Text13",
                                       "Text14",   "Text9",    "Text15",   "Command4", "Command8", "Command7",
                                       "Command1", "Command6", "Command2", "Command3", "Text8"};
  EXPECT_EQ(tab_walk(contract, static_cast<int>(order.size())), order);
  // The focus frame as it moves: on the first input, then on the rack
  // sprinklers' K-factor.
  tab_walk(contract, 2);
  screenshot(window, QStringLiteral("form4-tab-first-input.png"));
  tab_walk(contract, 8);
  EXPECT_EQ(focused_control(window), "Text18");
  screenshot(window, QStringLiteral("form4-tab-rack.png"));

  // The section table, while it is shown, comes after the valve.
  QTest::mouseClick(button_with_text(window, QStringLiteral("Параметры участков")), Qt::LeftButton);
  settle();
  EXPECT_EQ(tab_walk(window->findChild<QWidget*>(QStringLiteral("Text15")), 2),
            (std::vector<std::string>{"Text4", "Command4"}));

  // The computed column takes no typing, whatever way the focus got there.
  auto* head = window->findChild<QLineEdit*>(QStringLiteral("Text21"));
  ASSERT_NE(head, nullptr);
  const std::wstring computed = form->Text21.text();
  QTest::mouseClick(head, Qt::LeftButton);
  settle();
  head->selectAll();
  type_text(head, QStringLiteral("99"));
  settle();
  EXPECT_EQ(form->Text21.text(), computed);
  EXPECT_EQ(head->text().toStdWString(), computed);
  form->hide();
  settle();
}
