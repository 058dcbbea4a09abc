// quillrune-explore: plays a game folder on the headless backend along
// every path of choices (selections, buttons, text links, input dialogs
// answered from a table of sample answers), breadth first within a budget,
// and reports the paths that end in a script error, the paths' endings, the
// paths that never end, and which script lines no path reached.
//
// Each run plays in a process and a folder of its own that links to the
// game's files (so nothing the engine writes reaches the game folder, and
// no run sees another's saved globals), takes the choices of its path and
// stops at the first choice past them. The first run, and any whose path
// goes on from a run that could not be kept, starts the game afresh in a
// forked process and replays its choices; a run stopped at its choice is
// kept there (goOnFromChoice), and the runs of the paths that go on from
// that choice are forked copies of it, in copies of its folder. The parent
// never starts the engine; it keeps the queue of paths, the kept runs and
// the report.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "ascii_case.h"
#include "platform/common/read_file.h"
#include "platform/headless/headless.h"
#include "script/script.h"
#include "shell/shell.h"
#include "text/input_dialog.h"

namespace {

struct Options {
  int maxRuns = 2000;
  int maxDepth = 100;
  uint32_t limitMs = 600000;
  int jobs = 1;
  std::string json, game;
  std::vector<std::string> textAnswers, numberAnswers;  // UTF-8 / decimal
};

Options options;

int usage(const char* problem) {
  fprintf(stderr, "quillrune-explore: %s\n", problem);
  fprintf(stderr,
          "usage: quillrune-explore [--max-runs N] [--max-depth N] [--limit MS] [-j N] [--json FILE]\n"
          "                         [--answer-text TEXT]... [--answer-number N]... GAME_FOLDER\n");
  return 4;
}

// ---------------------------------------------------------------------------
// The records a run hands back: "TAG LENGTH\n" followed by LENGTH bytes and
// a line feed, for each field.

void putField(std::string& out, const char* tag, const std::string& value) {
  out += tag;
  out += ' ';
  out += std::to_string(value.size());
  out += '\n';
  out += value;
  out += '\n';
}

std::multimap<std::string, std::string> readFields(const std::string& text) {
  std::multimap<std::string, std::string> fields;
  size_t at = 0;
  while (at < text.size()) {
    size_t space = text.find(' ', at), end = text.find('\n', at);
    if (space == std::string::npos || end == std::string::npos || space > end) break;
    std::string tag = text.substr(at, space - at);
    size_t length = strtoull(text.c_str() + space + 1, nullptr, 10);
    if (end + 1 + length > text.size()) break;
    fields.emplace(tag, text.substr(end + 1, length));
    at = end + 1 + length + 1;
  }
  return fields;
}

std::string field(const std::multimap<std::string, std::string>& fields, const char* tag) {
  auto found = fields.find(tag);
  return found == fields.end() ? std::string() : found->second;
}

std::vector<int32_t> numbersOf(const std::string& text) {
  std::vector<int32_t> numbers;
  const char* p = text.c_str();
  char* end = nullptr;
  for (;;) {
    long v = strtol(p, &end, 10);
    if (end == p) break;
    numbers.push_back((int32_t)v);
    p = end;
  }
  return numbers;
}

// ---------------------------------------------------------------------------
// The run, in the child process.

struct LoopFound {};
struct ChoiceReached {};

struct Run {
  std::vector<int> picks;       // the option to take at each choice of the path
  size_t choicesMade = 0;
  // Lines: the offset where each line of scriptText starts.
  std::vector<int32_t> lineStarts;
  std::vector<uint8_t> executed;
  // Endless loops: the state is sampled every so many statements, and kept
  // at each power of two; meeting a kept state again, with no choice made
  // in between, is a loop that no click can end.
  uint64_t statements = 0, keptHash = 0;
  bool keptValid = false;
  // The first choice past the path.
  std::vector<std::string> options;
  uint64_t choiceHash = 0;
  int32_t loopPos = -1;
  // The run's folder, and the end of its "done" pipe the explorer reads:
  // "N" when the run is kept at its choice, then "A" (or "X") for each run
  // it is asked to go on as; the pipe closes when the run's process ends.
  std::string folder;
  int doneFd = -1;
};

// Set in the explorer before any run starts.
std::string workFolder;
pid_t explorerPid = -1;

Run run;

void fnv(uint64_t& h, const void* data, size_t size) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; i++) h = (h ^ p[i]) * 1099511628211ull;
}

// What decides where the game goes from here: the place in the script, the
// subroutines, the variables, the random numbers and the buttons waited on.
uint64_t stateHash() {
  Engine& e = *theEngine;
  uint64_t h = 14695981039346656037ull;
  fnv(h, &e.scriptPos, sizeof e.scriptPos);
  fnv(h, &e.callDepth, sizeof e.callDepth);
  fnv(h, e.callStack, sizeof e.callStack[0] * (size_t)std::clamp(e.callDepth, 0, kCallStackCapacity));
  fnv(h, e.numVars, sizeof e.numVars);
  for (const std::string& s : e.strVars) {
    uint32_t size = (uint32_t)s.size();
    fnv(h, &size, sizeof size);
    fnv(h, s.data(), s.size());
  }
  fnv(h, &e.randomState, sizeof e.randomState);
  fnv(h, &e.buttonCount, sizeof e.buttonCount);
  fnv(h, e.trapLabel.data(), e.trapLabel.size());
  return h;
}

