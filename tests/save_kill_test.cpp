// A player's files survive the engine being killed while it writes them: a
// child process saves a slot and the global variables and is killed with
// SIGKILL at every system call it makes on the way; each time the files on
// the disk are the old ones or the new ones, whole.
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "game_fixture.h"
#include "script/script.h"

namespace {

// Saves slot 1 and "gloval.sav" in a child stopped before it begins, lets it
// make `stops` system-call stops (each call's entry and exit are one each),
// then kills it. True when the child finished first.
bool saveAndKillAfter(const std::string& folder, int stops) {
  pid_t child = fork();
  if (child == 0) {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(2);
    raise(SIGSTOP);
    if (chdir(folder.c_str()) != 0) _exit(3);
    bool saved = saveGame(1);
    saveGlobalVariables();
    _exit(saved ? 0 : 4);
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSTOPPED(status)) << "the child could not be traced";
  for (int i = 0; i < stops; i++) {
    if (ptrace(PTRACE_SYSCALL, child, nullptr, nullptr) != 0) break;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      return true;
    }
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return false;
}

TEST(SaveKill, AKillAtAnyPointLeavesTheOldFileOrTheNewOneWhole) {
  TempFolder folder;
  GameOptions options;
  options.events = "wait\nclick 1 1\n";
  runGameIn(folder, {sjisFile("0.txt", "*define\nglobalon\ngame\n*start\nmov $7,\"new\"\n新しいページ@\nend\n")},
            options);
  ASSERT_FALSE(theEngine->savePoint.empty());
  for (int i = 200; i < 4096; i++) theEngine->numVars[i] = i;
  theEngine->strVars[300] = "new";

  // What a whole save writes.
  const std::string oldSlot(5000, 'o'), oldGlobals(19480, 'g');
  folder.write("save1.dat", oldSlot);
  folder.write("gloval.sav", oldGlobals);
  ASSERT_TRUE(saveAndKillAfter(folder.path(), 1 << 20));
  const std::string newSlot = folder.read("save1.dat"), newGlobals = folder.read("gloval.sav");
  ASSERT_NE(newSlot, oldSlot);
  ASSERT_NE(newGlobals, oldGlobals);

  int newSlots = 0, newGlobalFiles = 0, stops = 0;
  for (;; stops++) {
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      std::string name = entry.path().filename().string();
      if (name != "0.txt" && name != "envdata") std::filesystem::remove(entry.path());
    }
    folder.write("save1.dat", oldSlot);
    folder.write("gloval.sav", oldGlobals);
    bool finished = saveAndKillAfter(folder.path(), stops);
    std::string slot = folder.read("save1.dat"), globals = folder.read("gloval.sav");
    ASSERT_TRUE(slot == oldSlot || slot == newSlot) << "a torn slot file after " << stops << " stops";
    ASSERT_TRUE(globals == oldGlobals || globals == newGlobals) << "a torn gloval.sav after " << stops << " stops";
    newSlots += slot == newSlot;
    newGlobalFiles += globals == newGlobals;
    if (finished) {
      std::vector<std::string> left;
      for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        left.push_back(entry.path().filename().string());
      std::sort(left.begin(), left.end());
      EXPECT_EQ(left, (std::vector<std::string>{"0.txt", "envdata", "gloval.sav", "save1.dat"}))
          << "a whole save leaves no temporary file";
      break;
    }
  }
  EXPECT_GT(stops, 20) << "the writes were killed at many points";
  EXPECT_GT(newSlots, 0);
  EXPECT_LT(newSlots, stops);
  EXPECT_GT(newGlobalFiles, 0);
  EXPECT_LT(newGlobalFiles, stops);
}

}  // namespace
