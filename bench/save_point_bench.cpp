// A game that counts before its first text, run whole on the headless
// backend: every pass of the interpreter before the first page begins with
// the text pen at the top-left of the page, where the save point is taken.
// The argument is the count; 0 gives the cost of starting and ending the
// engine alone.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine.h"
#include "platform/headless/headless.h"
#include "shell/shell.h"

namespace {

// A folder of its own for the game and for the engine's runtime,
// configuration and temporary folders; removed, and the old environment
// and working folder given back, at the end.
class BenchGameFolder {
 public:
  explicit BenchGameFolder(const std::string& script) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qrbench.XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!mkdtemp(buffer.data())) return;
    path_ = buffer.data();
    for (const char* sub : {"/rt", "/cfg", "/tmp", "/game"}) mkdir((path_ + sub).c_str(), 0700);
    keep("XDG_RUNTIME_DIR", path_ + "/rt");
    keep("XDG_CONFIG_HOME", path_ + "/cfg");
    keep("TMPDIR", path_ + "/tmp");
    if (FILE* f = fopen((path_ + "/game/0.txt").c_str(), "wb")) {
      fwrite(script.data(), 1, script.size(), f);
      fclose(f);
    }
    if (!getcwd(oldFolder_, sizeof oldFolder_) || chdir((path_ + "/game").c_str()) != 0) path_.clear();
  }
  ~BenchGameFolder() {
    if (oldFolder_[0] && chdir(oldFolder_) != 0) perror("chdir");
    for (auto& [name, value] : oldEnvironment_) {
      if (value.first)
        setenv(name.c_str(), value.second.c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  bool ready() const { return !path_.empty(); }

 private:
  void keep(const char* name, const std::string& value) {
    const char* old = getenv(name);
    oldEnvironment_.push_back({name, {old != nullptr, old ? old : ""}});
    setenv(name, value.c_str(), 1);
  }
  std::string path_;
  char oldFolder_[4096] = {};
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> oldEnvironment_;
};

// Runs the game in the current folder until it ends; false when it ends
// otherwise than by its `end`.
bool runGameToItsEnd() {
  headlessReset();
  headless.autoClick = true;
  headless.echoMessages = false;
  int status = -1;
  try {
    startEngine();
  } catch (const HeadlessExit& exit) {
    status = exit.status;
  }
  if (theEngine && theEngine->instanceMutex >= 0) {
    platformUnlockInstance(theEngine->instanceMutex);
    theEngine->instanceMutex = -1;
  }
  return status == 0;
}

void BM_CountBeforeTheFirstText(benchmark::State& state) {
  // The first text is one Shift_JIS character (a hiragana "a") and a click wait.
  std::string script = "*define\ngame\n*start\n*count\ninc %0\nif %0 < " + std::to_string(state.range(0)) +
                       " goto *count\n\x82\xa0@\nend\n";
  BenchGameFolder folder(script);
  if (!folder.ready()) {
    state.SkipWithError("cannot make the game folder");
    return;
  }
  for (auto _ : state) {
    if (!runGameToItsEnd()) {
      state.SkipWithError("the game did not reach its end");
      break;
    }
  }
}

}  // namespace

BENCHMARK(BM_CountBeforeTheFirstText)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond);
