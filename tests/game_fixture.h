// Runs small test games: in-process through the engine with the headless
// backend, or end to end through the runner program.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine.h"
#include "platform/headless/headless.h"
#include "script/script.h"  // dumpVariables

// One file of a test game. Text is written in UTF-8 in the tests and stored
// as Shift_JIS; binary content is stored as given.
struct GameFile {
  std::string name;
  std::string content;
  bool binary = false;
};

GameFile sjisFile(const std::string& name, const std::string& utf8);
GameFile binaryFile(const std::string& name, const std::string& bytes);

struct GameOptions {
  std::string events;      // the text of an events file, as for --events
  uint32_t limitMs = 5000;  // virtual time after which the run stops (status 3)
  bool autoClick = false;
};

struct GameResult {
  int status = -1;          // the ExitStatus the engine ended with
  std::string messages;     // every message box, "== TITLE ==\n" + text (UTF-8)
  std::string transcript;   // every text line (UTF-8), each followed by LF
};

// Makes a temporary game folder with the files, runs the engine in it
// (startEngine, until HeadlessExit) and removes the folder. `theEngine`
// stays readable until the next run.
GameResult runGame(const std::vector<GameFile>& files, const GameOptions& options = {});
class TempFolder;
// The same in a folder the caller keeps, so that what the run wrote can be
// read afterwards; the files are written into it first.
GameResult runGameIn(const TempFolder& folder, const std::vector<GameFile>& files, const GameOptions& options = {});
// The same with one script file "0.txt".
GameResult runScript(const std::string& utf8Script, const GameOptions& options = {});

// A temporary folder that is removed, with everything in it, when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const;
  void writeSjis(const std::string& name, const std::string& utf8) const;
  void writeAll(const std::vector<GameFile>& files) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();

 private:
  std::string name_, old_;
  bool had_;
};

// Runs a program (runRunner: quillrune-headless, QR_HEADLESS_BIN) with the
// arguments, already quoted for the shell, in the folder, with standard
// input empty; gives its exit status and what it printed to standard error.
struct ProgramResult {
  int status = -1;
  std::string errorOutput;
};
ProgramResult runProgram(const std::string& program, const std::string& arguments, const std::string& folder);
ProgramResult runRunner(const std::string& arguments, const std::string& folder);
std::string shellQuote(const std::string& text);

// Text conversion for expectations.
std::string toSjis(const std::string& utf8);
std::string toUtf8(const std::string& sjis);

// Script bytes (Shift_JIS) in one of the two single-file forms, with the
// keys the README gives: "qrun_sec.dat" (keyed) XORs byte k with
// 9E 3B 71 C4 2D [k % 5], "qrunipt.dat" every byte with B7. Written out
// here, apart from the engine's table, so that a changed key fails.
std::string scrambleScript(const std::string& sjis, bool keyed);

// The message box of a script error as the headless backend records it:
// the title line, the message, an empty line, the file/line header and the
// context, with the line end the backend adds.
std::string errorBox(const std::string& title, const std::string& message, const std::string& header,
                     const std::string& context);

// Reader tests: makes a fresh engine whose script text is `utf8Text` (as
// the single file 0.txt) with scriptPos 0, without running anything.
void prepareEngineText(const std::string& utf8Text);
// Runs `body` (which uses the readers on the prepared text); gives the
// message boxes shown, "" when no error was reported.
template <typename Body>
std::string catchScriptError(Body body) {
  try {
    body();
  } catch (const HeadlessExit&) {
  }
  return headless.messageLog;
}

// The usual start of a test script: an empty define block and the label start.
inline const std::string kPrelude = "*define\ngame\n*start\n";

// The script text the last run loaded, as Shift_JIS bytes up to its NUL.
inline std::string loadedText() { return theEngine && theEngine->scriptText ? theEngine->scriptText : ""; }

// Error expectations by marker: `marked` is a script (0.txt) with the mark
// "‸" where the engine stands when it finds the error. Gives the script
// without the mark, and the message box the engine builds for that
// position: "0.txt line:N" and the context of the last three lines.
struct MarkedError {
  std::string script;
  std::string expected;
};
MarkedError markedError(const std::string& marked, const std::string& title, const std::string& message);

// Runs a marked script and gives {expected box, actual messages}.
struct ErrorOutcome {
  std::string expected, actual;
  int status;
};
ErrorOutcome runMarked(const std::string& marked, const std::string& title, const std::string& message,
                       const GameOptions& options = {});

// Table rows for parameterised tests.
// A script (0.txt) with a mark where the error is found, and the title and
// message it must report.
struct ErrorCase {
  std::string name;
  std::string marked;
  std::string title;
  std::string message;
};
inline void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

// A script (0.txt) that must run to its end and leave these variables
// (dumpVariables() form) and this transcript.
struct RunCase {
  std::string name;
  std::string script;
  std::string variables;
  std::string transcript = "";
};
inline void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

inline void expectMarkedError(const ErrorCase& c) {
  ErrorOutcome o = runMarked(c.marked, c.title, c.message);
  EXPECT_EQ(o.actual, o.expected);
  EXPECT_EQ(o.status, EXIT_SCRIPT_ERROR);
}

inline void expectRun(const RunCase& c) {
  GameResult r = runScript(c.script);
  EXPECT_EQ(r.messages, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dumpVariables(), c.variables);
  EXPECT_EQ(r.transcript, c.transcript);
}
