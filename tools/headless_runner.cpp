// quillrune-headless: runs a game folder with the headless backend, for
// tests, authors and automation.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/common/end_signals.h"
#include "platform/common/media_decode.h"
#include "platform/common/read_file.h"
#include "platform/headless/headless.h"
#include "script/script.h"
#include "shell/shell.h"

namespace {

// Each field holds a path from the command line, and an empty string means that output was not
// asked for. An empty game means the run stays in the current folder.
struct Options {
  std::string events, transcript, speechLog, dumpVars, shotAtExit, audioOut, mediaLog, soundFont, game;
};

// Returns EXIT_USAGE, so every caller in main can return its result directly as the exit status.
int usage(const char* problem) {
  fprintf(stderr, "quillrune-headless: %s\n", problem);
  fprintf(stderr,
          "usage: quillrune-headless [--events FILE] [--auto-click] [--limit MS] [--transcript FILE]\n"
          "                          [--speech-log FILE] [--dump-vars FILE] [--shot-at-exit FILE]\n"
          "                          [--audio-out FILE] [--media-log FILE] [--soundfont FILE] [GAME_FOLDER]\n");
  return EXIT_USAGE;
}

// Succeeds only if every byte was written, the stream shows no error, and the close succeeds. A
// failure while flushing at close therefore still counts as a failed write.
bool writeFile(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool written = fwrite(text.data(), 1, text.size(), f) == text.size() && !ferror(f);
  return fclose(f) == 0 && written;
}

// Says why the run ended, where that is not a plain end or the time limit.
void reportEnd(int status) {
  if (status == EXIT_SCRIPT_ERROR)
    fprintf(stderr, "quillrune-headless: the run ended on a script error (exit status %d)\n", status);
  else if (status == EXIT_REFUSED)
    fprintf(stderr, "quillrune-headless: another engine holds the single-instance lock; nothing ran (exit status %d)\n",
            status);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  // The headless state is reset before the options below set its fields.
  headlessReset();
  installEndSignalHandlers();
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    // Takes the argument after the option and advances i past it, so the loop does not read that
    // value again as an option. Returns false when the option is the last argument.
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
      // strtoul accepts a leading minus and wraps it, so "-5" is refused by the sign check. "12ms"
      // fails because end stops at 'm', and "4294967296" fails the 32-bit bound.
      if (limit.empty() || *end || limit[0] == '-' || ms > 0xFFFFFFFFul) return usage("--limit needs a time in milliseconds");
      headless.limitMs = (uint32_t)ms;
    } else if (arg == "--transcript") {
      if (!value(options.transcript)) return usage("--transcript needs a file");
    } else if (arg == "--speech-log") {
      if (!value(options.speechLog)) return usage("--speech-log needs a file");
      // Asking for a speech log also turns on reading aloud, so there is speech to record.
      headless.readAloud = true;
    } else if (arg == "--dump-vars") {
      if (!value(options.dumpVars)) return usage("--dump-vars needs a file");
    } else if (arg == "--shot-at-exit") {
      if (!value(options.shotAtExit)) return usage("--shot-at-exit needs a file");
    } else if (arg == "--audio-out") {
      if (!value(options.audioOut)) return usage("--audio-out needs a file");
    } else if (arg == "--media-log") {
      if (!value(options.mediaLog)) return usage("--media-log needs a file");
    } else if (arg == "--soundfont") {
      if (!value(options.soundFont)) return usage("--soundfont needs a file");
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
  // Relative paths must be resolved here, before the chdir into the game folder. Otherwise the
  // output files would land inside the game folder. The events file is read before that chdir, so
  // its relative path still works unresolved.
  if (!getcwd(startFolder, sizeof startFolder)) return usage("cannot read the current folder");
  auto fromStart = [&](const std::string& path) {
    return path.empty() || path[0] == '/' ? path : std::string(startFolder) + "/" + path;
  };
  options.transcript = fromStart(options.transcript);
  options.speechLog = fromStart(options.speechLog);
  options.dumpVars = fromStart(options.dumpVars);
  options.shotAtExit = fromStart(options.shotAtExit);
  // These resolved paths are kept so the error messages at the end can name the same files.
  const std::string audioOutPath = fromStart(options.audioOut), mediaLogPath = fromStart(options.mediaLog);
  headless.audioOutPath = audioOutPath;
  headless.mediaLogPath = mediaLogPath;
  if (!options.soundFont.empty()) {
    std::string font = fromStart(options.soundFont);
    // The file is only opened and closed to confirm it is readable before it is handed to
    // setSoundFont.
    FILE* f = fopen(font.c_str(), "rb");
    if (!f) return usage(("cannot read " + options.soundFont).c_str());
    fclose(f);
    setSoundFont(font);
  }

  if (!options.events.empty()) {
    std::string text, error;
    if (!readWholeFileAt(options.events, text)) return usage(("cannot read " + options.events).c_str());
    // The parser's error text becomes the problem line printed by usage.
    if (!headlessParseEvents(text, error)) return usage(error.c_str());
  }
  if (!options.game.empty() && chdir(options.game.c_str()) != 0)
    return usage(("cannot enter " + options.game).c_str());

  // A normal return from startEngine counts as a plain game end. A HeadlessExit carries any other
  // status.
  int status = EXIT_GAME_ENDED;
  try {
    startEngine();
  } catch (const HeadlessExit& exit) {
    status = exit.status;
  }
  reportEnd(status);

  // Every file asked for is tried; one that could not be written makes the
  // status 7 unless the engine already ended with an error of its own.
  bool outputFailed = false;
  auto unwritten = [&](const std::string& path, const char* what) {
    fprintf(stderr, "quillrune-headless: cannot write %s file %s: %s\n", what, path.c_str(),
            errno ? strerror(errno) : "write failed");
    outputFailed = true;
  };
  // Pictures taken during the run that could not be saved are reported here but do not stop the
  // later outputs.
  for (const std::string& shot : headless.unwrittenShots) {
    fprintf(stderr, "quillrune-headless: cannot write shot file %s\n", shot.c_str());
    outputFailed = true;
  }
  // errno is cleared before each write so that unwritten reports only that write's error. It falls
  // back to "write failed" when nothing set errno, as with a short write.
  errno = 0;
  if (!options.transcript.empty() && !writeFile(options.transcript, headless.transcript))
    unwritten(options.transcript, "--transcript");
  errno = 0;
  if (!options.speechLog.empty() && !writeFile(options.speechLog, headless.speechLog))
    unwritten(options.speechLog, "--speech-log");
  errno = 0;
  if (!options.dumpVars.empty() && !writeFile(options.dumpVars, dumpVariables()))
    unwritten(options.dumpVars, "--dump-vars");
  errno = 0;
  if (!options.shotAtExit.empty() && !headlessWritePicture(options.shotAtExit.c_str()))
    unwritten(options.shotAtExit, "--shot-at-exit");
  HeadlessMediaFiles media = headlessFinishMedia();
  // The media results hold errno codes, and they are placed in errno so unwritten prints their
  // text.
  errno = media.audioOutError;
  if (media.audioOutError) unwritten(audioOutPath, "--audio-out");
  errno = media.mediaLogError;
  if (media.mediaLogError) unwritten(mediaLogPath, "--media-log");
  // A failed output changes only a clean end or a reached limit to EXIT_OUTPUT_FAILED. A script
  // error or a refused run keeps its own status.
  if (outputFailed && (status == EXIT_GAME_ENDED || status == EXIT_LIMIT_REACHED)) status = EXIT_OUTPUT_FAILED;
  return status;
}
