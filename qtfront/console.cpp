#include "qtfront/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCloseEvent>
#include <QFontDatabase>
#include <QVBoxLayout>
#include <cerrno>

#include "text/codepage.h"

namespace dorv::front {

namespace {
// A console keeps this many lines; a long run's early progress scrolls away.
constexpr int kKeptLines = 5000;
// How often the window looks whether the run has ended.
constexpr int kLookMs = 50;
// How long a window that goes with the program waits for its run to end,
// past the run's own grace: the keeper's own bound for a process stuck past
// its kill, and a moment for the keeper to end.
constexpr std::chrono::seconds kEndWait = sys::kCommandRunKillWait + std::chrono::seconds(1);
}  // namespace

ConsoleWindow::ConsoleWindow() : QWidget(nullptr), view_(new QPlainTextEdit(this)) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setObjectName(QStringLiteral("console"));
  view_->setReadOnly(true);
  view_->setMaximumBlockCount(kKeptLines);
  view_->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(10);
  view_->setFont(font);
  QPalette palette = view_->palette();
  palette.setColor(QPalette::Base, Qt::black);
  palette.setColor(QPalette::Text, QColor(192, 192, 192));
  view_->setPalette(palette);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  const QFontMetrics fm(font);
  resize(fm.horizontalAdvance(QLatin1Char('0')) * 82, fm.lineSpacing() * 25);

  QObject::connect(&watch_, &QTimer::timeout, this, [this] { look_at_run(); });
}

ConsoleWindow::~ConsoleWindow() {
  if (!running()) return;
  run_->stop();
  run_->wait_for_end(sys::kCommandRunGrace + kEndWait);
}

bool ConsoleWindow::start(const std::filesystem::path& folder, const std::wstring& name) {
  setWindowTitle(QString::fromStdString(to_utf8(name)));
  run_ = sys::CommandRun::start(folder, name, sys::CommandOutput::Pipe);
  if (!run_) return false;
  const int fd = run_->output();
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  output_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(output_.get(), &QSocketNotifier::activated, this, [this] { show_output(); });
  watch_.start(kLookMs);
  show();
  return true;
}

void ConsoleWindow::stop() {
  if (running()) run_->stop();
}

void ConsoleWindow::look_at_run() {
  if (ended_ || running()) return;
  ended_ = true;
  watch_.stop();
  show_output();
  hide();
  deleteLater();
}

void ConsoleWindow::closeEvent(QCloseEvent* event) {
  // The window goes at once; the object stays until the command file has
  // ended, so that its end is still seen.
  stop();
  event->accept();
}

void ConsoleWindow::show_output() {
  if (!output_) return;
  QByteArray bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(run_->output(), buffer, sizeof buffer);
    if (got > 0) {
      bytes.append(buffer, got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // The end of the output: nothing more will come.
    if (got == 0) output_->setEnabled(false);
    break;
  }
  const QString text = decoder_(bytes);
  if (text.isEmpty()) return;
  QTextCursor end = view_->textCursor();
  end.movePosition(QTextCursor::End);
  end.insertText(text);
  view_->setTextCursor(end);
  view_->ensureCursorVisible();
}

}  // namespace dorv::front
