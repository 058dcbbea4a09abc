/*
 * Builds and runs test games. The given files are written into a temporary folder that deletes
 * itself, with UTF-8 text converted to Shift_JIS and binary content stored as is. The headless
 * backend is reset and set from the options, the process changes into the folder, and startEngine
 * runs until it throws HeadlessExit. The status, message log and transcript are then collected.
 * For tests that need a real process, the runner binary is started through the shell instead.
 * Marked scripts become error expectations by finding the mark, counting its line and rebuilding
 * the message box the engine should show, and reader tests get an engine loaded with raw script
 * text that is never run.
 */
#include "game_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/common/read_file.h"
#include "platform/headless/headless.h"
#include "script/script.h"
#include "shell/process_resources.h"
#include "shell/shell.h"

GameFile sjisFile(const std::string& name, const std::string& utf8) { return GameFile{name, utf8, false}; }

GameFile binaryFile(const std::string& name, const std::string& bytes) { return GameFile{name, bytes, true}; }

std::string toSjis(const std::string& utf8) { return platformUtf8ToSjis(utf8); }

std::string toUtf8(const std::string& sjis) { return platformSjisToUtf8(sjis); }

// XOR is its own inverse, so scrambling a scrambled text gives the plain bytes back. With keyed
// the key byte cycles every five bytes, so byte 7 uses key[2]; otherwise one byte is used for
// every position.
std::string scrambleScript(const std::string& sjis, bool keyed) {
  const uint8_t key[5] = {0x9E, 0x3B, 0x71, 0xC4, 0x2D};
  std::string out = sjis;
  for (size_t k = 0; k < out.size(); k++) out[k] = (char)(out[k] ^ (keyed ? key[k % 5] : 0xB7));
  return out;
}

