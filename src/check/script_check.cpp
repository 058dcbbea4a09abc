// The script checker. It walks the script statement by statement as the
// interpreter classifies them, and reads each command's arguments with the
// engine's own value readers, led by the argument shapes of the command
// table; a reader's script error becomes a problem of the report instead of
// ending the engine. Nothing is run: variables stay 0 and empty, so only
// what is written in the script (literals, aliases) is judged.
#include "check/script_check.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "files/files.h"
#include "graphics/graphics.h"
#include "platform/headless/headless.h"
#include "script/script.h"
#include "shell/process_resources.h"

namespace {

// A script error met while checking: what the engine would have shown, and
// where its reading stood.
struct CaughtError {
  std::string title, message;  // Shift_JIS
  // The engine's script offset at the moment of the error; add() turns it into a file and line.
  int32_t position;
};

// Installed as scriptErrorCatcher while checking, so an engine script error unwinds to the nearest
// catch in the checker, together with where reading stood, instead of ending the engine.
void throwCaught(const char* title, const char* message) {
  throw CaughtError{title, message, theEngine->scriptPos};
}

// Reads the engine's loaded script text without a bounds check; the loops here stop at a 0 byte.
inline char at(int32_t pos) { return theEngine->scriptText[pos]; }

// The format attribute lets the compiler check the arguments against the printf-style message.
[[noreturn]] void fail(const char* messageUtf8, ...) __attribute__((format(printf, 1, 2)));
// A problem the engine has no message of its own for (UTF-8, marked so
// that the report does not convert it again).
[[noreturn]] void fail(const char* messageUtf8, ...) {
  // vsnprintf truncates the message to 511 bytes.
  char text[512];
  va_list args;
  va_start(args, messageUtf8);
  vsnprintf(text, sizeof text, messageUtf8, args);
  va_end(args);
  // The leading 0x01 tells add() the message is already UTF-8; the title stays empty.
  throw CaughtError{"", std::string("\x01") + text, theEngine->scriptPos};
}

// Carries state from statement to statement: the report being filled, every label name seen and
// whether reading is inside the define block.
struct Checker {
  CheckReport& report;
  std::set<std::string> labels;
  // Set by the *define label and cleared by the game command; it decides which commands are out of
  // place and forbids text lines and fchk conditions.
  bool defineBlock = false;
  bool eitherVariable = false;  // the command's spellings begin with % and with $

  // Turns the offset into a file and line; a message marked with 0x01 loses the marker, any other
  // is taken as engine Shift_JIS and converted.
  void add(int32_t position, const char* kind, const std::string& message) {
    CheckProblem p;
    locateScriptOffset(position, p.file, p.line);
    p.kind = kind;
    if (!message.empty() && message[0] == '\x01')
      p.message = message.substr(1);
    else
      p.message = platformSjisToUtf8(message.c_str());
    report.problems.push_back(p);
  }
  void add(const CaughtError& error, const char* kind) { add(error.position, kind, error.message); }

  // ---------------------------------------------------------------- labels

  static void labelFound(void* context, const std::string& name, int32_t at, int32_t) {
    // set::insert fails for a name already present, so every definition after the first is
    // reported at its own position.
    Checker& c = *static_cast<Checker*>(context);
    if (!c.labels.insert(name).second) {
      char text[600];
      snprintf(text, sizeof text, "ラベル*%sの多重定義です。", platformSjisToUtf8(name.c_str()).c_str());
      c.add(at, "label", std::string("\x01") + text);
    }
  }

  void collectLabels() {
    try {
      scanLabels(labelFound, this);
    } catch (const CaughtError& error) {
      add(error, "label");
    }
    // labelCount is the number of distinct names, not of definitions.
    report.labelCount = (int32_t)labels.size();
    // Exceeding kLabelCapacity is reported once, at offset 0.
    if ((int)labels.size() > kLabelCapacity) add(0, "label", "\x01ラベルが5000を超えました。");
  }

