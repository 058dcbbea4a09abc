// The menu bar: its entries, check marks and what each command changes.
#include <gtest/gtest.h>

#include <cstring>

#include "shell/process_resources.h"
#include "platform/headless/headless.h"
#include "script/engine_text.h"
#include "shell/menu.h"
#include "shell/shell.h"
#include "shell_fixture.h"

namespace {

struct MenuFixture : ::testing::Test {
  void SetUp() override {
    // Each test starts from a reset headless platform and a new engine, so checks and settings of
    // an earlier test do not carry over.
    headlessReset();
    headless.echoMessages = false;
    discardEngine();  // lets go of what an earlier run held (its instance lock)
    theEngine = new Engine();
    theEngine->screenWidth = 640;
    theEngine->screenHeight = 480;
    snprintf(theEngine->defaultFontFace, sizeof theEngine->defaultFontFace, "%s", engineText("ＭＳ ゴシック"));
    // The bar is built last, on the engine set up above.
    loadMenuBar();
  }
  Engine& e() { return *theEngine; }
  // Titles are kept in Shift JIS and converted to UTF-8 to compare with the literals of the tests.
  std::string entryTitle(int i) { return platformSjisToUtf8(e().menuEntries[i].title); }
};

TEST_F(MenuFixture, BarHoldsTheEntriesInOrderWithTheirStartingChecks) {
  const char* titles[] = {"画面", "フォント", "表示形式", "文字速度", "ＷＡＶＥ", "選択肢まで進む", "オートモード",
                          "バージョン情報", "ＣＤーDA", "終了"};
  // Ten entries, each compared with its title by position.
  ASSERT_EQ(e().menuEntryCount, 10);
  for (int i = 0; i < 10; i++) EXPECT_EQ(entryTitle(i), titles[i]) << i;
  for (uint32_t id : {MENU_WINDOW, MENU_DISPLAY_DEFAULT, MENU_SPEED_NORMAL, MENU_WAVE_ON, MENU_CD_ON})
    EXPECT_TRUE(menuItemChecked(id)) << id;
  for (uint32_t id : {MENU_FULL_SCREEN, MENU_FONT_DEFAULT, MENU_PAGE_MODE, MENU_SPEED_SLOW, MENU_SPEED_FAST,
                      MENU_WAVE_OFF, MENU_CD_OFF})
    EXPECT_FALSE(menuItemChecked(id)) << id;
}

TEST_F(MenuFixture, RadioGroupsMoveTheirCheckAndSetTheirSetting) {
  struct Case {
    uint32_t command;
    // A pointer to an int member of Engine, so one loop checks different settings.
    int Engine::*field;
    int value;
    // The item of the same group that must lose its check; it is the one checked before this
    // command.
    uint32_t unchecked;
  } cases[] = {
      {MENU_SPEED_SLOW, &Engine::speedIndex, 0, MENU_SPEED_NORMAL},
      {MENU_SPEED_FAST, &Engine::speedIndex, 2, MENU_SPEED_SLOW},
      {MENU_SPEED_NORMAL, &Engine::speedIndex, 1, MENU_SPEED_FAST},
      {MENU_PAGE_MODE, &Engine::pageMode, 1, MENU_DISPLAY_DEFAULT},
      {MENU_DISPLAY_DEFAULT, &Engine::pageMode, 0, MENU_PAGE_MODE},
      {MENU_WAVE_OFF, &Engine::waveEnabled, 0, MENU_WAVE_ON},
      {MENU_WAVE_ON, &Engine::waveEnabled, 1, MENU_WAVE_OFF},
      {MENU_CD_OFF, &Engine::cdEnabled, 0, MENU_CD_ON},
      {MENU_CD_ON, &Engine::cdEnabled, 1, MENU_CD_OFF},
      {MENU_FULL_SCREEN, &Engine::fullScreen, 1, MENU_WINDOW},
      {MENU_WINDOW, &Engine::fullScreen, 0, MENU_FULL_SCREEN},
  };
  // The cases run in order and depend on it: MENU_SPEED_FAST unchecks MENU_SPEED_SLOW because the
  // row before checked it.
  for (const Case& c : cases) {
    menuCommand(c.command);
    EXPECT_EQ(e().*c.field, c.value) << c.command;
    EXPECT_TRUE(menuItemChecked(c.command)) << c.command;
    EXPECT_FALSE(menuItemChecked(c.unchecked)) << c.command;
  }
}

TEST_F(MenuFixture, PageModeIsRefusedWhileAutoclickRuns) {
  // With autoclick running, page mode is refused and the default display keeps its check.
  e().autoClick = 1;
  menuCommand(MENU_PAGE_MODE);
  EXPECT_EQ(e().pageMode, 0);
  EXPECT_TRUE(menuItemChecked(MENU_DISPLAY_DEFAULT));
}

TEST_F(MenuFixture, FullScreenShowsTheBarOnlyNearTheTop) {
  menuCommand(MENU_FULL_SCREEN);
  EXPECT_TRUE(headless.fullScreen);
  EXPECT_EQ(e().menuHidden, 1);
  // The top 20 rows, or the rows the entries wrap onto.
  deleteMenuEntry(5);
  deleteMenuEntry(5);
  ASSERT_EQ(menuBarHeight(), 20);
  // y 19 is inside the 20 rows and shows the bar; y 20 is just below and hides it again.
  windowProc(PlatformMessage{MSG_MOUSEMOVE, 0, 100, 19});
  EXPECT_EQ(e().menuHidden, 0);
  windowProc(PlatformMessage{MSG_MOUSEMOVE, 0, 100, 20});
  EXPECT_EQ(e().menuHidden, 1);
  loadMenuBar();
  // A 70-character title makes the entries wrap, so the shown region grows with the bar.
  snprintf(e().menuEntries[0].title, sizeof e().menuEntries[0].title, "%s", std::string(70, 'W').c_str());
  int height = menuBarHeight();
  ASSERT_GT(height, 20);
  windowProc(PlatformMessage{MSG_MOUSEMOVE, 0, 100, height - 1});
  EXPECT_EQ(e().menuHidden, 0);
  windowProc(PlatformMessage{MSG_MOUSEMOVE, 0, 100, height});
  EXPECT_EQ(e().menuHidden, 1);
  // Back in a window, the bar is shown for good.
  menuCommand(MENU_WINDOW);
  EXPECT_FALSE(headless.fullScreen);
  EXPECT_EQ(e().menuHidden, 0);
}

// A bar wider than the window wraps onto more rows; every entry stays in reach.
TEST_F(MenuFixture, EveryEntryOfAWideBarIsInReach) {
  // A 60-character title wraps the bar onto at least two rows of 20.
  snprintf(e().menuEntries[1].title, sizeof e().menuEntries[1].title, "%s", std::string(60, 'W').c_str());
  int height = menuBarHeight();
  ASSERT_GE(height, 40);
  for (int i = 0; i < e().menuEntryCount; i++) {
    bool found = false;
    // The bar lies above the client area, at negative y; one point per 20-row row and every 4
    // pixels across is tried.
    for (int y = -height + 10; y < 0 && !found; y += 20)
      for (int x = 0; x < e().screenWidth && !found; x += 4) found = menuBarEntryAt(x, y) == i;
    EXPECT_TRUE(found) << i;
  }
  // Just above the bar and at y 0 no entry is found.
  EXPECT_EQ(menuBarEntryAt(10, -height - 1), -1);
  EXPECT_EQ(menuBarEntryAt(10, 0), -1);
}

TEST_F(MenuFixture, FontItemsAreInsertedBeforeDefaultAndReplacedOnTheNextPass) {
  static const char names[3][kFontNameSize] = {"FaceA", "FaceB", "FaceC"};
  const int ids[3] = {0, 1, 2};
  insertFontItems(names, ids, 2);
  // The second pass replaces the two items of the first rather than adding to them: three fonts
  // plus the default make 4.
  insertFontItems(names, ids, 3);
  const MenuEntry& fonts = e().menuEntries[1];
  ASSERT_EQ(fonts.itemCount, 4);
  for (int i = 0; i < 3; i++) EXPECT_STREQ(e().menuItems[fonts.firstItem + i].text, names[i]);
  EXPECT_EQ(e().menuItems[fonts.firstItem + 3].id, MENU_FONT_DEFAULT);
  // The entries after the font pop-up still find their own items.
  EXPECT_TRUE(menuItemChecked(MENU_DISPLAY_DEFAULT));

  // menuCommand(1) is expected to take the face named in fontNames[1].
  snprintf(e().fontNames[1], kFontNameSize, "FaceB");
  // The default is checked first, so the test can see that choosing a font removes its check.
  setMenuItemChecked(MENU_FONT_DEFAULT, true);
  menuCommand(1);
  EXPECT_STREQ(e().menuFontFace, "FaceB");
  EXPECT_TRUE(menuItemChecked(1));
  EXPECT_FALSE(menuItemChecked(MENU_FONT_DEFAULT));
  // Choosing the default goes back to the engine's default face and unchecks the font.
  menuCommand(MENU_FONT_DEFAULT);
  EXPECT_STREQ(e().menuFontFace, e().defaultFontFace);
  EXPECT_FALSE(menuItemChecked(1));
}

TEST_F(MenuFixture, KillmenuPositionsCountAfterEarlierDeletions) {
  // Positions count after earlier deletions: deleting 0 twice removes the first two entries.
  deleteMenuEntry(0);
  EXPECT_EQ(entryTitle(0), "フォント");
  deleteMenuEntry(0);
  EXPECT_EQ(entryTitle(0), "表示形式");
  EXPECT_EQ(e().menuEntryCount, 8);
  EXPECT_TRUE(menuItemChecked(MENU_SPEED_NORMAL));
  deleteMenuEntry(99);  // past the end: nothing happens
  EXPECT_EQ(e().menuEntryCount, 8);
}

TEST(MenuRestart, KillmenuDeletesTheSameEntriesAtEveryPass) {
  GameFolder folder;
  // globalon keeps %200 across definereset, so the script runs three passes and each runs the
  // define block with killmenu 0 again.
  folder.write("0.txt", "*define\nkillmenu 0\nglobalon\ngame\n*start\ninc %200\nif %200 == 1 menu_click_page\n"
                        "if %200 < 3 definereset\nend\n");
  ASSERT_EQ(folder.run(), 0);
  EXPECT_EQ(headless.messageLog, "");
  // %200 at 3 shows all three passes ran.
  EXPECT_EQ(theEngine->numVars[200], 3);
  // 画面 by killmenu 0 and オートモード without mode_ext, as in the first pass.
  ASSERT_EQ(theEngine->menuEntryCount, 8);
  EXPECT_EQ(platformSjisToUtf8(theEngine->menuEntries[0].title), "フォント");
  EXPECT_TRUE(menuItemChecked(MENU_PAGE_MODE));  // the choice of the first pass stays
  EXPECT_FALSE(menuItemChecked(MENU_DISPLAY_DEFAULT));
}

TEST_F(MenuFixture, ModesAndBoxes) {
  menuCommand(MENU_SKIP);
  // Skip mode and auto mode each set their flag.
  EXPECT_EQ(e().skipMode, 1);
  menuCommand(MENU_AUTO_MODE);
  EXPECT_EQ(e().autoMode, 1);
  // A release while a mode runs only ends the mode.
  windowProc(PlatformMessage{MSG_LBUTTONUP, 0, 5, 5});
  EXPECT_EQ(e().skipMode + e().autoMode + e().leftClicked, 0);
  snprintf(e().versionText, sizeof e().versionText, "V");
  snprintf(e().creditText, sizeof e().creditText, "C");
  // The version box shows the version and credit texts under its title.
  menuCommand(MENU_VERSION);
  EXPECT_EQ(headless.messageLog, "== バージョン情報 ==\nV\nC\n");
  menuCommand(MENU_EXIT);
  PlatformMessage posted;
  // The exit command posts a close message rather than ending at once.
  ASSERT_TRUE(platformPeekMessage(&posted, 0, 0, true));
  EXPECT_EQ(posted.id, MSG_CLOSE);
}

}  // namespace