int32_t lineOf(int32_t pos) {
  auto after = std::upper_bound(run.lineStarts.begin(), run.lineStarts.end(), pos);
  return (int32_t)(after - run.lineStarts.begin()) - 1;
}

void indexLines() {
  const char* text = theEngine->scriptText;
  run.lineStarts.clear();
  run.lineStarts.push_back(0);
  for (int32_t i = 0; text[i]; i++)
    if (text[i] == '\n' && text[i + 1]) run.lineStarts.push_back(i + 1);
  run.executed.assign(run.lineStarts.size(), 0);
}

void onStatement(int32_t pos) {
  if (run.lineStarts.empty()) indexLines();
  int32_t line = lineOf(pos);
  if (line >= 0 && (size_t)line < run.executed.size()) run.executed[line] = 1;
  run.statements++;
  if (run.statements % 1024) return;
  uint64_t h = stateHash();
  if (run.keptValid && h == run.keptHash) {
    run.loopPos = pos;
    throw LoopFound{};
  }
  if ((run.statements & (run.statements - 1)) == 0) {
    run.keptHash = h;
    run.keptValid = true;
  }
}

// The options of a choice, as the report names them, and how each is given
// to the engine.
struct Option {
  std::string name;  // UTF-8
  int chosen = -1;
  std::string answer;  // Shift_JIS, input dialogs
};

std::vector<Option> optionsOf(const PlayerChoice& choice) {
  std::vector<Option> list;
  switch (choice.kind) {
    case CHOICE_SELECTION:
      for (int i = 0; i < choice.count; i++) list.push_back(Option{platformSjisToUtf8(choice.captions[i]), i, {}});
      break;
    case CHOICE_BUTTON:
    case CHOICE_LINK: {
      const char* word = choice.kind == CHOICE_BUTTON ? "button " : "link ";
      std::set<int32_t> seen;
      for (int i = 0; i < choice.count; i++)
        if (seen.insert(choice.values[i]).second) list.push_back(Option{word + std::to_string(choice.values[i]), i, {}});
      // With nothing to press, the click lands beside everything.
      if (list.empty()) list.push_back(Option{"click", -1, {}});
      break;
    }
    case CHOICE_TEXT:
    case CHOICE_NUMBER: {
      bool number = choice.kind == CHOICE_NUMBER;
      for (const std::string& utf8 : number ? options.numberAnswers : options.textAnswers) {
        std::string sjis = platformUtf8ToSjis(utf8);
        if (!refuseInputAnswer(sjis).empty()) continue;
        list.push_back(Option{(number ? "number " : "text \"") + utf8 + (number ? "" : "\""), -1, sjis});
      }
      // No sample fits the dialog: the shortest answer it takes.
      if (list.empty()) {
        const char* fallbacks[] = {"あ", "a", "0"};
        for (const char* utf8 : fallbacks) {
          std::string sjis = platformUtf8ToSjis(utf8);
          if (refuseInputAnswer(sjis).empty()) {
            list.push_back(Option{std::string("text \"") + utf8 + "\"", -1, sjis});
            break;
          }
        }
      }
      break;
    }
  }
  return list;
}

bool goOnFromChoice();

void onChoice(PlayerChoice& choice) {
  std::vector<Option> list = optionsOf(choice);
  if (run.choicesMade >= run.picks.size()) {
    for (const Option& o : list) run.options.push_back(o.name);
    run.choiceHash = stateHash();
    run.loopPos = theEngine->scriptPos;
    // Either the run ends here, or this is a copy of it that goes on with
    // one more pick on its path.
    if (run.options.empty() || !goOnFromChoice()) throw ChoiceReached{};
  }
  int pick = run.picks[run.choicesMade++];
  if (pick >= 0 && (size_t)pick < list.size()) {
    choice.chosen = list[pick].chosen;
    choice.answer = list[pick].answer;
  }
  run.keptValid = false;  // the player changed the course: no loop so far
}

// The last few lines of text shown.
std::string lastTextLines(int count) {
  const std::string& t = headless.transcript;
  size_t start = t.size();
  if (start > 0 && t[start - 1] == '\n') start--;
  for (int lines = 0; start > 0; start--)
    if (t[start - 1] == '\n' && ++lines == count) break;
  return t.substr(start);
}

// The lines that hold statements: neither blank, nor comments, nor labels,
// nor the continuation of a command whose previous line ends in a comma.
std::string statementLines() {
  const char* text = theEngine->scriptText;
  std::string out;
  bool continued = false;
  for (size_t line = 0; line < run.lineStarts.size(); line++) {
    int32_t pos = run.lineStarts[line];
    int32_t end = pos;
    while (text[end] && text[end] != '\n') end++;
    int32_t first = pos;
    while (first < end && (text[first] == ' ' || text[first] == '\t' || text[first] == ':' || text[first] == '\r')) first++;
    if (first == end || text[first] == ';') continue;
    int32_t last = end - 1;
    while (last > first && (text[last] == ' ' || text[last] == '\t' || text[last] == '\r')) last--;
    bool wasContinued = continued;
    continued = text[last] == ',';
    if (text[first] == '*' || wasContinued) continue;
    out += std::to_string(line) + ' ';
  }
  return out;
}