  // A missing label is noted and the reading goes on: the rest of the
  // statement can still be checked.
  void checkLabelExists(const std::string& name, int32_t position) {
    // Only A-Z are lowered, so Shift_JIS and UTF-8 bytes stay as they are.
    std::string lower = name;
    for (char& ch : lower)
      if (ch >= 'A' && ch <= 'Z') ch = (char)(ch - 'A' + 'a');
    if (labels.count(lower)) return;
    char text[600];
    snprintf(text, sizeof text, "ラベル*%sは存在しません", platformSjisToUtf8(name.c_str()).c_str());
    add(position, "label", std::string("\x01") + text);
  }

  // ----------------------------------------------------------------- files

  // A name the engine would look for: in the folder (whatever its case or
  // encoding) or in a registered archive.
  static bool dataFileFound(const std::string& name) {
    return platformFileExists(name.c_str()) || archiveHolds(name.c_str());
  }

  // What is wrong with a file argument, or "" when the engine finds it.
  static std::string fileProblem(char shape, const std::string& text) {
    // An empty argument raises no file problem.
    if (text.empty()) return "";
    std::string utf8 = platformSjisToUtf8(text.c_str());
    if (shape == 'i') {
      // For a picture the file name is first taken out of the image tag text; an empty name has
      // nothing to look up.
      std::string name = imageTagFileName(text);
      if (name.empty() || dataFileFound(name)) return "";
      return "picture \"" + platformSjisToUtf8(name.c_str()) +
             "\" is neither in the game folder nor in a registered archive";
    }
    if (shape == 'f') {
      if (text[0] == '*' || dataFileFound(text)) return "";  // "*N" is a CD track
      return "file \"" + utf8 + "\" is neither in the game folder nor in a registered archive";
    }
    // Library shapes need a bar: for 'r', "a|b" gives archive "a" and library "b"; for 'p', "a|b"
    // gives library "a" and the part after the bar is not checked.
    size_t bar = text.find('|');
    if (bar == std::string::npos)
      return "\"" + utf8 + (shape == 'p' ? "\" names no plug-in: \"library|extension\" belongs here"
                                         : "\" names no archive: \"archive|library\" belongs here");
    std::string archive = shape == 'r' ? text.substr(0, bar) : "";
    std::string library = shape == 'r' ? text.substr(bar + 1) : text.substr(0, bar);
    // The archive is looked for in the game folder only, not in other archives.
    if (!archive.empty() && !platformFileExists(archive.c_str()))
      return "archive \"" + platformSjisToUtf8(archive.c_str()) + "\" is not in the game folder";
    if (!pluginFileFound(library.c_str()))
      return "plug-in \"" + platformSjisToUtf8(library.c_str()) +
             "\" is neither in the game folder nor among the engine's plug-ins";
    return "";
  }

  // ---------------------------------------------------------------- shapes

  // The part of `shape` from `from` to its closing bracket (exclusive).
  static std::string bracketed(const std::string& shape, size_t& i, char open, char close) {
    // i must point at the opening bracket; on return it points at the matching close, so the
    // caller's loop steps past it. For example "[,n[,s]]" from 0 yields ",n[,s]" with i at 7.
    int depth = 0;
    size_t start = i + 1;
    for (; i < shape.size(); i++) {
      if (shape[i] == open) depth++;
      if (shape[i] == close && --depth == 0) break;
    }
    return shape.substr(start, i - start);
  }

  // True when the part's first element comes next in the script.
  static bool partFollows(const std::string& part) {
    // Decides from the first element alone: a comma only if one comes next, '+' by looking past
    // line ends and then restoring the position, 'c' only before '#'; any other first element
    // counts as present.
    Engine& e = *theEngine;
    if (part.empty()) return false;
    if (part[0] == ',') return nextIsComma();
    if (part[0] == '+') {
      int32_t before = e.scriptPos;
      skipBlanksAndLineEnds();
      bool comma = at(e.scriptPos) == ',';
      e.scriptPos = before;
      return comma;
    }
    if (part[0] == 'c') {
      skipBlanks();
      return at(e.scriptPos) == '#';
    }
    return true;
  }

