// The names of the program folder's files that several parts of the program
// share: the working files of the open calculation, which the register
// copies in from its stored files, clears and stores, the calculation forms
// read and write and the printing prints, and the files through which a
// calculation hands its problem to a solver and reads its answer. A name
// that one part alone uses stands beside the code that owns its file.
#pragma once

namespace dorv::sys {

// ---- the open calculation ----
// The network data file of an arbitrary network (stored as <N>in.prr); the
// register copies a stored grid record here too, and the grid form takes it
// over as its own record.
inline constexpr const wchar_t* kNetworkDataFile = L"rezult1.txt";
// The grid input record (stored as <N>in.prr).
inline constexpr const wchar_t* kGridInputRecord = L"rezult2.txt";
// The report of the last run (stored as <N>res.prr).
inline constexpr const wchar_t* kReportFile = L"rezres.txt";
// The English report the print command writes.
inline constexpr const wchar_t* kEnglishReportFile = L"rezangl.txt";
// The English object name (stored as <N>angl.txt).
inline constexpr const wchar_t* kEnglishNameFile = L"nazangl.txt";
// The calculation scheme of an arbitrary network (stored as <N>.kms).
inline constexpr const wchar_t* kSchemeFile = L"rezult.kms";
// The export of a network drawn in the graphics application, imported into
// the network data file.
inline constexpr const wchar_t* kNetworkExportFile = L"rezult.ko2";

// ---- the solver's files ----
// The solver's input: the grid parameters, or the problem of an arbitrary
// network.
inline constexpr const wchar_t* kSolverInputFile = L"spr.in";
// The problem of an arbitrary network without its feed pipeline.
inline constexpr const wchar_t* kProblemWithoutFeedFile = L"spr1.in";
// The scratch copy through which the outlets' data are written into the
// problem; it stays after the run.
inline constexpr const wchar_t* kProblemScratchFile = L"prrm1";
// The solver's answer.
inline constexpr const wchar_t* kSolverAnswerFile = L"spr.out";
// The flag that the program creates before it starts a command file and that
// the command file removes when the solver has answered.
inline constexpr const wchar_t* kRunFlagFile = L"prom.in";

}  // namespace dorv::sys