// "NAME FIRST_LINE" for each script file, in order.
std::string scriptFiles() {
  Engine& e = *theEngine;
  std::string out;
  if (e.scriptForm != SCRIPT_NUMBERED) {
    out += std::string(e.scriptForm == SCRIPT_KEYED ? "qrun_sec.dat" : "qrunipt.dat") + " 0\n";
    return out;
  }
  int32_t start = 0;
  for (int i = 0; i < kScriptFileCount; i++) {
    if (e.fileEndOffsets[i] == kAbsentFile) continue;
    out += std::to_string(i) + ".txt " + std::to_string(lineOf(start)) + "\n";
    start = e.fileEndOffsets[i] + 1;
  }
  return out;
}

void linkGameFiles(const std::string& from, const std::string& to) {
  mkdir(to.c_str(), 0755);
  for (const std::string& name : platformListFolder(from.c_str())) {
    // The player's own files stay out: every run is a first play.
    std::string lower = asciiLowercase(name);
    bool playerFile = lower == "gloval.sav" || lower == "qrunflog.dat" ||
                      (lower.rfind("save", 0) == 0 && lower.size() > 8 && lower.substr(lower.size() - 4) == ".dat");
    if (playerFile) continue;
    if (symlink((from + "/" + name).c_str(), (to + "/" + name).c_str()) != 0) continue;
  }
}

// The record of the run as it ends (or stops at its first choice past the path).
std::string resultOf(const std::string& kind, int32_t where) {
  std::string out;
  putField(out, "kind", kind);
  if (theEngine && theEngine->scriptText && run.lineStarts.empty()) indexLines();
  if (where >= 0 && !run.lineStarts.empty()) putField(out, "at", std::to_string(lineOf(where)));
  putField(out, "messages", headless.messageLog);
  putField(out, "text", lastTextLines(3));
  for (const std::string& o : run.options) putField(out, "option", o);
  putField(out, "hash", std::to_string(run.choiceHash));
  std::string lines;
  for (size_t i = 0; i < run.executed.size(); i++)
    if (run.executed[i]) lines += std::to_string(i) + ' ';
  putField(out, "executed", lines);
  if (run.picks.empty() && !run.lineStarts.empty()) {
    putField(out, "statements", statementLines());
    putField(out, "files", scriptFiles());
  }
  return out;
}

void writeResult(const std::string& out) {
  int fd = open((run.folder + "/result").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return;
  writeAllToFd(fd, out.data(), out.size());
  close(fd);
}

void tell(char c) {
  while (write(run.doneFd, &c, 1) < 0 && errno == EINTR) {
  }
}

// A copy of the process goes on exactly as a run started afresh would, only
// when it shares nothing with the process it was copied from: no other
// thread (a fork copies only this one) and no open file but the instance
// lock (a copy would share the file's position).
bool copiesFaithfully() {
  std::string status;
  if (!readWholeFileAt("/proc/self/status", status)) return false;
  size_t at = status.find("\nThreads:");
  if (at == std::string::npos || atoi(status.c_str() + at + 9) != 1) return false;
  DIR* fds = opendir("/proc/self/fd");
  if (!fds) return false;
  bool faithful = true;
  while (struct dirent* entry = readdir(fds)) {
    if (entry->d_name[0] == '.') continue;
    int fd = atoi(entry->d_name);
    if (fd <= 2) continue;  // the standard streams: never read or written by a run
    struct stat st;
    if (fd == dirfd(fds) || fstat(fd, &st) != 0) continue;
    if (S_ISREG(st.st_mode) && !(theEngine && fd == theEngine->instanceMutex)) faithful = false;
  }
  closedir(fds);
  return faithful;
}

// The run's folder copied into a new one (its files, the links to the
// game's files, the runtime, configuration and temporary folders), without
// the explorer's own pipes and the record.
void copyFolder(const std::string& from, const std::string& to, bool top) {
  DIR* dir = opendir(from.c_str());
  if (!dir) return;
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (top && (name == "result" || name == "done" || name == "command")) continue;
    std::string source = from + "/" + name, target = to + "/" + name;
    struct stat st;
    if (lstat(source.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      mkdir(target.c_str(), st.st_mode & 07777);
      copyFolder(source, target, false);
    } else if (S_ISLNK(st.st_mode)) {
      std::vector<char> link((size_t)st.st_size + 1 > 4096 ? (size_t)st.st_size + 1 : 4096);
      ssize_t n = readlink(source.c_str(), link.data(), link.size() - 1);
      if (n >= 0) symlink(std::string(link.data(), (size_t)n).c_str(), target.c_str());
    } else if (S_ISREG(st.st_mode)) {
      std::string bytes;
      if (!readWholeFileAt(source, bytes)) continue;
      int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, st.st_mode & 07777);
      if (fd < 0) continue;
      writeAllToFd(fd, bytes.data(), bytes.size());
      close(fd);
    }
  }
  closedir(dir);
}

void useFolders(const std::string& folder) {
  setenv("XDG_RUNTIME_DIR", (folder + "/rt").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder + "/cfg").c_str(), 1);
  setenv("TMPDIR", (folder + "/tmp").c_str(), 1);
}

