#include "standins/netexport/export_file.h"

#include "storage/bounded_read.h"
#include "text/codepage.h"

namespace dorv::netexport {

namespace fs = std::filesystem;

namespace {

// What is gathered before it is written: many lines, a small part of a large
// export.
constexpr std::size_t kWriteBlock = std::size_t{1} << 16;

}  // namespace

std::vector<std::string> export_file_names(const std::string& name) {
  return {name + ".ko2", name + ".kms", name + ".dwg"};
}

void ExportFiles::write(std::string_view extension, const std::function<void(const LineSink& put)>& lines) {
  const fs::path file = fs::path(stem_).concat(extension);
  set_.stage_in_parts(file, [&](const ByteSink& put) {
    std::string pending;
    pending.reserve(kWriteBlock);
    std::size_t written = 0;
    auto flush = [&] {
      // No reader of an export takes a larger file.
      if ((written += pending.size()) > kLargestFileBytes)
        throw DescriptionError(0, L"файл " + from_utf8(file.filename().string()) + L" вышел бы больше " +
                                      std::to_wstring(kLargestFileBytes) + L" байт: такой файл форма сети не читает");
      put(pending);
      pending.clear();
    };
    lines([&](std::wstring_view line) {
      pending += to_cp1251(line);
      pending += "\r\n";
      if (pending.size() >= kWriteBlock) flush();
    });
    flush();
  });
}

}  // namespace dorv::netexport