  void readColorArgument(bool loose) {
    Engine& e = *theEngine;
    skipBlanks();
    if (loose) {
      // The loose form steps over whatever single character stands before the six digits, unless
      // the line ends there.
      if (at(e.scriptPos) != 0 && at(e.scriptPos) != '\n') e.scriptPos++;
      readColor(e.scriptPos);
      e.scriptPos += 6;
    } else {
      if (at(e.scriptPos) != '#')
        scriptErrorf("構文エラー", "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。");
      readColor(e.scriptPos + 1);
      // Seven places: the '#' plus six digits.
      e.scriptPos += 7;
    }
    skipBlanks();
  }

  void readLabelArgument() {
    Engine& e = *theEngine;
    skipBlanks();
    // Kept so a missing label is reported where the label starts.
    int32_t start = e.scriptPos;
    // A label held in a string variable is only known while playing.
    if (at(start) == '$') {
      readString();
      return;
    }
    std::string name = readLabel();
    checkLabelExists(name, start);
  }

  // Reads conditions joined by & or &&; an fchk condition takes a string, any other takes a number
  // and a comparison.
  void readConditions() {
    Engine& e = *theEngine;
    for (;;) {
      skipBlanks();
      if (at(e.scriptPos) == 'f') {
        if (readToken() != "fchk") scriptErrorf("エラー", "if条件式が間違っています。");
        if (defineBlock) scriptErrorf("エラー", "fchk条件式は、定義ブロックでは使えません。");
        readString();
      } else {
        readComparison(readNumber());
      }
      skipBlanks();
      if (at(e.scriptPos) != '&') return;
      // A single & and a double && are both accepted.
      e.scriptPos += at(e.scriptPos + 1) == '&' ? 2 : 1;
    }
  }

  // Interprets each shape character in turn; `argument` counts the values read, shared with nested
  // parts, so messages and the either-variable rule know which argument is being read.
  void readSequence(const std::string& shape, const char* command, int& argument) {
    Engine& e = *theEngine;
    for (size_t i = 0; i < shape.size(); i++) {
      char s = shape[i];
      switch (s) {
        case ',': expectComma(); break;
        case '+':
          skipBlanksAndLineEnds();
          expectComma();
          break;
        // '_' lets the next element begin on a later line without a comma.
        case '_': skipBlanksAndLineEnds(); break;
        case '[': {
          std::string part = bracketed(shape, i, '[', ']');
          if (partFollows(part)) readSequence(part, command, argument);
          break;
        }
        case '{': {
          std::string part = bracketed(shape, i, '{', '}');
          while (partFollows(part)) readSequence(part, command, argument);
          break;
        }
        case '<': {
          size_t close = shape.find('>', i);
          // Padding with spaces makes the search match whole words only: "<on off>" accepts "on"
          // but not "o".
          std::string words = " " + shape.substr(i + 1, close - i - 1) + " ";
          i = close;
          std::string word = readToken();
          if (word.empty() || words.find(" " + word + " ") == std::string::npos) {
            std::string expected = words.substr(1, words.size() - 2);
            fail("%s: \"%s\" is not one of the words allowed here (%s)", command,
                 platformSjisToUtf8(word.c_str()).c_str(), expected.c_str());
          }
          argument++;
          break;
        }
        case 'n': readNumber(); argument++; break;
        case 's': readString(); argument++; break;
        case 't': readToken(); argument++; break;
        case 'l': readLabelArgument(); argument++; break;
        case 'c': readColorArgument(false); argument++; break;
        case 'x': readColorArgument(true); argument++; break;
        case 'w': readStandLetter(false); argument++; break;
        case 'W': readStandLetter(true); argument++; break;
        case '?': readConditions(); argument++; break;
        case '%':
        case '$': {
          char text[128];
          // mov and add take either kind of variable first.
          bool either = argument == 0 && eitherVariable;
          // The first argument is named in the message; later ones are not numbered.
          snprintf(text, sizeof text, "%sの%s引数は%s変数です。", command, argument == 0 ? "第一" : "",
                   either ? "数字／文字" : s == '%' ? "数字" : "文字");
          if (s == '%')
            readNumericVariable(text);
          else
            readStringVariable(text);
          argument++;
          break;
        }
        case 'i':
        case 'f':
        case 'p':
        case 'r': {
          skipBlanks();
          int32_t start = e.scriptPos;
          // A file named by a string variable is unknown while checking, as variables stay empty,
          // so only literal names are looked up.
          bool fromVariable = at(start) == '$';
          std::string text = readString();
          std::string problem = fromVariable ? "" : fileProblem(s, text);
          if (!problem.empty()) add(start, "file", "\x01" + problem);
          argument++;
          break;
        }
        // A shape character the reader does not know ends the command as a reported problem.
        default: fail("the engine's table spells the arguments of %s with an unknown shape '%c'", command, s);
      }
    }
  }

