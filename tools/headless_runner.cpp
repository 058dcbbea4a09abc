// quillrune-headless: runs a game folder with the headless backend, for
// tests, authors and automation.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/common/end_signals.h"
#include "platform/headless/headless.h"
#include "shell/shell.h"

namespace {

constexpr int kExitUsage = 4;

struct Options {
  std::string events, transcript, dumpVars, shotAtExit, game;
};

int usage(const char* problem) {
  fprintf(stderr, "quillrune-headless: %s\n", problem);
  fprintf(stderr,
          "usage: quillrune-headless [--events FILE] [--auto-click] [--limit MS] [--transcript FILE]\n"
          "                          [--dump-vars FILE] [--shot-at-exit FILE] [GAME_FOLDER]\n");
  return kExitUsage;
}

bool readFile(const std::string& path, std::string& text) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  fclose(f);
  return true;
}

bool writeFile(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  fwrite(text.data(), 1, text.size(), f);
  return fclose(f) == 0;
}

std::string dumpVariables() {
  std::string out;
  if (!theEngine) return out;
  char line[64];
  for (int i = 0; i < kVariableCount; i++) {
    if (theEngine->numVars[i] == 0) continue;
    snprintf(line, sizeof line, "%%%d=%d\n", i, (int)theEngine->numVars[i]);
    out += line;
  }
  for (int i = 0; i < kVariableCount; i++) {
    if (theEngine->strVars[i].empty()) continue;
    out += "$" + std::to_string(i) + "=" + platformSjisToUtf8(theEngine->strVars[i]) + "\n";
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  headlessReset();
  installEndSignalHandlers();
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (arg == "--events") {
      if (!value(options.events)) return usage("--events needs a file");
    } else if (arg == "--auto-click") {
      headless.autoClick = true;
    } else if (arg == "--limit") {
      std::string limit;
      if (!value(limit)) return usage("--limit needs a time in milliseconds");
      char* end = nullptr;
      unsigned long ms = strtoul(limit.c_str(), &end, 10);
      if (limit.empty() || *end || limit[0] == '-' || ms > 0xFFFFFFFFul) return usage("--limit needs a time in milliseconds");
      headless.limitMs = (uint32_t)ms;
    } else if (arg == "--transcript") {
      if (!value(options.transcript)) return usage("--transcript needs a file");
    } else if (arg == "--dump-vars") {
      if (!value(options.dumpVars)) return usage("--dump-vars needs a file");
    } else if (arg == "--shot-at-exit") {
      if (!value(options.shotAtExit)) return usage("--shot-at-exit needs a file");
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage(("unknown option " + arg).c_str());
    } else if (options.game.empty()) {
      options.game = arg;
    } else {
      return usage("only one game folder can be run");
    }
  }

  // Files named on the command line are relative to where the runner starts.
  char startFolder[4096];
  if (!getcwd(startFolder, sizeof startFolder)) return usage("cannot read the current folder");
  auto fromStart = [&](const std::string& path) {
    return path.empty() || path[0] == '/' ? path : std::string(startFolder) + "/" + path;
  };
  options.transcript = fromStart(options.transcript);
  options.dumpVars = fromStart(options.dumpVars);
  options.shotAtExit = fromStart(options.shotAtExit);

  if (!options.events.empty()) {
    std::string text, error;
    if (!readFile(options.events, text)) return usage(("cannot read " + options.events).c_str());
    if (!headlessParseEvents(text, error)) return usage(error.c_str());
  }
  if (!options.game.empty() && chdir(options.game.c_str()) != 0)
    return usage(("cannot enter " + options.game).c_str());

  int status = 0;
  try {
    startEngine();
  } catch (const HeadlessExit& exit) {
    status = exit.status;
  }

  if (!options.transcript.empty()) writeFile(options.transcript, headless.transcript);
  if (!options.dumpVars.empty()) writeFile(options.dumpVars, dumpVariables());
  if (!options.shotAtExit.empty()) headlessWritePicture(options.shotAtExit.c_str());
  return status;
}
