// A desktop program for the console tests to kill: it starts a command file
// the front end's way (a console window showing its output) and then only
// keeps its windows alive, until it is killed.
//   console_program FOLDER COMMAND
// prints "started" once the command file runs, "not started" otherwise.
#include <QApplication>
#include <cstdio>

#include "qtfront/qthost.h"
#include "text/codepage.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: console_program FOLDER COMMAND\n", stderr);
    return 1;
  }
  QApplication app(argc, argv);
  dorv::front::QtHost host;
  const bool started = host.start_command_file(argv[1], dorv::from_utf8(argv[2]));
  std::puts(started ? "started" : "not started");
  std::fflush(stdout);
  return started ? QApplication::exec() : 1;
}