// The run stands at its first choice past the path, its record made. When
// the process can be copied faithfully, it is kept here for the runs whose
// paths go on from this choice: for each, the explorer names the run and
// the option, and a copy of this process goes on as that run, in a copy of
// this run's folder, from this very point (the caller takes the option).
// Only that copy returns true; the kept process ends when the explorer says
// so. False when the process is not kept: the run ends as any other.
bool goOnFromChoice() {
  if (run.doneFd < 0 || !copiesFaithfully()) return false;
  int command = open((run.folder + "/command").c_str(), O_RDWR);
  if (command < 0) return false;
  writeResult(resultOf("choice", run.loopPos));
  tell('N');
  std::string pending;
  for (;;) {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    struct pollfd p = {command, POLLIN, 0};
    int ready = poll(&p, 1, 1000);
    if (ready == 0 && kill(explorerPid, 0) != 0) _exit(0);
    if (ready <= 0) continue;
    char buffer[256];
    ssize_t n = read(command, buffer, sizeof buffer);
    if (n <= 0) continue;
    pending.append(buffer, (size_t)n);
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
      int id = -1, pick = -1;
      bool goOn = sscanf(pending.c_str(), "F %d %d", &id, &pick) == 2;
      pending.erase(0, end + 1);
      if (!goOn) _exit(0);
      std::string folder = workFolder + "/run-" + std::to_string(id);
      copyFolder(run.folder, folder, true);
      int done = open((folder + "/done").c_str(), O_WRONLY | O_NONBLOCK);
      pid_t pid = done >= 0 ? fork() : -1;
      if (pid == 0) {
        close(command);
        close(run.doneFd);
        run.doneFd = done;
        if (chdir((folder + "/game").c_str()) != 0) _exit(0);
        useFolders(folder);
        // The private temporary folder is the copy's.
        Engine& e = *theEngine;
        std::string temp = e.tempFolder, old = run.folder + "/";
        if (temp.rfind(old, 0) == 0) {
          std::string moved = folder + "/" + temp.substr(old.size());
          if (moved.size() < sizeof e.tempFolder) snprintf(e.tempFolder, sizeof e.tempFolder, "%s", moved.c_str());
        }
        run.folder = folder;
        run.picks.push_back(pick);
        run.options.clear();
        run.choiceHash = 0;
        run.loopPos = -1;
        return true;
      }
      if (done >= 0) close(done);
      tell(pid > 0 ? 'A' : 'X');
    }
  }
}

[[noreturn]] void runChild(const std::vector<int>& picks, const std::string& folder, const std::string& game) {
  signal(SIGPIPE, SIG_DFL);
  for (const char* sub : {"/rt", "/cfg", "/tmp"}) mkdir((folder + sub).c_str(), 0700);
  useFolders(folder);
  linkGameFiles(game, folder + "/game");
  int quiet = open("/dev/null", O_WRONLY);
  if (quiet >= 0) {
    dup2(quiet, 1);
    dup2(quiet, 2);
    close(quiet);
  }
  run.folder = folder;
  std::string out;
  if (chdir((folder + "/game").c_str()) != 0) {
    putField(out, "kind", "broken");
  } else {
    run.picks = picks;
    statementHook = onStatement;
    choiceHook = onChoice;
    headlessReset();
    headless.autoClick = true;
    // A menu the script opens (systemcall) is left as the player leaves it:
    // no run has saved a game to load.
    headless.autoLeaveMenus = true;
    headless.limitMs = options.limitMs;
    headless.echoMessages = false;
    std::string kind;
    int32_t where = -1;
    try {
      startEngine();
      kind = "ended";
    } catch (const HeadlessExit& exit) {
      kind = exit.status == EXIT_SCRIPT_ERROR ? "error" : exit.status == EXIT_LIMIT_REACHED ? "limit" : "ended";
      if (theEngine) where = theEngine->scriptPos;
    } catch (const LoopFound&) {
      kind = "loop";
      where = run.loopPos;
    } catch (const ChoiceReached&) {
      kind = run.options.empty() ? "stuck" : "choice";
      where = run.loopPos;
    }
    out = resultOf(kind, where);
  }
  writeResult(out);
  _exit(0);
}

// ---------------------------------------------------------------------------
// The search, in the parent.

struct Path {
  std::vector<int> picks;
  std::vector<std::string> names;
  int from = -1;  // the kept run (its job's number) this path goes on from
};

struct Finding {
  Path path;
  std::string kind;      // ended, error, limit, loop, stuck, joined, depth, budget, broken
  std::string title, message, header, context;  // script errors
  std::string file;
  int line = 0;
  std::string text;      // last text lines
};

struct ScriptFile {
  std::string name;
  int32_t firstLine;
};

struct Report {
  std::vector<Finding> findings;
  std::vector<ScriptFile> files;
  std::vector<int32_t> statements;
  std::vector<uint8_t> executed;
  int runs = 0;
  bool linesKnown = false;
};

Report report;

Finding finding(const Path& path, const std::string& kind) {
  Finding f;
  f.path = path;
  f.kind = kind;
  return f;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
  remove(path);
  return 0;
}

void removeTree(const std::string& path) { nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); }