  // Reads the arguments of a command as one of its spellings; a failure of
  // every spelling is reported as the one that read furthest.
  void readArguments(const CommandEntry& command) {
    // The shape string is split at top-level bars into spellings, each tried from the same start;
    // the first that reads without error ends the search.
    Engine& e = *theEngine;
    std::string shapes = command.arguments;
    // Set only when the shapes start with % and another spelling starts with $.
    eitherVariable = !shapes.empty() && shapes[0] == '%' && shapes.find("|$") != std::string::npos;
    int32_t start = e.scriptPos;
    // Position -1 makes the first error always replace it.
    CaughtError furthest{"", "", -1};
    size_t from = 0;
    for (;;) {
      size_t bar = from;
      int depth = 0;
      // The depth keeps bars inside brackets from splitting; "n|s" gives the spellings "n" and
      // "s".
      for (; bar < shapes.size(); bar++) {
        if (shapes[bar] == '[' || shapes[bar] == '{') depth++;
        if (shapes[bar] == ']' || shapes[bar] == '}') depth--;
        if (shapes[bar] == '|' && depth == 0) break;
      }
      std::string spelling = shapes.substr(from, bar - from);
      e.scriptPos = start;
      try {
        int argument = 0;
        readSequence(spelling, command.name, argument);
        return;
      } catch (const CaughtError& error) {
        // The spelling that read furthest tells best what was meant; of
        // those that stopped at one place, the last (the most general).
        if (error.position >= furthest.position) furthest = error;
      }
      // After the last spelling the bar has reached the end of the string.
      if (bar >= shapes.size()) break;
      from = bar + 1;
    }
    throw furthest;
  }

  // ------------------------------------------------------------ statements

  void skipLine() {
    // Stops on the newline without consuming it; checkStatements steps over it.
    Engine& e = *theEngine;
    while (at(e.scriptPos) != '\n' && at(e.scriptPos) != 0) e.scriptPos++;
  }

  // Commands whose handlers only declare (aliases, archives) or only move
  // the reading position (skip) run in the checker too: later lines need
  // the aliases and archives, and a skip shows whether it stays in the script.
  static bool runsInChecker(const std::string& word) {
    return word == "numalias" || word == "stralias" || word == "arc" || word == "skip";
  }

  // An unknown word is reported and its line skipped; otherwise the block is checked, the
  // arguments are read, and declaring commands are run.
  void checkCommand(int32_t start) {
    Engine& e = *theEngine;
    std::string word = readToken();
    const CommandEntry* command = findCommand(word);
    if (!command) {
      add(start, "command", std::string("\x01") + "不正な命令\"" + platformSjisToUtf8(word.c_str()) + "\"です。");
      skipLine();
      return;
    }
    report.commandCount++;
    // Commands of the other block's mode are out of place; a command whose mode is neither block's
    // passes in both.
    if (command->mode == (defineBlock ? MODE_GAME : MODE_DEFINE)) {
      std::string text = "不正な命令\"" + word + "\"です。";
      text += defineBlock ? " (a command of the game block, in the define block)"
                          : " (a command of the define block, outside it)";
      add(start, "block", "\x01" + text);
    }
    int32_t argumentsStart = e.scriptPos;
    try {
      readArguments(*command);
    } catch (const CaughtError& error) {
      add(error, "argument");
      skipLine();
      return;
    }
    if (runsInChecker(word)) {
      // Reading continues where the arguments ended, whatever position the handler leaves behind.
      int32_t after = e.scriptPos;
      e.scriptPos = argumentsStart;
      try {
        // The handler receives 1 inside the define block and 0 outside it.
        command->handler(defineBlock ? 1 : 0);
      } catch (const CaughtError& error) {
        // A skip goes wrong where it stands, not where its walk ended.
        if (word == "skip")
          add(start, "skip", error.message);
        else
          add(error, "argument");
      }
      e.scriptPos = after;
    }
    // After game, later statements are checked as the game block.
    if (word == "game" && defineBlock) defineBlock = false;
  }

