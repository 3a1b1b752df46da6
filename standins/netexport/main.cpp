// netexport: our own stand-in for the graphics application's export. Reads a
// plain-text description of a network (UTF-8) and writes the network data
// file NAME.ko2 and the scheme file NAME.kms (windows-1251, CR LF) that the
// desktop program imports. See the README for the description's format.
//
//   netexport [-t trub.inf] [-o folder] [-n name] [-w] description.txt
//
// -t the pipe standard file (default trub.inf in the current folder), -o the
// folder to write into (default the current one), -n the files' name
// (default rezult), -w also an empty drawing NAME.dwg, the third file that
// the register's import of a network prepared elsewhere looks for.
// Exit codes: 0 written, 1 bad command line, 2 a file not readable or not
// writable, 3 a mistake in the description (also one past what an export
// may hold, or what the network form would refuse), 8 not enough memory.
// The files are put in place together once all are written, as one save:
// a run that ends otherwise leaves no part of an export, and one cut while
// it puts them in place is finished by the next run into that folder, or
// by the program when it reads the export (standins/netexport/export_file.h).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "standins/netexport/description.h"
#include "standins/netexport/export.h"
#include "standins/netexport/export_file.h"
#include "storage/line_file.h"
#include "storage/saves_of_files.h"
#include "tables/pipe_standard.h"
#include "text/codepage.h"

namespace fs = std::filesystem;
using namespace dorv;

namespace {

int say(const std::wstring& text, int code) {
  std::fputs(to_utf8(text + L"\n").c_str(), stderr);
  return code;
}

std::wstring name_of(const fs::path& p) { return from_utf8(p.string()); }

// The description read as it comes; nothing when it cannot be read.
std::optional<netexport::Description> read_description_file(const fs::path& path) {
  std::optional<InputFile> file;
  try {
    file.emplace(path);
    return netexport::read_description([&](char* into, std::size_t room) { return file->read(into, room); });
  } catch (const FileError&) {
    return std::nullopt;
  }
}

// The export of a description into the files of `stem`, and the exit code;
// a lack of memory is told by the caller.
int export_network(const fs::path& input, const fs::path& pipes, const fs::path& stem, bool drawing) {
  auto mistake = [&](const netexport::DescriptionError& e) {
    return say(name_of(input) + (e.line() > 0 ? L", строка " + std::to_wstring(e.line()) : std::wstring()) + L": " +
                   e.text(),
               3);
  };
  std::optional<netexport::Description> read;
  try {
    read = read_description_file(input);
  } catch (const netexport::DescriptionError& e) {
    return mistake(e);
  }
  if (!read) return say(L"Не удается прочитать описание сети " + name_of(input), 2);
  const netexport::Description& d = *read;
  // The standards are found as the arbitrary form finds them.
  constexpr auto kStandardName = tables::StandardName::PartOfHeader;
  constexpr auto kRowNumbers = tables::RowNumbers::PerLine;
  const auto pipe_lines = try_read_lines(pipes);
  if (!pipe_lines) return say(L"Не удается прочитать файл сортаментов труб " + name_of(pipes), 2);
  const auto main_table = tables::load_pipe_table(*pipe_lines, d.standard, kStandardName, kRowNumbers);
  if (!main_table) return say(L"Сортамента «" + d.standard + L"» нет в файле " + name_of(pipes), 3);
  tables::PipeTable second_table;
  if (!d.second_standard.empty()) {
    const auto t = tables::load_pipe_table(*pipe_lines, d.second_standard, kStandardName, kRowNumbers);
    if (!t) return say(L"Сортамента «" + d.second_standard + L"» нет в файле " + name_of(pipes), 3);
    second_table = *t;
  }
  const fs::path folder = stem.has_parent_path() ? stem.parent_path() : fs::path(".");
  const std::vector<std::string> names = netexport::export_file_names(stem.filename().string());
  std::optional<netexport::ExportFiles> files;
  try {
    const netexport::ExportPlan plan = netexport::plan_export(d, *main_table, second_table);
    // An export of these files cut before is finished first: once decided,
    // it would put its files over this one's.
    if (const auto cut = finish_cut_saves_of(folder, names))
      return say(L"Экспорт, прерванный сбоем, не удается завершить. " + cut->error.message() + L" Журнал: " +
                     name_of(cut->journal) + L". Удалите журнал и повторите экспорт.",
                 2);
    files.emplace(stem);
    // The scheme first: its check of the drawing's places ends its writing.
    files->write(".kms", [&](const netexport::LineSink& put) { netexport::write_scheme_file(d, put); });
    files->write(".ko2", [&](const netexport::LineSink& put) { netexport::write_network_file(d, plan, put); });
    if (drawing) files->write(".dwg", [](const netexport::LineSink&) {});
    files->put_in_place();
  } catch (const netexport::DescriptionError& e) {
    return mistake(e);
  } catch (const FileError& err) {
    // Decided, the export is finished as its next reader would finish it:
    // where the step that failed now goes through, it is whole.
    if (files && files->decided() && !finish_cut_saves_of(folder, names)) return 0;
    if (files && files->decided())
      return say(L"Не удается записать " + name_of(err.path()) +
                     L": экспорт будет завершен при следующем экспорте в эту папку или при его загрузке в программу",
                 2);
    return say(L"Не удается записать " + name_of(err.path()), 2);
  }
  return 0;
}

int run(int argc, char** argv) {
  fs::path pipes = "trub.inf", folder = ".", input;
  std::string name = "rezult";
  bool drawing = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "-t" || a == "-o" || a == "-n") && i + 1 < argc) {
      const std::string v = argv[++i];
      if (a == "-t") pipes = v;
      if (a == "-o") folder = v;
      if (a == "-n") name = v;
    } else if (a == "-w") {
      drawing = true;
    } else if (input.empty() && !a.empty() && a[0] != '-') {
      input = a;
    } else {
      input.clear();
      break;
    }
  }
  if (input.empty() || name.empty())
    return say(L"Вызов: netexport [-t trub.inf] [-o папка] [-n имя] [-w] описание_сети.txt", 1);
  try {
    return export_network(input, pipes, folder / name, drawing);
  } catch (const std::bad_alloc&) {
    // What the run held is given back on the way here, and the files it was
    // writing are removed.
    return say(L"Недостаточно памяти для экспорта сети по описанию " + name_of(input) + L": экспорт не записан", 8);
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    // A last resort: the run itself ends a lack of memory with its message.
    std::fputs("Недостаточно памяти для экспорта сети: экспорт не записан\n", stderr);
    return 8;
  }
}
