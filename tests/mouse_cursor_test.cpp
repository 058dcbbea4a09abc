// `mousecursor`: files from the folder or out of archives, its errors, and
// where the window shows the cursor rather than the arrow.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/headless/headless.h"
#include "shell/process_resources.h"
#include "shell_fixture.h"

namespace {

std::string game(const std::string& statements, const std::string& define = "") {
  return "*define\n" + define + "game\n*start\n" + statements + "end\n";
}

struct CommandCase {
  const char* name;
  const char* statements;
  const char* error;      // "" when the run ends normally
  int cursorsLoaded;
  bool cursorKept;        // `mouseCursor` is set at the end
  const char* define = "";  // lines of the define block
};

class MouseCursorCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(MouseCursorCommand, LoadsOrReports) {
  GameFolder folder;
  folder.write("hand.cur", std::string("\0\0\2\0\1\0", 6));
  folder.write("0.txt", game(GetParam().statements, GetParam().define));
  const std::string error = GetParam().error;
  ASSERT_EQ(folder.run(), error.empty() ? EXIT_GAME_ENDED : EXIT_SCRIPT_ERROR);
  if (error.empty()) {
    EXPECT_EQ(headless.messageLog, "");
  } else {
    EXPECT_EQ(headless.messageLog.rfind("== エラー ==\n", 0), 0u) << headless.messageLog;
    EXPECT_NE(headless.messageLog.find(error), std::string::npos) << headless.messageLog;
  }
  EXPECT_EQ((int)headless.cursors.size(), GetParam().cursorsLoaded);
  EXPECT_EQ(theEngine->mouseCursor != 0, GetParam().cursorKept);
  // The pointer rests at (0, 0), on the edge: the arrow.
  EXPECT_EQ(headless.currentCursor, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, MouseCursorCommand,
    ::testing::Values(
        CommandCase{"FileOfTheFolder", "mousecursor \"hand.cur\"\n", "", 1, true},
        CommandCase{"NameInAVariable", "mov $1,\"HAND.CUR\"\nmousecursor $1\n", "", 1, true},
        CommandCase{"OffAfterAFile", "mousecursor \"hand.cur\"\nmousecursor off\n", "", 1, false},
        CommandCase{"MissingFile", "mousecursor \"gone.cur\"\n", "カーソルファイルが見つかりません。", 0, false},
        CommandCase{"WordOtherThanOff", "mousecursor over\n", "mousecursorのパラメータは、offかファイル名です。", 0,
                    false},
        CommandCase{"ARestartGoesBackToTheArrow",
                    "inc %200\nif %200 == 1 mousecursor \"hand.cur\"\nif %200 == 1 definereset\n", "", 1, false,
                    "globalon\n"},
        CommandCase{"OffWithMore", "mousecursor offs\n", "mousecursorのパラメータは、offかファイル名です。", 0,
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MouseCursorArchive, CopyOutOfTheArchiveIsDeletedAfterLoading) {
  GameFolder folder;
  folder.write("pack/busy.cur", std::string("\0\0\2\0\1\0", 6));
  ASSERT_EQ(folder.shell("cd pack && zip -q ../data.zip busy.cur"), 0);
  std::filesystem::remove_all(folder.path + "pack");
  folder.write("0.txt", "*define\narc \"data.zip|axzip.spi\"\ngame\n*start\nmousecursor \"busy.cur\"\nend\n");
  ASSERT_EQ(folder.run(), 0);
  EXPECT_EQ(headless.messageLog, "");
  ASSERT_EQ(headless.cursors.size(), 1u);
  EXPECT_EQ(std::filesystem::path(headless.cursors[0]).filename(), "busy.cur");
  EXPECT_NE(headless.cursors[0].rfind(folder.path, 0), 0u);  // the copy, not a file of the game
  EXPECT_FALSE(std::filesystem::exists(headless.cursors[0]));
}

// The cursor shows only strictly inside the client area; the rows and
// columns on its edges and everything outside keep the arrow.
TEST(MouseCursorWindow, ShownOnlyStrictlyInsideTheClientArea) {
  headlessReset();
  discardEngine();
  theEngine = new Engine();
  theEngine->instanceMutex = -1;
  theEngine->screenWidth = 640;
  theEngine->screenHeight = 480;
  theEngine->mouseCursor = 7;
  struct {
    int x, y;
    bool shown;
  } cases[] = {{1, 1, true},     {639, 479, true}, {320, 240, true}, {0, 100, false}, {100, 0, false},
               {640, 100, false}, {100, 480, false}, {100, -5, false}, {-1, -1, false}};
  for (const auto& c : cases) {
    headless.pointerX = c.x;
    headless.pointerY = c.y;
    windowProc(PlatformMessage{MSG_MOUSEMOVE, 0, c.x, c.y});
    EXPECT_EQ(headless.currentCursor, c.shown ? 7 : 0) << c.x << "," << c.y;
  }
  // The timer leaves the cursor alone, wherever the pointer is.
  headless.pointerX = headless.pointerY = 50;
  windowProc(PlatformMessage{MSG_TIMER, 1, 0, 0});
  EXPECT_EQ(headless.currentCursor, 0);
  windowProc(PlatformMessage{MSG_MOUSEWHEEL, 0, 0, 0});
  EXPECT_EQ(headless.currentCursor, 7);
  // Without a cursor of the script the window never sets one.
  theEngine->mouseCursor = 0;
  headless.currentCursor = 3;
  windowProc(PlatformMessage{MSG_MOUSEMOVE, 0, 50, 50});
  EXPECT_EQ(headless.currentCursor, 3);
}

}  // namespace