// Global line index to "FILE", line within it (from 1).
void placeLine(int32_t line, std::string& file, int& lineInFile) {
  file.clear();
  lineInFile = line + 1;
  for (const ScriptFile& f : report.files) {
    if (f.firstLine > line) break;
    file = f.name;
    lineInFile = line - f.firstLine + 1;
  }
}

// The script error in the message log: its title, message, header line
// ("N.txt line:L") and context.
void readScriptError(const std::string& messages, Finding& f) {
  size_t box = messages.rfind("== ");
  while (box != std::string::npos && box > 0 && messages[box - 1] != '\n') box = messages.rfind("== ", box - 1);
  if (box == std::string::npos) return;
  size_t titleEnd = messages.find(" ==\n", box);
  if (titleEnd == std::string::npos) return;
  f.title = messages.substr(box + 3, titleEnd - box - 3);
  std::string body = messages.substr(titleEnd + 4);
  size_t split = body.find("\n\n");
  f.message = body.substr(0, split);
  if (split == std::string::npos) return;
  std::string rest = body.substr(split + 2);
  size_t headerEnd = rest.find('\n');
  f.header = rest.substr(0, headerEnd);
  f.context = headerEnd == std::string::npos ? std::string() : rest.substr(headerEnd + 1);
  // The context starts at a line end before the lines it shows.
  if (!f.context.empty() && f.context[0] == '\n') f.context.erase(0, 1);
  while (!f.context.empty() && f.context.back() == '\n') f.context.pop_back();
  size_t mark = f.header.find(" line:");
  if (mark != std::string::npos) {
    f.file = f.header.substr(0, mark);
    f.line = atoi(f.header.c_str() + mark + 6);
  }
}

bool byPath(const Finding& a, const Finding& b) {
  if (a.path.picks.size() != b.path.picks.size()) return a.path.picks.size() < b.path.picks.size();
  return a.path.picks < b.path.picks;
}

struct Job {
  Path path;
  int id;
  std::string folder;
  int doneFd = -1;  // the explorer's end of the run's "done" pipe
};

// A run kept at its choice (goOnFromChoice): the paths that go on from that
// choice are played by copies of it rather than from the start. A few are
// kept at a time, each until every path that goes on from it has started.
struct KeptRun {
  std::string folder;
  int doneFd;
  int waiting;  // paths in the queue that go on from it
};
constexpr size_t kKeptRunLimit = 16;
std::map<int, KeptRun> kept;  // by job number

bool sendCommand(const std::string& folder, const std::string& line) {
  int fd = open((folder + "/command").c_str(), O_WRONLY | O_NONBLOCK);
  if (fd < 0) return false;
  bool sent = write(fd, line.data(), line.size()) == (ssize_t)line.size();
  close(fd);
  return sent;
}

// The next byte of a "done" pipe, waiting for it; 0 once the pipe is closed.
char nextByte(int fd) {
  for (;;) {
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, -1) < 0 && errno != EINTR) return 0;
    char c = 0;
    ssize_t n = read(fd, &c, 1);
    if (n == 1) return c;
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) return 0;
  }
}

void letGo(int id) {
  auto k = kept.find(id);
  if (k == kept.end()) return;
  sendCommand(k->second.folder, "Q\n");
  close(k->second.doneFd);
  removeTree(k->second.folder);
  kept.erase(k);
}

// A path leaves the queue: the run it goes on from has one fewer to wait for.
void leftQueue(const Path& p) {
  auto k = kept.find(p.from);
  if (k != kept.end() && --k->second.waiting <= 0) letGo(p.from);
}

// Starts the run of a path: a copy of the run kept at its last choice, or a
// new play from the start. False when neither could be started.
bool startRun(Job& job) {
  std::string done = job.folder + "/done", command = job.folder + "/command";
  if (mkfifo(done.c_str(), 0600) != 0 || mkfifo(command.c_str(), 0600) != 0) return false;
  job.doneFd = open(done.c_str(), O_RDONLY | O_NONBLOCK);
  if (job.doneFd < 0) return false;
  auto k = kept.find(job.path.from);
  if (k != kept.end()) {
    std::string line = "F " + std::to_string(job.id) + " " + std::to_string(job.path.picks.back()) + "\n";
    if (sendCommand(k->second.folder, line) && nextByte(k->second.doneFd) == 'A') return true;
    letGo(job.path.from);  // it no longer answers: its paths play from the start
  }
  int writeEnd = open(done.c_str(), O_WRONLY | O_NONBLOCK);
  pid_t pid = writeEnd >= 0 ? fork() : -1;
  if (pid == 0) {
    run.doneFd = writeEnd;
    runChild(job.path.picks, job.folder, options.game);
  }
  if (writeEnd >= 0) close(writeEnd);
  if (pid > 0) return true;
  close(job.doneFd);
  return false;
}

