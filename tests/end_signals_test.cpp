// Signals that ask the program to end (SIGINT, SIGTERM, SIGHUP) end it
// through its normal shut-down: exit status 0, the settings written, the
// private temporary folder removed, nobody asked.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "game_fixture.h"

namespace {

// Entries of a folder, "." and ".." left out.
int entryCount(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return -1;
  int count = 0;
  while (dirent* entry = readdir(dir))
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) count++;
  closedir(dir);
  return count;
}

// Polls (in real time: this is a real process) until `done` or ten seconds.
template <typename Done>
bool within10s(Done done) {
  for (int i = 0; i < 1000; i++) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

class EndSignal : public testing::TestWithParam<int> {};

TEST_P(EndSignal, EndsTheRunnerThroughItsShutDown) {
  TempFolder game, temp, runtime, config;
  // A script that never waits: only the signal can end it before the limit.
  game.writeSjis("0.txt", "*define\ngame\n*start\n*again\ngoto *again\n");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("TMPDIR", temp.path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    if (chdir(game.path().c_str()) != 0) _exit(120);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    execl(QR_HEADLESS_BIN, QR_HEADLESS_BIN, "--limit", "4000000000", (char*)nullptr);
    _exit(121);
  }
  // The engine has started once its private temporary folder exists.
  ASSERT_TRUE(within10s([&] { return entryCount(temp.path()) > 0; }));
  kill(child, GetParam());
  int status = -1;
  bool ended = within10s([&] { return waitpid(child, &status, WNOHANG) == child; });
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  ASSERT_TRUE(ended);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(entryCount(temp.path()), 0) << "the private temporary folder is left behind";
  EXPECT_TRUE(game.exists("envdata"));
}

INSTANTIATE_TEST_SUITE_P(Runner, EndSignal, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGINT ? "SIGINT" : info.param == SIGTERM ? "SIGTERM" : "SIGHUP");
                         });

TEST(StartUp, AFolderWithoutAScriptIsLeftAsItWas) {
  TempFolder empty, outside;
  ProgramResult r = runRunner(shellQuote(empty.path()), outside.path());
  EXPECT_EQ(r.status, EXIT_SCRIPT_ERROR);
  EXPECT_NE(r.errorOutput.find("ラベル*defineは存在しません"), std::string::npos) << r.errorOutput;
  EXPECT_EQ(entryCount(empty.path()), 0) << "something was written into a folder that holds no game";
}

}  // namespace
