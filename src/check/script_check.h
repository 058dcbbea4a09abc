// The script checker: reads a game's script without playing it and finds
// what the engine would stop on, or pass over, when a route gets there:
// unknown commands, commands of the other block, arguments of the wrong
// shape, jumps to labels that are not there, duplicate labels, files that
// are neither in the game folder nor in a registered archive, skips past the
// script and text in the define block.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct CheckProblem {
  std::string file;     // the script file ("0.txt", "qrun_sec.dat", ...)
  int32_t line = 0;     // from 1
  std::string kind;     // a short word for tools: command, block, argument, label, file, skip, text
  std::string message;  // UTF-8; the engine's own message where it has one
};

struct CheckReport {
  std::vector<CheckProblem> problems;  // sorted by file and line
  int32_t labelCount = 0;
  int32_t commandCount = 0;  // commands whose arguments were checked
  int32_t textLineCount = 0;
  std::string scriptForm;    // "numbered", "qrun_sec.dat" or "qrunipt.dat"
  bool scriptFound = false;
};

// Checks the game in the current folder. Uses the headless backend's engine
// object; nothing is written into the folder.
CheckReport checkGameInCurrentFolder();

// True when a command row's argument shapes are spelt as the checker reads
// them (see CommandEntry in script/script.h).
bool argumentShapesReadable(const char* shapes);

// The report for people: each problem as "FILE:LINE: message", then a summary.
std::string checkReportText(const CheckReport& report, const std::string& gameName);
// The same as JSON for editors and CI.
std::string checkReportJson(const CheckReport& report, const std::string& gameName);