  void checkTextLine(int32_t start) {
    Engine& e = *theEngine;
    // Counted even when it is then reported as misplaced.
    report.textLineCount++;
    if (defineBlock) {
      add(start, "text", "\x01*defineブロックには、表示文はおけません。");
      skipLine();
      return;
    }
    try {
      buildTextLine();
    } catch (const CaughtError& error) {
      add(error, "text");
      skipLine();
    }
    (void)e;
  }

  // Walks from offset 0 to the 0 byte: blanks, newlines and ':' separate statements, ';' starts a
  // comment, '*' a label, a letter or '_' a command, anything else a text line.
  void checkStatements() {
    Engine& e = *theEngine;
    e.scriptPos = 0;
    for (;;) {
      char c = at(e.scriptPos);
      if (c == 0) break;
      if (c == '\t' || c == '\n' || c == ' ' || c == ':') {
        e.scriptPos++;
        continue;
      }
      if (c == ';') {
        skipLine();
        continue;
      }
      int32_t start = e.scriptPos;
      if (c == '*') {
        // A label line: what follows the label on its line runs when the
        // label is jumped to.
        try {
          std::string name = readLabel();
          // Only the game command clears this again.
          if (name == "define") defineBlock = true;
        } catch (const CaughtError& error) {
          add(error, "label");
          skipLine();
        }
        continue;
      }
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') {
        checkCommand(start);
        continue;
      }
      checkTextLine(start);
    }
  }
};

const char* formName(int form) {
  if (form == SCRIPT_KEYED) return "qrun_sec.dat";
  if (form == SCRIPT_MASKED) return "qrunipt.dat";
  return "numbered";
}

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += (char)c;
    } else if (c < 0x20) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += (char)c;
    }
  }
  return out + "\"";
}

}  // namespace

// Validates a command table shape string before readSequence interprets it; `depth` is a stack of
// the closing brackets still expected.
bool argumentShapesReadable(const char* shapes) {
  const std::string elements = "nsltifprcx%$wW?,_+";
  std::string depth;
  bool partStart = false;
  for (const char* p = shapes; *p; p++) {
    char c = *p;
    // A bracketed part must open with an element or a word list, not with another bracket, a
    // closing bracket or a bar.
    if (partStart && !(c == ',' || c == '+' || c == 'c' || c == '_' || c == '<' || elements.find(c) != std::string::npos))
      return false;
    partStart = false;
    if (c == '[' || c == '{') {
      depth.push_back(c == '[' ? ']' : '}');
      partStart = true;
    } else if (c == ']' || c == '}') {
      // Rejects a closing bracket that does not match the last opened one, and an empty part such
      // as "[]".
      if (depth.empty() || depth.back() != c || p[-1] == '[' || p[-1] == '{') return false;
      depth.pop_back();
    } else if (c == '<') {
      const char* close = strchr(p, '>');
      // Word lists hold lowercase letters, '_' and spaces; "<>" is rejected.
      if (!close || close == p + 1) return false;
      for (const char* w = p + 1; w < close; w++)
        if (!((*w >= 'a' && *w <= 'z') || *w == '_' || *w == ' ')) return false;
      p = close;
    } else if (c == '|') {
      // A bar may stand only at top level, never first, last or doubled.
      if (!depth.empty() || p == shapes || p[1] == 0 || p[1] == '|') return false;
    } else if (elements.find(c) == std::string::npos) {
      return false;
    }
  }
  return depth.empty();
}