int explore() {
  std::string base = getenv("TMPDIR") && *getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
  std::string pattern = base + "/quillrune-explore.XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  if (!mkdtemp(name.data())) {
    return usage(("cannot make a working folder under " + base).c_str());
  }
  workFolder = name.data();
  explorerPid = getpid();
  // Copies of kept runs are children of those runs; they come back to the
  // explorer to be waited for when the kept run ends.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  signal(SIGPIPE, SIG_IGN);

  std::deque<Path> queue{Path{}};
  std::unordered_set<uint64_t> seen;
  std::deque<Job> running;  // in the order they were started
  int started = 0;
  fflush(stdout);
  fflush(stderr);
  while (!queue.empty() || !running.empty()) {
    while (!queue.empty() && (int)running.size() < options.jobs && started < options.maxRuns) {
      Job job;
      job.path = queue.front();
      job.id = started++;
      queue.pop_front();
      if ((int)job.path.picks.size() > options.maxDepth) {
        report.findings.push_back(finding(job.path, "depth"));
        leftQueue(job.path);
        continue;
      }
      job.folder = workFolder + "/run-" + std::to_string(job.id);
      mkdir(job.folder.c_str(), 0700);
      bool startedRun = startRun(job);
      leftQueue(job.path);
      if (!startedRun) {
        report.findings.push_back(finding(job.path, "broken"));
        continue;
      }
      running.push_back(job);
    }
    if (running.empty()) break;
    // Results are taken in the order the runs started, so that the report
    // does not depend on which process finishes first.
    Job job = running.front();
    running.pop_front();
    bool keptAtChoice = nextByte(job.doneFd) == 'N';
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    report.runs++;
    std::string text;
    bool read = readWholeFileAt(job.folder + "/result", text);
    if (keptAtChoice) {
      kept[job.id] = KeptRun{job.folder, job.doneFd, 0};
    } else {
      close(job.doneFd);
      removeTree(job.folder);
    }
    auto fields = readFields(text);
    Finding f = finding(job.path, read ? field(fields, "kind") : "broken");
    if (!report.linesKnown && fields.count("statements")) {
      report.linesKnown = true;
      report.statements = numbersOf(field(fields, "statements"));
      std::string files = field(fields, "files");
      size_t at = 0;
      while (at < files.size()) {
        size_t end = files.find('\n', at);
        if (end == std::string::npos) end = files.size();
        std::string line = files.substr(at, end - at);
        size_t space = line.rfind(' ');
        if (space != std::string::npos)
          report.files.push_back(ScriptFile{line.substr(0, space), (int32_t)atoi(line.c_str() + space + 1)});
        at = end + 1;
      }
    }
    for (int32_t line : numbersOf(field(fields, "executed"))) {
      if (line < 0) continue;
      if ((size_t)line >= report.executed.size()) report.executed.resize((size_t)line + 1, 0);
      report.executed[line] = 1;
    }
    std::string at = field(fields, "at");
    if (!at.empty()) placeLine(atoi(at.c_str()), f.file, f.line);
    f.text = field(fields, "text");
    if (f.kind == "error") readScriptError(field(fields, "messages"), f);
    if (f.kind == "choice") {
      uint64_t hash = strtoull(field(fields, "hash").c_str(), nullptr, 10);
      if (!seen.insert(hash).second) {
        f.kind = "joined";
        report.findings.push_back(f);
        letGo(job.id);
        continue;
      }
      // The paths from here go on from this run, if it was kept and there
      // is room to keep it.
      auto k = kept.find(job.id);
      bool keep = k != kept.end() && kept.size() <= kKeptRunLimit;
      int index = 0;
      auto range = fields.equal_range("option");
      for (auto it = range.first; it != range.second; ++it, ++index) {
        Path next = job.path;
        next.picks.push_back(index);
        next.names.push_back(it->second);
        next.from = keep ? job.id : -1;
        queue.push_back(next);
      }
      if (keep && index > 0)
        k->second.waiting = index;
      else
        letGo(job.id);
      continue;
    }
    letGo(job.id);
    report.findings.push_back(f);
  }
  for (const Path& p : queue) report.findings.push_back(finding(p, "budget"));
  while (!kept.empty()) letGo(kept.begin()->first);
  // Every run has ended or been let go: wait for the last of them.
  for (;;) {
    if (waitpid(-1, nullptr, 0) > 0) continue;
    if (errno != EINTR) break;
  }
  std::stable_sort(report.findings.begin(), report.findings.end(), byPath);
  removeTree(workFolder);
  return 0;
}

// ---------------------------------------------------------------------------
// Reports

std::string pathText(const Path& p) {
  if (p.names.empty()) return "(no choice)";
  std::string s;
  for (size_t i = 0; i < p.names.size(); i++) s += (i ? " > " : "") + p.names[i];
  return s;
}

std::vector<const Finding*> findingsOf(std::initializer_list<const char*> kinds) {
  std::vector<const Finding*> list;
  for (const Finding& f : report.findings)
    for (const char* k : kinds)
      if (f.kind == k) list.push_back(&f);
  return list;
}

struct Coverage {
  std::string file;
  int statements = 0, executed = 0;
  std::vector<std::pair<int, int>> unreached;  // line ranges within the file, from 1
};

std::vector<Coverage> coverage() {
  std::vector<Coverage> files;
  for (const ScriptFile& f : report.files) {
    files.emplace_back();
    files.back().file = f.name;
  }
  Coverage* current = nullptr;
  bool open = false;
  for (int32_t line : report.statements) {
    std::string file;
    int lineInFile = 0;
    placeLine(line, file, lineInFile);
    Coverage* c = nullptr;
    for (Coverage& candidate : files)
      if (candidate.file == file) c = &candidate;
    if (!c) continue;
    if (c != current) open = false;
    current = c;
    c->statements++;
    bool hit = (size_t)line < report.executed.size() && report.executed[line];
    if (hit) {
      c->executed++;
      open = false;
    } else if (open) {
      c->unreached.back().second = lineInFile;
    } else {
      c->unreached.push_back({lineInFile, lineInFile});
      open = true;
    }
  }
  return files;
}

