/*
 * Shared helpers for the Qt front-end tests. app() creates the single QApplication lazily and is
 * called first by the helpers that need one. when_modal arms a 10 ms timer that watches for a
 * newly shown modal widget and then runs the caller's action inside that modal's own event loop.
 * settle and the button, focus and tab helpers inspect and drive the live widget tree, and
 * screenshot saves a widget's picture to the screenshot folder.
 */
#include "support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace dorv::test {

QApplication& app() {
  // Built once on first use. The platform variable is set before the QApplication exists because
  // the platform is chosen during construction.
  static QApplication* instance = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // argc and argv are static because QApplication keeps references to them for its whole life.
    static int argc = 1;
    static char name[] = "qtfront_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *instance;
}

void when_modal(std::function<void(QWidget*)> act) {
  auto* timer = new QTimer(&app());
  auto* clock = new QElapsedTimer;
  clock->start();
  // The modal already active when the helper is armed is remembered, so a nested call waits for
  // the next box rather than the one it runs inside.
  QWidget* before = QApplication::activeModalWidget();
  QObject::connect(timer, &QTimer::timeout, [timer, clock, before, act] {
    QWidget* w = QApplication::activeModalWidget();
    if (w && w != before && w->isVisible()) {
      timer->stop();
      // deleteLater, not delete, because this runs inside the timer's own timeout slot.
      timer->deleteLater();
      delete clock;
      act(w);
    } else if (clock->elapsed() > 5000) {
      timer->stop();
      timer->deleteLater();
      delete clock;
      ADD_FAILURE() << "no modal window appeared";
    }
  });
  // The timer fires from whatever event loop is running, including a modal's exec, so act runs
  // while the dialog still blocks its caller.
  timer->start(10);
}

void type_text(QWidget* widget, const QString& text) {
  for (const QChar ch : text) {
    // Key_unknown with the character as event text lets any character, Cyrillic included, reach
    // the widget without a key code.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
  }
}

void settle() {
  for (int i = 0; i < 3; ++i) {
    // Deferred deletions are flushed explicitly, since processEvents alone may leave them pending.
    // Three passes let events posted by earlier handlers run too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

std::vector<QPushButton*> buttons_in_order(QWidget* window) {
  auto list = window->findChildren<QPushButton*>();
  std::vector<QPushButton*> buttons;
  for (auto* b : list)
    if (b->isVisible()) buttons.push_back(b);
  std::sort(buttons.begin(), buttons.end(), [window](QPushButton* a, QPushButton* b) {
    const QPoint pa = a->mapTo(window, QPoint(0, 0)), pb = b->mapTo(window, QPoint(0, 0));
    // Ordered by x, then y: buttons at (10,50), (90,5) and (10,20) come out as (10,20), (10,50),
    // (90,5).
    return std::pair(pa.x(), pa.y()) < std::pair(pb.x(), pb.y());
  });
  return buttons;
}

QPushButton* button_with_text(QWidget* window, const QString& text) {
  for (auto* b : window->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

std::string focused_control(QWidget* window) {
  // Climbs from the focus widget to the window's direct child, so a combo box's editor reports the
  // combo box's name.
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
    if (w->parentWidget() == window) return w->objectName().toStdString();
  return std::string();
}

std::vector<std::string> tab_walk(QWidget* from, int presses, bool backward) {
  std::vector<std::string> names;
  from->setFocus(Qt::OtherFocusReason);
  settle();
  for (int i = 0; i < presses; ++i) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) break;
    QTest::keyClick(focus, Qt::Key_Tab, backward ? Qt::ShiftModifier : Qt::NoModifier);
    settle();
    names.push_back(focused_control(from->window()));
  }
  return names;
}

void screenshot(QWidget* widget, const QString& name) {
  const QString dir = QStringLiteral(DORV_SCREENSHOT_DIR);
  QDir().mkpath(dir);
  QPixmap picture = widget->grab();
  // On a desktop a window is shown as the desktop frames it, title bar and all.
  if (widget->isWindow() && QGuiApplication::platformName() != QStringLiteral("offscreen"))
    if (QScreen* screen = widget->screen()) {
      QTest::qWait(300);  // the desktop frames and paints it meanwhile
      const QRect frame = widget->frameGeometry();
      picture = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    }
  EXPECT_TRUE(picture.save(dir + QChar('/') + name)) << name.toStdString();
}

}  // namespace dorv::test
