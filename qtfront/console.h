// The console window of a command file: the front end starts a command file
// "in a normal window" as a run of its own (platform/command_run.h: the run
// ends with the program, however the program ends) whose output the window
// shows, live. The window closes when the command file has ended with all it
// started; closing it stops the command file and every process it started,
// as closing a console window does.
#pragma once
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/command_run.h"

namespace dorv::front {

class ConsoleWindow : public QWidget {
 public:
  ConsoleWindow();
  // A run still going is stopped, and waited for a while.
  ~ConsoleWindow() override;

  // Starts "/bin/sh <name>" in the folder and shows the window. False when
  // the command file could not be started (the window is not shown then).
  bool start(const std::filesystem::path& folder, const std::wstring& name);
  // True until the command file and all it started have ended.
  bool running() const { return run_ && run_->running(); }
  // The process group of the command file and its children; 0 before a start.
  qint64 process_group() const { return run_ ? run_->group() : 0; }
  // What the command file has printed so far.
  QString output() const { return view_->toPlainText(); }
  // Asks the command file's whole run to end (hang-up, then a kill when it
  // has not ended within a few seconds).
  void stop();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void show_output();
  void look_at_run();
  QPlainTextEdit* view_;
  std::shared_ptr<sys::CommandRun> run_;
  std::unique_ptr<QSocketNotifier> output_;
  QTimer watch_;
  QStringDecoder decoder_{QStringDecoder::Utf8};
  bool ended_ = false;
};

}  // namespace dorv::front