std::string rangeText(const std::string& file, std::pair<int, int> r) {
  return file + ":" + std::to_string(r.first) + (r.second != r.first ? "-" + std::to_string(r.second) : "");
}

std::string indented(const std::string& text, const char* indent) {
  std::string out = indent;
  for (char c : text) {
    out += c;
    if (c == '\n') out += indent;
  }
  return out;
}

void printSummary(const std::vector<Coverage>& files) {
  auto errors = findingsOf({"error"});
  auto loops = findingsOf({"limit", "loop", "stuck"});
  auto endings = findingsOf({"ended"});
  auto joined = findingsOf({"joined"});
  auto unexplored = findingsOf({"depth", "budget", "broken"});
  printf("quillrune-explore: %s: %d runs, %zu paths%s\n", options.game.c_str(), report.runs,
         errors.size() + loops.size() + endings.size() + joined.size() + unexplored.size(),
         unexplored.empty() ? ", every path explored" : "");
  if (!errors.empty()) {
    printf("\nScript errors (%zu):\n", errors.size());
    for (const Finding* f : errors) {
      printf("  %s\n", pathText(f->path).c_str());
      printf("    %s:%d: %s: %s\n", f->file.c_str(), f->line, f->title.c_str(), f->message.c_str());
      if (!f->context.empty()) printf("%s\n", indented(f->context, "      ").c_str());
    }
  }
  if (!loops.empty()) {
    printf("\nPaths that never end (%zu):\n", loops.size());
    for (const Finding* f : loops) {
      const char* why = f->kind == "limit"  ? "still running at the time limit"
                        : f->kind == "loop" ? "goes round without end"
                                            : "waits on a choice with nothing to choose";
      printf("  %s\n    %s:%d: %s\n", pathText(f->path).c_str(), f->file.c_str(), f->line, why);
    }
  }
  if (!endings.empty()) {
    printf("\nEndings (%zu):\n", endings.size());
    for (const Finding* f : endings) {
      printf("  %s\n", pathText(f->path).c_str());
      std::string text = f->text;
      while (!text.empty() && text.back() == '\n') text.pop_back();
      if (!text.empty()) printf("%s\n", indented(text, "    | ").c_str());
    }
  }
  if (!joined.empty()) {
    printf("\nBack at a choice already explored (%zu):\n", joined.size());
    for (const Finding* f : joined) printf("  %s\n", pathText(f->path).c_str());
  }
  if (!unexplored.empty()) {
    printf("\nNot explored (%zu):\n", unexplored.size());
    for (const Finding* f : unexplored) {
      const char* why = f->kind == "depth" ? "past --max-depth" : f->kind == "budget" ? "past --max-runs" : "the run failed";
      printf("  %s: %s\n", pathText(f->path).c_str(), why);
    }
  }
  int statements = 0, executed = 0;
  for (const Coverage& c : files) statements += c.statements, executed += c.executed;
  printf("\nCoverage: %d of %d lines executed (%.1f%%)\n", executed, statements,
         statements ? 100.0 * executed / statements : 0.0);
  for (const Coverage& c : files) {
    printf("  %s: %d of %d", c.file.c_str(), c.executed, c.statements);
    if (!c.unreached.empty()) {
      printf("; never reached:");
      for (auto r : c.unreached) printf(" %s", rangeText(c.file, r).c_str());
    }
    printf("\n");
  }
}

std::string jsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += (char)c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += (char)c;
    }
  }
  return out + "\"";
}

std::string jsonPath(const Path& p) {
  std::string out = "[";
  for (size_t i = 0; i < p.names.size(); i++) out += (i ? ", " : "") + jsonString(p.names[i]);
  return out + "]";
}

std::string jsonLines(const std::string& text) {
  std::string out = "[";
  size_t at = 0;
  bool first = true;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    out += (first ? "" : ", ") + jsonString(text.substr(at, end - at));
    first = false;
    at = end + 1;
  }
  return out + "]";
}