// Builds a fresh 640x480 engine with no echoed messages; the catcher is installed before the
// script loads so load errors are caught, and it is removed on every return.
CheckReport checkGameInCurrentFolder() {
  CheckReport report;
  headlessReset();
  headless.echoMessages = false;
  discardEngine();
  theEngine = new Engine();
  Engine& e = *theEngine;
  e.screenWidth = 640;
  e.screenHeight = 480;
  clearVariableBounds();
  scriptErrorCatcher = throwCaught;
  Checker checker{report, {}, false};
  try {
    allocateScriptText();
    loadScript();
  } catch (const CaughtError& error) {
    checker.add(error, "script");
    scriptErrorCatcher = nullptr;
    return report;
  }
  report.scriptFound = e.scriptFound;
  report.scriptForm = formName(e.scriptForm);
  if (e.scriptFound) {
    checker.collectLabels();
    // The define and start labels are required; they are looked up after all labels are collected.
    for (const char* needed : {"define", "start"}) {
      if (checker.labels.count(needed)) continue;
      char text[64];
      snprintf(text, sizeof text, "\x01ラベル*%sは存在しません", needed);
      checker.add(0, "label", text);
    }
    checker.checkStatements();
  }
  scriptErrorCatcher = nullptr;
  // The stable sort keeps problems found at the same file and line in the order they were found.
  std::stable_sort(report.problems.begin(), report.problems.end(), [](const CheckProblem& a, const CheckProblem& b) {
    if (a.file != b.file) {
      // Numbered files in their number order, so 10.txt comes after 9.txt.
      int na = atoi(a.file.c_str()), nb = atoi(b.file.c_str());
      if (na != nb) return na < nb;
      return a.file < b.file;
    }
    return a.line < b.line;
  });
  return report;
}

std::string checkReportText(const CheckReport& report, const std::string& gameName) {
  std::string out;
  // Without a script only this single line is written.
  if (!report.scriptFound) return gameName + ": no script (0.txt .. 99.txt, qrun_sec.dat or qrunipt.dat)\n";
  for (const CheckProblem& p : report.problems)
    out += p.file + ":" + std::to_string(p.line) + ": " + p.message + "\n";
  char summary[256];
  // The summary buffer holds 256 bytes, so snprintf cuts a very long game name short.
  if (report.problems.empty())
    snprintf(summary, sizeof summary, "%s: no problems (%d labels, %d commands, %d text lines)\n", gameName.c_str(),
             (int)report.labelCount, (int)report.commandCount, (int)report.textLineCount);
  else
    snprintf(summary, sizeof summary, "%s: %d problem%s (%d labels, %d commands, %d text lines)\n", gameName.c_str(),
             (int)report.problems.size(), report.problems.size() == 1 ? "" : "s", (int)report.labelCount,
             (int)report.commandCount, (int)report.textLineCount);
  return out + summary;
}

std::string checkReportJson(const CheckReport& report, const std::string& gameName) {
  std::string out = "{\n  \"game\": " + jsonString(gameName) + ",\n";
  // The script form is null when no script was found.
  out += "  \"script\": " + (report.scriptFound ? jsonString(report.scriptForm) : std::string("null")) + ",\n";
  out += "  \"labels\": " + std::to_string(report.labelCount) + ",\n";
  out += "  \"commands\": " + std::to_string(report.commandCount) + ",\n";
  out += "  \"textLines\": " + std::to_string(report.textLineCount) + ",\n";
  out += "  \"problems\": [";
  for (size_t i = 0; i < report.problems.size(); i++) {
    const CheckProblem& p = report.problems[i];
    out += i ? ",\n" : "\n";
    out += "    {\"file\": " + jsonString(p.file) + ", \"line\": " + std::to_string(p.line) +
           ", \"kind\": " + jsonString(p.kind) + ", \"message\": " + jsonString(p.message) + "}";
  }
  // An empty problem list closes on the same line as its opening bracket.
  out += report.problems.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}