TempFolder::TempFolder() {
  const char* tmp = getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the trailing six X characters in
  // place and needs a writable, NUL-terminated buffer, which is why the pattern is copied into a
  // vector.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qrtest.XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back(0);
  if (!mkdtemp(buffer.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = buffer.data();
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ignored);
}

void TempFolder::write(const std::string& name, const std::string& bytes) const {
  std::filesystem::path full = file(name);
  // Names may contain subfolders, such as "sub/a.txt", so their parent folders are created first.
  std::filesystem::create_directories(full.parent_path());
  FILE* f = fopen(full.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + full.string());
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

void TempFolder::writeSjis(const std::string& name, const std::string& utf8) const { write(name, toSjis(utf8)); }

void TempFolder::writeAll(const std::vector<GameFile>& files) const {
  for (const GameFile& f : files) {
    if (f.binary)
      write(f.name, f.content);
    else
      writeSjis(f.name, f.content);
  }
}

std::string TempFolder::read(const std::string& name) const {
  std::string text;
  readWholeFileAt(file(name), text);
  return text;
}

bool TempFolder::exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  const char* old = getenv(name);
  // Records whether the variable existed, so the destructor can unset a variable that was absent
  // rather than setting it to an empty value.
  had_ = old != nullptr;
  if (old) old_ = old;
  setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (had_)
    setenv(name_.c_str(), old_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

namespace {

// Changes the process's working folder for the object's lifetime and changes back on destruction,
// so the engine starts inside the game folder.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& path) {
    if (!getcwd(old_, sizeof old_)) throw std::runtime_error("cannot read the current folder");
    if (chdir(path.c_str()) != 0) throw std::runtime_error("cannot enter " + path);
  }
  ~WorkingFolder() {
    // A destructor must not throw, so a failed return to the old folder is only reported.
    if (chdir(old_) != 0) perror("chdir");
  }

 private:
  char old_[4096];
};

}  // namespace

GameResult runGame(const std::vector<GameFile>& files, const GameOptions& options) {
  TempFolder folder;
  return runGameIn(folder, files, options);
}

GameResult runGameIn(const TempFolder& folder, const std::vector<GameFile>& files, const GameOptions& options) {
  // The files are written before the engine starts so it can find them, and the options are set
  // after headlessReset so that they apply to this run.
  folder.writeAll(files);
  headlessReset();
  headless.echoMessages = false;
  headless.limitMs = options.limitMs;
  headless.autoClick = options.autoClick;
  if (!options.events.empty()) {
    std::string error;
    // A malformed events text throws with the parser's message, and the game is not run.
    if (!headlessParseEvents(options.events, error)) throw std::runtime_error(error);
  }
  GameResult result;
  {
    // The inner block returns to the previous folder before the lock is released and the results
    // are read.
    WorkingFolder inside(folder.path());
    try {
      // A run ends by throwing HeadlessExit with its status. If startEngine returns normally, the
      // status stays at -1.
      startEngine();
    } catch (const HeadlessExit& exit) {
      result.status = exit.status;
    }
  }
  // A real process lets go of its instance lock when it ends; here the
  // engine stays for inspection, so let go of the lock now.
  if (theEngine && theEngine->instanceMutex >= 0) {
    platformUnlockInstance(theEngine->instanceMutex);
    theEngine->instanceMutex = -1;
  }
  result.messages = headless.messageLog;
  result.transcript = headless.transcript;
  return result;
}

GameResult runScript(const std::string& utf8Script, const GameOptions& options) {
  return runGame({sjisFile("0.txt", utf8Script)}, options);
}

std::string shellQuote(const std::string& text) {
  // Wraps the text in single quotes and turns each quote into '\'' (close, escaped quote, reopen),
  // so it's becomes 'it'\''s'.
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

ProgramResult runProgram(const std::string& program, const std::string& arguments, const std::string& folder) {
  TempFolder scratch;
  std::string errorFile = scratch.file("stderr.txt");
  // The arguments are inserted unquoted so that the caller can pass several. Standard error goes
  // to a scratch file, and standard input reads /dev/null so the program cannot wait for input.
  std::string command = "cd " + shellQuote(folder) + " && " + shellQuote(program) + " " + arguments + " 2>" +
                        shellQuote(errorFile) + " </dev/null";
  int raw = std::system(command.c_str());
  ProgramResult result;
  // The status is -1 when the shell could not be started or the program did not exit normally, for
  // example when a signal killed it; otherwise it is the exit code.
  result.status = (raw != -1 && WIFEXITED(raw)) ? WEXITSTATUS(raw) : -1;
  result.errorOutput = scratch.read("stderr.txt");
  return result;
}

ProgramResult runRunner(const std::string& arguments, const std::string& folder) {
  return runProgram(QR_HEADLESS_BIN, arguments, folder);
}

std::string errorBox(const std::string& title, const std::string& message, const std::string& header,
                     const std::string& context) {
  // The box is the title line, the message, a blank line, the header and the context. A final
  // newline is added only when the context does not already end with one.
  std::string text = "== " + title + " ==\n" + message + "\n\n" + header + "\n" + context;
  if (text.back() != '\n') text += '\n';
  return text;
}

void prepareEngineText(const std::string& utf8Text) {
  headlessReset();
  headless.echoMessages = false;
  discardEngine();  // lets go of what the last run held (its lock, plug-ins)
  theEngine = new Engine();
  Engine& e = *theEngine;
  std::string sjis = toSjis(utf8Text);
  allocateScriptText();
  // The converted text is copied in and terminated with a NUL.
  memcpy(e.scriptText, sjis.data(), sjis.size());
  e.scriptText[sjis.size()] = 0;
  e.scriptForm = SCRIPT_NUMBERED;
  // Only file 0 holds text, and it ends at the byte count; every other file slot is marked absent.
  e.fileEndOffsets[0] = (int32_t)sjis.size();
  for (int i = 1; i < kScriptFileCount; i++) e.fileEndOffsets[i] = kAbsentFile;
  e.scriptPos = 0;
  e.screenWidth = 640;
  e.screenHeight = 480;
  clearVariableBounds();
}

MarkedError markedError(const std::string& marked, const std::string& title, const std::string& message) {
  // The mark is a multi-byte UTF-8 character, so its byte length is used when cutting it out of
  // the script.
  const std::string mark = "‸";
  size_t at = marked.find(mark);
  if (at == std::string::npos || marked.find(mark, at + 1) != std::string::npos)
    throw std::runtime_error("a marked script needs exactly one mark");
  MarkedError out;
  out.script = marked.substr(0, at) + marked.substr(at + mark.size());
  std::string before = marked.substr(0, at);
  std::vector<size_t> lineEnds;
  for (size_t i = 0; i < before.size(); i++)
    if (before[i] == '\n') lineEnds.push_back(i);
  // The context starts at the newline before the third-last line end, which keeps the mark's line
  // and the two lines before it. With fewer than three line ends it starts at the top of the
  // script.
  size_t from = lineEnds.size() >= 3 ? lineEnds[lineEnds.size() - 3] : 0;
  std::string context;
  for (size_t i = from; i < before.size(); i++) {
    context += before[i];
    // After each newline, '|' prefixes the next line and '>' prefixes the mark's own line. Trace:
    // before is "a\nb\nc\nd\nxx", with line ends at 1, 3, 5 and 7, so from is 3 and the context is
    // "\n|c\n|d\n>xx".
    if (before[i] == '\n') context += (i == lineEnds.back()) ? '>' : '|';
  }
  // The line number is the count of newlines before the mark plus one, so the trace above gives
  // "0.txt line:5".
  out.expected = errorBox(title, message, "0.txt line:" + std::to_string(lineEnds.size() + 1), context);
  return out;
}

ErrorOutcome runMarked(const std::string& marked, const std::string& title, const std::string& message,
                       const GameOptions& options) {
  MarkedError m = markedError(marked, title, message);
  GameResult r = runScript(m.script, options);
  return ErrorOutcome{m.expected, r.messages, r.status};
}
