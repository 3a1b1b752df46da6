// The grid parameter file spr.in as the three grid solver programs read and
// check it, the size of the fire square, and the programs' messages and exit
// codes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "solvers/common/console.h"

namespace dorv::solvers {

// One run's grid. The comment gives the value's line in spr.in; the last six
// fields are computed (SizeFireSquare) or set by the program.
struct ParameterRecord {
  double SprinklerSpacing = 0;  // 1: a, along a branch line, m
  double LineSpacing = 0;       // 2: b, between branch lines, m
  int SprinklersPerLine = 0;    // 3
  int LineCount = 0;            // 4: q
  int DeadEnds1 = 0;            // 16: positions beyond main 1
  int DeadEnds2 = 0;            // 17: positions beyond main 2
  double LinePipeK = 0;         // 5
  double MainPipeK = 0;         // 6: main 1
  double SecondMainK = 0;       // 14: main 2
  double CrossPipeK = 0;        // 11: feed-end cross-pipe, 0 = none
  double RingPipeK = 0;         // 15: far-end cross-pipe, 0 = none
  double RiserHeight = 0;       // 13
  double FeedOffset = 0;        // 12
  double MinHead = 0;           // 7
  double SprinklerK = 0;        // 8
  int OpenCount = 0;            // 9: N
  double Tolerance = 0;         // 10
  int SquareLines = 0;
  int SquareWidth = 0;
  int PartialOffset = 0;
  int PartialCount = 0;
  int ShiftAlong = 0;
  int ShiftAcross = 0;
};

// The grid parameter file, in the folder the programs run in.
inline constexpr const char* kParameterFile = "spr.in";

enum class GridProgram { GridSolve, GridIo, GridScan };

// Exit codes of the grid solver programs.
inline constexpr int kExitDone = 0;
inline constexpr int kExitUsage = 1;         // bad command line
inline constexpr int kExitNoInput = 2;       // spr.in missing or not readable
inline constexpr int kExitBadInput = 3;      // invalid values in spr.in
inline constexpr int kExitBadShift = 4;      // invalid fire-square shift
inline constexpr int kExitNoConvergence = 5; // no solution: it did not converge or is not finite
inline constexpr int kExitNoOutput = 6;      // spr.out could not be written
inline constexpr int kExitNoMemory = 8;      // the run does not fit the memory the program may have

extern const wchar_t* const kNoInputMessage;
extern const wchar_t* const kBadInputMessage;
extern const wchar_t* const kBadShiftMessage;
extern const wchar_t* const kNoOutputMessage;
extern const wchar_t* const kNoMemoryMessage;
extern const wchar_t* const kGridIoUsage;
extern const wchar_t* const kGridScanUsage;

// A grid of more sprinkler positions (sprinklers a line times lines) than
// this is refused as invalid: its tables and work would be out of all
// proportion to any installation.
inline constexpr std::int64_t kMaxSprinklerPositions = 250000;

// The 17 numbers of spr.in, in file order. Before each number every
// character that is neither "-" nor a digit is skipped; then a decimal
// number is read ("." and an exponent may continue it). A field that cannot
// be read (a "-" that starts no number, the end of the file) is left empty.
// With need_separator (gridio, gridscan) a number must be preceded by at least
// one skipped character: where none is, that read and every later one fail.
// ran_out, when given, tells whether the text ended before the reading was
// done (while it looked for a number, or within the last number read), so
// that more text could change the values.
std::vector<std::optional<double>> read_parameter_values(std::string_view bytes, bool need_separator,
                                                         bool* ran_out = nullptr);

// The record from the 17 values; whole-number fields are truncated toward
// zero. Nothing when a value is missing or not finite, or a whole-number
// field is beyond any sensible range: such a file is refused as invalid.
std::optional<ParameterRecord> record_from_values(const std::vector<std::optional<double>>& values);

// A run that asked for more memory than the program may have ends with a
// message, not a crash: the message goes out (if even that can be done) and
// the exit code is kExitNoMemory.
int refuse_for_memory(const ConsoleOut& out);

// The checks of the values each program accepts (computed fields unused).
bool parameters_acceptable(const ParameterRecord& r, GridProgram program);

// A value of spr.in that no installation has: its line (1..17) and the
// console line that says why.
struct AbsurdValue {
  int line = 0;
  std::wstring reason;
};

// Values the checks above admit but that make no physical sense and would
// make a conductance, a head or a flow of the network infinite or not a
// number: a number beyond the range of the arithmetic, a length, pipe
// characteristic, head or K-factor far outside anything built, a second
// main of no capacity that a cross-pipe or a ring joins. The first such
// value in file order; nothing when every value makes sense.
std::optional<AbsurdValue> find_absurd_value(const std::vector<std::optional<double>>& values);

// Distance between the mains: (SprinklersPerLine - DeadEnds1 - DeadEnds2) * a.
double mains_distance(const ParameterRecord& r);

// Fills SquareWidth, SquareLines, PartialCount and PartialOffset.
void SizeFireSquare(ParameterRecord& r);

// M = 2q + SquareLines * SquareWidth + PartialCount.
int NodeCount(const ParameterRecord& r);

// Outcome of loading spr.in: exit code kExitDone with the checked and sized
// record, or the refusal's exit code and message.
struct ParameterLoad {
  int exit_code = kExitDone;
  std::wstring message;
  ParameterRecord record;
};

// The most of spr.in that is read. The form writes a few hundred bytes; the
// labels before the numbers may be long, but 17 values that this much of a
// file does not hold belong to no grid parameter file.
inline constexpr std::size_t kParameterFileHead = std::size_t{1} << 20;

// Reads, checks and sizes. The values are read from the file's head and
// nothing after them: a file whose head does not complete them is refused
// as too large, however large it is. A file that is there but cannot be
// read is refused with the reason (exit kExitNoInput), never as missing. A
// refusal for an absurd value names its line after the usual message.
ParameterLoad load_grid_parameters(const std::filesystem::path& spr_in, GridProgram program);

// gridio's command line (arguments after the program name).
struct GridIoArguments {
  char mode = 'i';                  // 'i' problem file, 'o' report
  std::string along_text;           // A as typed
  std::string across_text;          // B as typed
  int along = 0;                    // A, leading number truncated toward zero
  int across = 0;                   // B
  std::optional<double> tolerance;  // pog (mode i only; ignored in mode o)
};
// Nothing when the command line must get the usage text and exit 1.
std::optional<GridIoArguments> parse_grid_io_arguments(const std::vector<std::string>& args);

// True when the fire square at shift A along and B across lies on the grid.
// Shifts below 1 are refused as well: no network exists for them.
bool grid_io_shift_in_range(const ParameterRecord& r, int along, int across);

// gridscan's command line.
struct GridScanArguments {
  char mode = 'c';          // a, b, c, d or u
  bool keep_files = false;  // the letter t
};
std::optional<GridScanArguments> parse_grid_scan_arguments(const std::vector<std::string>& args);

}  // namespace dorv::solvers
