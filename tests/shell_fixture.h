// A game folder for one test: made empty, filled by the test, run in this
// process with the headless backend, and removed afterwards.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/headless/headless.h"
#include "shell/shell.h"

struct GameFolder {
  std::string path;  // with a trailing '/'

  GameFolder() {
    char pattern[] = "/tmp/qr-game-XXXXXX";
    if (!mkdtemp(pattern)) ADD_FAILURE() << "cannot make a game folder";
    path = std::string(pattern) + "/";
  }
  ~GameFolder() { std::filesystem::remove_all(path); }

  void write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path file = path + name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path + name, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(path + name); }

  // Runs a shell command inside the folder; its exit status.
  int shell(const std::string& command) const {
    std::string line = "cd '" + path + "' && " + command + " >/dev/null 2>&1";
    int status = system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Runs the game in this process, replaying the runner's input events if
  // any are given; the engine's exit status.
  int run(const std::string& events = "") const {
    char here[4096];
    if (!getcwd(here, sizeof here)) return -1;
    if (chdir(path.c_str()) != 0) return -1;
    headlessReset();
    headless.echoMessages = false;
    std::string error;
    if (!headlessParseEvents(events, error)) ADD_FAILURE() << error;
    int status = -1;
    try {
      startEngine();
    } catch (const HeadlessExit& exit) {
      status = exit.status;
    }
    if (chdir(here) != 0) return -1;
    return status;
  }
};

// The script of a game that sets itself up with `define` lines and ends at once.
inline std::string endingScript(const std::string& define = "") {
  return "*define\n" + define + "game\n*start\nend\n";
}