bool writeJson(const std::string& path, const std::vector<Coverage>& files) {
  std::string j = "{\n  \"game\": " + jsonString(options.game) + ",\n  \"runs\": " + std::to_string(report.runs);
  auto list = [&](const char* key, std::initializer_list<const char*> kinds, auto&& body) {
    j += ",\n  \"" + std::string(key) + "\": [";
    bool first = true;
    for (const Finding* f : findingsOf(kinds)) {
      j += (first ? "\n    {" : ",\n    {") + std::string("\"choices\": ") + jsonPath(f->path);
      body(*f);
      j += "}";
      first = false;
    }
    j += first ? "]" : "\n  ]";
  };
  list("errors", {"error"}, [&](const Finding& f) {
    j += ", \"file\": " + jsonString(f.file) + ", \"line\": " + std::to_string(f.line) + ", \"title\": " +
         jsonString(f.title) + ", \"message\": " + jsonString(f.message) + ", \"context\": " + jsonLines(f.context);
  });
  list("loops", {"limit", "loop", "stuck"}, [&](const Finding& f) {
    j += ", \"file\": " + jsonString(f.file) + ", \"line\": " + std::to_string(f.line) + ", \"reason\": " +
         jsonString(f.kind == "limit" ? "limit" : f.kind == "loop" ? "repeated state" : "nothing to choose");
  });
  list("endings", {"ended"}, [&](const Finding& f) { j += ", \"lastText\": " + jsonLines(f.text); });
  list("joined", {"joined"}, [&](const Finding&) {});
  list("unexplored", {"depth", "budget", "broken"}, [&](const Finding& f) {
    j += ", \"reason\": " + jsonString(f.kind == "depth" ? "max-depth" : f.kind == "budget" ? "max-runs" : "run failed");
  });
  int statements = 0, executed = 0;
  for (const Coverage& c : files) statements += c.statements, executed += c.executed;
  j += ",\n  \"coverage\": {\"lines\": " + std::to_string(statements) + ", \"executed\": " + std::to_string(executed) +
       ", \"files\": [";
  for (size_t i = 0; i < files.size(); i++) {
    const Coverage& c = files[i];
    j += std::string(i ? "," : "") + "\n    {\"file\": " + jsonString(c.file) + ", \"lines\": " +
         std::to_string(c.statements) + ", \"executed\": " + std::to_string(c.executed) + ", \"unreached\": [";
    for (size_t r = 0; r < c.unreached.size(); r++)
      j += (r ? ", " : "") + jsonString(rangeText(c.file, c.unreached[r]));
    j += "]}";
  }
  j += files.empty() ? "]}\n}\n" : "\n  ]}\n}\n";
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(j.data(), 1, j.size(), f) == j.size();
  return fclose(f) == 0 && ok;
}

bool readCount(const char* text, long low, long high, long& into) {
  char* end = nullptr;
  errno = 0;
  long v = strtol(text, &end, 10);
  if (!*text || *end || errno || v < low || v > high) return false;
  into = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The sound-font loader of the MIDI synthesizer leaves a pool of OpenMP
  // threads behind, and a run with a thread more than its own cannot be
  // kept at its choices (goOnFromChoice). With one OpenMP thread it starts
  // none; the setting is read as the program loads, hence the new start.
  const char* ompThreads = getenv("OMP_NUM_THREADS");
  if (!ompThreads || strcmp(ompThreads, "1") != 0) {
    setenv("OMP_NUM_THREADS", "1", 1);
    execv("/proc/self/exe", argv);  // on failure, runs are simply not kept
  }
  bool ownTexts = false, ownNumbers = false;
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    long n = 0;
    auto count = [&](long low, long high) {
      if (!value || !readCount(value, low, high, n)) return false;
      i++;
      return true;
    };
    if (arg == "--max-runs") {
      if (!count(1, 1000000)) return usage("--max-runs needs a number of runs");
      options.maxRuns = (int)n;
    } else if (arg == "--max-depth") {
      if (!count(0, 100000)) return usage("--max-depth needs a number of choices");
      options.maxDepth = (int)n;
    } else if (arg == "--limit") {
      if (!count(1, 0xFFFFFFFFl)) return usage("--limit needs a time in milliseconds");
      options.limitMs = (uint32_t)n;
    } else if (arg == "-j" || arg == "--jobs") {
      if (!count(1, 256)) return usage("-j needs a number of processes");
      options.jobs = (int)n;
    } else if (arg.rfind("-j", 0) == 0 && arg.size() > 2) {
      if (!readCount(arg.c_str() + 2, 1, 256, n)) return usage("-j needs a number of processes");
      options.jobs = (int)n;
    } else if (arg == "--json") {
      if (!value) return usage("--json needs a file");
      options.json = argv[++i];
    } else if (arg == "--answer-text") {
      if (!value) return usage("--answer-text needs a text");
      if (!ownTexts) options.textAnswers.clear();
      ownTexts = true;
      options.textAnswers.push_back(argv[++i]);
    } else if (arg == "--answer-number") {
      if (!count(INT32_MIN, INT32_MAX)) return usage("--answer-number needs a number");
      if (!ownNumbers) options.numberAnswers.clear();
      ownNumbers = true;
      options.numberAnswers.push_back(value);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage(("unknown option " + arg).c_str());
    } else if (options.game.empty()) {
      options.game = arg;
    } else {
      return usage("only one game folder can be explored");
    }
  }
  if (options.game.empty()) return usage("which game folder?");
  if (!ownTexts) options.textAnswers = {"テスト", "Quill"};
  if (!ownNumbers) options.numberAnswers = {"0", "1", "-1", "100"};
  char* absolute = realpath(options.game.c_str(), nullptr);
  struct stat st;
  if (!absolute || stat(absolute, &st) != 0 || !S_ISDIR(st.st_mode)) return usage(("cannot enter " + options.game).c_str());
  std::string gameFolder = absolute;
  free(absolute);
  std::string shownName = options.game;
  options.game = gameFolder;
  int status = explore();
  if (status) return status;
  options.game = shownName;
  std::vector<Coverage> files = coverage();
  printSummary(files);
  if (!options.json.empty() && !writeJson(options.json, files)) {
    fprintf(stderr, "quillrune-explore: cannot write %s\n", options.json.c_str());
    return 7;
  }
  return findingsOf({"error"}).empty() ? 0 : 1;
}
