// The single-instance guard and the private temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/headless/headless.h"
#include "shell/process_resources.h"
#include "shell_fixture.h"

namespace {

// Every test process gets a runtime folder of its own, so that engines run
// by tests side by side never take each other for a second instance.
char runtimeFolder[] = "/tmp/qr-runtime-XXXXXX";
// Runs during static initialisation, before any test; mkdtemp rewrites the XXXXXX in runtimeFolder
// in place, so setenv and the atexit removal both see the real folder name, and on failure the
// first test's assertion reports it.
const bool ownRuntimeFolder = [] {
  if (!mkdtemp(runtimeFolder)) return false;
  setenv("XDG_RUNTIME_DIR", runtimeFolder, 1);
  atexit([] { std::filesystem::remove_all(runtimeFolder); });
  return true;
}();

const char kRefusal[] = "== 起動エラー ==\n同時に二つ実行しないでください\n";

// Holds the instance lock the way a running engine does.
struct HeldLock {
  int handle = -1;
  HeldLock() { EXPECT_TRUE(platformLockInstance("VerorUzud2", &handle)); }
  ~HeldLock() { platformUnlockInstance(handle); }
};

// Points TMPDIR at a folder of the test's own while it lives.
struct OwnTmpDir {
  GameFolder folder;
  std::string old;
  // Kept apart from old so that the destructor can tell an unset TMPDIR from an empty one and
  // unset it again instead of setting it to "".
  bool hadOld;
  OwnTmpDir() {
    const char* value = getenv("TMPDIR");
    hadOld = value != nullptr;
    if (value) old = value;
    // folder is a member, so it already exists when TMPDIR is pointed at it.
    setenv("TMPDIR", folder.path.c_str(), 1);
  }
  ~OwnTmpDir() {
    if (hadOld)
      setenv("TMPDIR", old.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  bool empty() const { return std::filesystem::is_empty(folder.path); }
};

TEST(InstanceGuard, SecondRunnerIsRefusedAndTheFirstUndisturbed) {
  ASSERT_TRUE(ownRuntimeFolder);
  GameFolder game, output;
  game.write("0.txt", endingScript());
  // output.path ends with '/', so the redirect writes a file named stderr inside the output
  // folder; both paths are single-quoted for the shell.
  std::string command = std::string(QR_HEADLESS_BIN) + " '" + game.path + "' 2>'" + output.path + "stderr'";
  {
    HeldLock first;
    ASSERT_GE(first.handle, 0);
    // The binary runs as a separate process while this process still holds the lock.
    int status = system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), EXIT_REFUSED);
    // A find result of 0 means stderr begins with the refusal text.
    EXPECT_EQ(output.read("stderr").find(kRefusal), 0u) << output.read("stderr");
    EXPECT_FALSE(game.exists("envdata")) << "the refused instance must not run the game";
    // The first instance still holds its lock.
    int again = -1;
    // A second lock from this process also fails, so the refused run left the lock with its
    // holder.
    EXPECT_FALSE(platformLockInstance("VerorUzud2", &again));
  }
  // Once the first instance is gone, the game runs.
  int status = system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(output.read("stderr").find(kRefusal), std::string::npos);
  EXPECT_TRUE(game.exists("envdata"));
}

TEST(InstanceGuard, RefusalInProcessMakesNoFolder) {
  OwnTmpDir tmp;
  GameFolder game;
  game.write("0.txt", endingScript());
  HeldLock first;
  // The refusal ends the in-process run by throwing, and run hands back that status.
  EXPECT_EQ(game.run(), EXIT_REFUSED);
  EXPECT_EQ(headless.messageLog, kRefusal);
  EXPECT_EQ(theEngine, nullptr);
  EXPECT_TRUE(tmp.empty());
}

TEST(TempFolder, MadeUnderTmpDirAndRemovedWithItsContents) {
  OwnTmpDir tmp;
  GameFolder outside;
  outside.write("keep.txt", "kept");
  discardEngine();
  theEngine = new Engine();
  theEngine->instanceMutex = -1;
  createTempFolder();
  std::string folder = theEngine->tempFolder;
  // rfind with position 0 is a starts-with test: the folder lies directly in the test's TMPDIR.
  ASSERT_EQ(folder.rfind(tmp.folder.path + "quillrune-", 0), 0u) << folder;
  ASSERT_EQ(folder.back(), '/');
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  // The mask keeps only the permission bits, so other mode bits do not affect the check.
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "the folder is private";

  std::filesystem::create_directories(folder + "sub/deeper");
  std::ofstream(folder + "left.bmp") << "copy";
  std::ofstream(folder + "sub/deeper/x") << "x";
  // Links to a file and to a folder outside the temp folder check that removal does not reach
  // their targets.
  std::filesystem::create_symlink(outside.path + "keep.txt", folder + "link");
  std::filesystem::create_directory_symlink(outside.path, folder + "linkdir");
  removeTempFolder();
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_STREQ(theEngine->tempFolder, "");
  EXPECT_EQ(outside.read("keep.txt"), "kept") << "links are removed, not followed";
}

struct EndingCase {
  const char* name;
  const char* script;
};

class TempFolderAtExit : public ::testing::TestWithParam<EndingCase> {};

TEST_P(TempFolderAtExit, NothingIsLeftBehind) {
  OwnTmpDir tmp;
  GameFolder game;
  game.write("0.txt", GetParam().script);
  // The exit status is not checked: a normal end and a script error must both leave TMPDIR empty.
  game.run();
  EXPECT_TRUE(tmp.empty());
}

INSTANTIATE_TEST_SUITE_P(Endings, TempFolderAtExit,
                         ::testing::Values(EndingCase{"End", "*define\ngame\n*start\nend\n"},
                                           EndingCase{"ScriptError", "*define\ngame\n*start\nnosuchcommand\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TempFolderAtExit, RunnerStoppedByItsTimeLimit) {
  OwnTmpDir tmp;
  GameFolder game;
  game.write("0.txt", "*define\ngame\n*start\ngoto *start\n");
  // --limit 200 stops the endless goto loop; the child inherits this process's TMPDIR through
  // system.
  std::string command = std::string(QR_HEADLESS_BIN) + " --limit 200 '" + game.path + "' 2>/dev/null";
  int status = system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kExitLimitReached);
  EXPECT_TRUE(tmp.empty());
}

}  // namespace
