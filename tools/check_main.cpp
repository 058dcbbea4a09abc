// quillrune-check: reads a game's script without playing it and reports,
// in one pass, every problem it can find, as FILE:LINE: message.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "check/script_check.h"

namespace {

// Usage problems exit with status 2.
int usage(const char* problem) {
  fprintf(stderr, "quillrune-check: %s\n", problem);
  fprintf(stderr, "usage: quillrune-check [--json FILE] GAME_FOLDER\n");
  return 2;
}

}  // namespace

// Exits 0 when the script has no problems, 1 when it has some, and 2 for usage errors, an
// unenterable folder, an unwritable report or no script found.
int main(int argc, char** argv) {
  std::string game, json;
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    if (arg == "--json") {
      if (i + 1 >= argc) return usage("--json needs a file");
      json = argv[++i];
    } else if (arg == "-h" || arg == "--help") {
      // Help prints the usage but still succeeds.
      usage("checks a game folder's script");
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      return usage(("unknown option " + arg).c_str());
    } else if (game.empty()) {
      game = arg;
    } else {
      return usage("one game folder at a time");
    }
  }
  if (game.empty()) return usage("no game folder given");
  // The report goes where the caller asked, relative to where it was asked.
  if (!json.empty() && json[0] != '/') {
    char here[4096];
    if (getcwd(here, sizeof here)) json = std::string(here) + "/" + json;
  }
  // The checker reads the game's files from the current folder.
  if (chdir(game.c_str()) != 0) {
    fprintf(stderr, "quillrune-check: cannot enter %s: %s\n", game.c_str(), strerror(errno));
    return 2;
  }
  CheckReport report = checkGameInCurrentFolder();
  // The text report is printed even when a JSON file is also asked for.
  fputs(checkReportText(report, game).c_str(), stdout);
  if (!json.empty()) {
    FILE* f = fopen(json.c_str(), "wb");
    std::string text = checkReportJson(report, game);
    // An unopened file or a short write fails; a failing fclose also counts, since buffered bytes
    // may only be written then.
    bool written = f && fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f && fclose(f) != 0) written = false;
    if (!written) {
      fprintf(stderr, "quillrune-check: cannot write %s\n", json.c_str());
      return 2;
    }
  }
  // A missing script outranks the problem count.
  if (!report.scriptFound) return 2;
  return report.problems.empty() ? 0 : 1;
}
