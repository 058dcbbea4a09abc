// The right-click menu: the window erase, the script's list and each of its
// functions, systemcall, rmode, roff, rlookback, mode_saya, the centred
// layout's geometry and the yes/no question.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "menu_fixture.h"
#include "text/menus.h"
#include "text/text.h"
#include "text/text_window.h"

namespace {

using namespace menu_test;

// --- the centred layout, called directly ------------------------------------

class CentredMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    graphics_test::setUpEngine();
    startTextWindow();
    resetMenusForPass();
    resetTextForGame();
    theEngine->systemMenuActive = 1;
  }
  // Input for the menu, given once it waits (it drops clicks made before).
  void events(const std::string& text) {
    std::string error;
    ASSERT_TRUE(headlessParseEvents("wait\n" + text, error)) << error;
  }
  int select(int count) {
    std::string captions[3] = {toSjis("あああ"), toSjis("い"), toSjis("う")};
    return runSelection(count, 0, 0, captions);
  }
};

// Captions stand around the middle: caption i from y = 240 - (count/2 - i) x 28,
// one menu line high; x from 320 - 26 x 6 / 4 = 281 up to 359 (the longest caption
// has 6 bytes).
TEST_F(CentredMenu, ThreeCaptionsPutTheMiddleOneOnTheCentreLine) {
  struct Case {
    std::string click;
    int chosen;
  } cases[] = {{"click 300 240", 1}, {"click 300 239", 0}, {"click 300 212", 0}, {"click 300 268", 2},
               {"click 281 240", 1}, {"click 358 295", 2}};
  for (const Case& c : cases) {
    SetUp();
    events(c.click + "\n");
    EXPECT_EQ(select(3), c.chosen) << c.click;
  }
}

TEST_F(CentredMenu, TwoCaptionsHaveTheCentreLineBetweenThem) {
  struct Case {
    std::string click;
    int chosen;
  } cases[] = {{"click 300 239", 0}, {"click 300 240", 1}, {"click 300 212", 0}};
  for (const Case& c : cases) {
    SetUp();
    events(c.click + "\n");
    EXPECT_EQ(select(2), c.chosen) << c.click;
  }
}

TEST_F(CentredMenu, OutsideTheCaptionsNothingIsChosenAndARightClickCancels) {
  events("click 280 240\nclick 359 240\nclick 300 211\nclick 300 296\nrclick 300 240\n");
  EXPECT_EQ(select(3), -1);
}

TEST_F(CentredMenu, TheKeysChooseToo) {
  events("key down\nkey down\nkey enter\n");
  EXPECT_EQ(select(3), 1);
}

TEST_F(CentredMenu, TheScreenIsDarkenedByTheMenuColour) {
  fillSlot(theEngine->backgroundImage, 0, 0, 640, 480, 0xC86432);
  theEngine->menuWindowColor = 0x808080;
  events("rclick 1 1\n");
  EXPECT_EQ(select(3), -1);
  // Away from the captions each channel is multiplied: floor(v x 128 / 255).
  EXPECT_EQ(graphics_test::windowPixel(10, 10), (Rgb{200 * 128 / 255, 100 * 128 / 255, 50 * 128 / 255}));
}

// The question: "はい　" from x = 320 - 4 x 26 = 216, "いいえ" from 320 + 2 x 26 = 372,
// each three cells wide, on the line from y = 240 + 28.
TEST_F(CentredMenu, YesNoTakesOnlyMouseClicks) {
  struct Case {
    std::string events;
    int answer;
  } cases[] = {
      {"click 216 268\n", 1},
      {"click 293 295\n", 1},
      {"click 372 268\n", 0},
      {"click 449 280\n", 0},
      {"click 294 280\nclick 215 280\nclick 450 280\nrclick 400 280\n", -1},
      {"move 250 280\nkey enter\nkey space\nkey up\nkey enter\nclick 400 280\n", 0},
  };
  for (const Case& c : cases) {
    SetUp();
    events(c.events);
    EXPECT_EQ(askYesNo(toSjis("よろしいですか？").c_str()), c.answer) << c.events;
  }
}

// --- through scripts -------------------------------------------------------------

// The list of every function, one a line around the middle of the screen:
// entry i (0..5) at y = 240 - (3 - i) x 28 = 156 + 28 i; x from 320 - 26 x 8 / 4.
const std::string kRmenu =
    "rmenu \"ログ\",lookback,\"消す\",windowerase,\"セーブ\",save,\"ロード\",load,\"リセット\",reset,\"スキップ\",skip\n";
std::string clickEntry(int i) { return "click 320 " + std::to_string(156 + 28 * i + 14) + "\n"; }
const std::string kYes = "click 250 280\n";
const std::string kNo = "click 400 280\n";
enum { LOOKBACK, ERASE, SAVE, LOAD, RESET, SKIP };

// A page on the gradient with a sprite (sprite 5) in the text window's area.
std::string pageScript(const std::string& define, const std::string& body) {
  return "*define\n" + define + "game\n*start\nbg \"bg.bmp\",1\nlsp 5,\":c;spr.bmp\",300,300\nlsp 20,\":c;spr.bmp\",400,300\nprint 1\ntextspeed 0\n" +
         body;
}

class RightClickMenu : public ::testing::Test {
 protected:
  MenuFolder folder;
  void SetUp() override { folder.write("spr.bmp", graphics_test::solidBmp(20, 20, Rgb{0, 255, 0})); }
  int run(const std::string& script, const std::string& events, uint32_t limit = 20000) {
    folder.script(script);
    int status = folder.run(events, limit);
    EXPECT_EQ(headless.messageLog, "");
    return status;
  }
  std::string shot(const std::string& name) { return folder.shot(name); }
  std::string picture(const std::string& name) { return folder.picture(name); }
};

TEST_F(RightClickMenu, WithoutAListARightClickErasesTheWindowUntilTheNextClick) {
  ASSERT_EQ(run(pageScript("", "あいう@\nmov %1,1\nend\n"),
                "wait\n" + shot("before.bmp") + "rclick 5 5\nwait\n" + shot("erased.bmp") + "click 5 5\nsleep 5\n" +
                    shot("after.bmp") + "click 5 5\n"),
            0);
  std::string before = picture("before.bmp"), erased = picture("erased.bmp"), after = picture("after.bmp");
  ASSERT_GT(before.size(), 54u);
  EXPECT_TRUE(after == before);
  // Erased: the picture itself, sprites included, with no backdrop and no text.
  Rgb plain = shotPixel(gradientPicture(), 20, 30);
  EXPECT_EQ(shotPixel(erased, 20, 30), plain);
  EXPECT_NE(shotPixel(before, 20, 30), plain);
  EXPECT_EQ(shotPixel(erased, 310, 310), (Rgb{0, 255, 0}));
  EXPECT_EQ(shotPixel(erased, 410, 310), (Rgb{0, 255, 0}));
  EXPECT_EQ(theEngine->numVars[1], 1);
}

TEST_F(RightClickMenu, ModeSayaErasesSpritesZeroToNineWithTheWindow) {
  ASSERT_EQ(run(pageScript("mode_saya\n", "あいう@\nend\n"),
                "wait\nrclick 5 5\nwait\n" + shot("erased.bmp") + "rclick 5 5\nsleep 5\n" + shot("after.bmp") +
                    "click 5 5\n"),
            0);
  std::string erased = picture("erased.bmp");
  EXPECT_EQ(shotPixel(erased, 310, 310), shotPixel(gradientPicture(), 310, 310));
  EXPECT_EQ(shotPixel(erased, 410, 310), (Rgb{0, 255, 0}));
  // Back with the window: sprite 5 is there again, under the backdrop.
  EXPECT_NE(shotPixel(picture("after.bmp"), 310, 310), shotPixel(gradientPicture(), 310, 310));
}

TEST_F(RightClickMenu, WithTheWindowHiddenTheWindowEraseDoesNotOpen) {
  // systemcall rmenu acts as a right click: with the window off there is nothing to erase.
  ASSERT_EQ(run(pageScript("", "あ\ntextoff\nsystemcall rmenu\nmov %1,1\nend\n"), "", 3000), 0);
  EXPECT_EQ(theEngine->numVars[1], 1);
  EXPECT_EQ(headless.waitsSeen, 0u);
}

// The click wait's cursor (one cell, drawn once as the wait starts) is on
// the screen but in no layer: composing the page again would lose it.
const std::string kCursorPage = "setcursor 0,\":c;cur.bmp\",4,4\nあいう\\\nえお@\nmov %1,1\nend\n";
const Rgb kCursor{255, 0, 255};

// Every entry of the list leaves the page exactly as it was.
TEST_F(RightClickMenu, EveryEntryGivesThePageBack) {
  struct Case {
    std::string name, events;
  } cases[] = {
      {"cancelled", "rclick 5 5\n"},
      {"lookback", clickEntry(LOOKBACK) + "wait\nrclick 5 5\n"},
      {"erase", clickEntry(ERASE) + "wait\nclick 5 5\n"},
      {"save cancelled", clickEntry(SAVE) + "wait\nrclick 5 5\n"},
      {"saved into slot 2", clickEntry(SAVE) + "wait\nclick 320 194\nwait\n" + kYes},
      {"load cancelled", clickEntry(LOAD) + "wait\nrclick 5 5\n"},
      {"reset refused", clickEntry(RESET) + "wait\n" + kNo + "wait\nrclick 5 5\n"},
      {"reset cancelled", clickEntry(RESET) + "wait\nrclick 5 5\nwait\nrclick 5 5\n"},
  };
  for (const Case& c : cases) {
    folder.write("cur.bmp", graphics_test::solidBmp(10, 10, kCursor));
    ASSERT_EQ(run(pageScript(kRmenu, kCursorPage),
                  "wait\nclick 5 5\nwait\n" + shot("before.bmp") + "rclick 5 5\nwait\n" + shot("menu.bmp") + c.events +
                      "sleep 5\n" + shot("after.bmp") + "click 5 5\n"),
              0)
        << c.name;
    std::string before = picture("before.bmp"), menu = picture("menu.bmp");
    ASSERT_TRUE(shotHasColour(before, 0, 0, 639, 479, kCursor));
    EXPECT_TRUE(picture("after.bmp") == before) << c.name;
    // The list on the darkened screen, without the page's text.
    Rgb plain = shotPixel(gradientPicture(), 20, 30);
    EXPECT_EQ(shotPixel(menu, 20, 30), (Rgb{(uint8_t)(plain.r * 153 / 255), (uint8_t)(plain.g * 153 / 255),
                                            (uint8_t)(plain.b * 153 / 255)}))
        << c.name;
    EXPECT_EQ(theEngine->numVars[1], 1) << c.name;
  }
}

// The window erase without a list, the text history in place of the menu and
// the wheel give the page back as exactly, its cursor included.
TEST_F(RightClickMenu, TheOtherWaysInGiveThePageBackToo) {
  struct Case {
    std::string name, define, events;
  } cases[] = {
      {"window erase", "", "rclick 5 5\nwait\nclick 5 5\n"},
      {"rlookback", "rlookback\n", "rclick 5 5\nwait\nrclick 5 5\n"},
      {"wheel", "", "wheel 1\nwait\nrclick 5 5\n"},
  };
  folder.write("cur.bmp", graphics_test::solidBmp(10, 10, kCursor));
  for (const Case& c : cases) {
    ASSERT_EQ(run(pageScript(c.define, kCursorPage),
                  "wait\nclick 5 5\nwait\n" + shot("before.bmp") + c.events + "sleep 5\n" + shot("after.bmp") +
                      "click 5 5\n"),
              0)
        << c.name;
    std::string before = picture("before.bmp");
    ASSERT_TRUE(shotHasColour(before, 0, 0, 639, 479, kCursor)) << c.name;
    EXPECT_TRUE(picture("after.bmp") == before) << c.name;
    EXPECT_EQ(theEngine->numVars[1], 1) << c.name;
  }
}

TEST_F(RightClickMenu, SkipEndsTheWaitAndTheWaitsAfterIt) {
  ASSERT_EQ(run(pageScript(kRmenu, "あ@\nい@\nう@\nmov %1,1\nend\n"), "wait\nrclick 5 5\nwait\n" + clickEntry(SKIP)),
            0);
  EXPECT_EQ(theEngine->numVars[1], 1);
  // The click wait and the list; the wait the menu came back to and the two
  // after it end in skip mode without waiting for the player.
  EXPECT_EQ(headless.waitsSeen, 2u);
}

const std::string kCountStarts = "add %200,1\nif %200=2 mov %1,1\nif %200=2 end\n";

TEST_F(RightClickMenu, ResetAsksAndThenStartsTheGameAgain) {
  ASSERT_EQ(run(pageScript(kRmenu, kCountStarts + "mov %2,7\nあ@\nend\n"),
                "wait\nrclick 5 5\nwait\n" + clickEntry(RESET) + "wait\n" + kYes),
            0);
  EXPECT_EQ(theEngine->numVars[1], 1);
  EXPECT_EQ(theEngine->numVars[2], 0);  // local variables start again from 0
  EXPECT_EQ(theEngine->numVars[200], 2);
}

TEST_F(RightClickMenu, ResetRefusedShowsTheListAgain) {
  // The list, the question, the list again; cancelling it goes back to the wait.
  ASSERT_EQ(run(pageScript(kRmenu, "あ@\nmov %1,1\nend\n"),
                "wait\nrclick 5 5\nwait\n" + clickEntry(RESET) + "wait\n" + kNo + "wait\n" + clickEntry(RESET) +
                    "wait\n" + kNo + "wait\nrclick 5 5\nwait\nclick 5 5\n"),
            0);
  EXPECT_EQ(theEngine->numVars[1], 1);
}

TEST_F(RightClickMenu, AMenuThatIsOpenDoesNotOpenAgain) {
  // A right click during the window erase ends it and opens nothing more.
  ASSERT_EQ(run(pageScript(kRmenu, "あ@\nmov %1,1\nend\n"),
                "wait\nrclick 5 5\nwait\n" + clickEntry(ERASE) + "wait\nrclick 5 5\nwait\nclick 5 5\n"),
            0);
  EXPECT_EQ(headless.waitsSeen, 4u);  // the click wait, the list, the erase, the click wait again
  EXPECT_EQ(theEngine->numVars[1], 1);
}

struct RightClickCase {
  std::string name, define, body;
  int status;  // 0: the right click opened the window erase, which the click ended
};
void PrintTo(const RightClickCase& c, std::ostream* os) { *os << c.name; }

class RightClickSwitches : public ::testing::TestWithParam<RightClickCase> {};

TEST_P(RightClickSwitches, DecideWhetherARightClickOpensTheMenu) {
  const RightClickCase& c = GetParam();
  GameOptions options;
  options.events = "wait\nrclick 5 5\nwait\nclick 5 5\nclick 5 5\n";
  options.limitMs = 3000;
  GameResult r = runScript("*define\n" + c.define + "game\n*start\ntextspeed 0\n" + c.body + "あ@\nend\n", options);
  EXPECT_EQ(r.messages, "");
  EXPECT_EQ(r.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    SystemMenu, RightClickSwitches,
    ::testing::Values(RightClickCase{"Default", "", "", 0}, RightClickCase{"Rmode0", "", "rmode 0\n", 3},
                      RightClickCase{"Rmode1Again", "", "rmode 0\nrmode 1\n", 0},
                      RightClickCase{"Roff", "roff\n", "", 3},
                      // The click command keeps the menu shut for its wait.
                      RightClickCase{"ClickCommand", "", "あ\nclick\n", 3}),
    caseName<RightClickCase>);

TEST_F(RightClickMenu, RoffLeavesSystemcallWorking) {
  ASSERT_EQ(run(pageScript("roff\n", "あ\nsystemcall windowerase\nmov %1,1\nend\n"),
                "wait\n" + shot("erased.bmp") + "click 5 5\n"),
            0);
  EXPECT_EQ(shotPixel(picture("erased.bmp"), 20, 30), shotPixel(gradientPicture(), 20, 30));
  EXPECT_EQ(theEngine->numVars[1], 1);
  EXPECT_EQ(theEngine->textWindowShown, 1);
}

TEST_F(RightClickMenu, SystemcallRunsEachFunction) {
  struct Case {
    std::string word, events;
    std::string variables;
  } cases[] = {
      {"rmenu", "wait\n" + clickEntry(SKIP), "%1=1\n%200=1\n"},
      {"lookback", "wait\nrclick 5 5\n", "%1=1\n%200=1\n"},
      {"windowerase", "wait\nclick 5 5\n", "%1=1\n%200=1\n"},
      {"save", "wait\nrclick 5 5\n", "%1=1\n%200=1\n"},  // the slot menu, cancelled
      {"load", "wait\nrclick 5 5\n", "%1=1\n%200=1\n"},
      {"skip", "", "%1=1\n%200=1\n"},
      {"reset", "wait\n" + kNo, "%1=1\n%200=1\n"},
      {"reset", "wait\n" + kYes, "%1=1\n%200=2\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(run(pageScript(kRmenu, kCountStarts + "あいう\\\nえ\nsystemcall " + c.word + "\nmov %1,1\nend\n"),
                  "wait\nclick 5 5\n" + c.events),
              0)
        << c.word;
    EXPECT_EQ(dumpVariables(), c.variables) << c.word;
  }
}

TEST(SystemMenu, SkipFromSystemcallSkipsTheNextWaits) {
  GameOptions options;
  options.limitMs = 3000;
  GameResult r = runScript(kPrelude + "textspeed 0\nsystemcall skip\nあ@\nい@\nmov %1,1\nend\n", options);
  EXPECT_EQ(r.messages, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(theEngine->numVars[1], 1);
}

TEST(SystemMenu, Errors) {
  struct Case {
    std::string define, statement, title, message;
  } cases[] = {
      {"rmenu \"a\",lookback,\"b\",quit\n", "", "エラー", "rmenu命令へのパラメータが間違っています。"},
      {"", "systemcall menu", "エラー", "systemcall命令へのパラメータが間違っています。"},
      {"", "systemcall", "エラー", "systemcall命令へのパラメータが間違っています。"},
      {"rmenu \"a\" lookback\n", "", "構文エラー", "コンマが必要なところにコンマが有りません。"},
      {"", "rmenu \"a\",lookback", "構文エラー", "不正な命令\"rmenu\"です。"},
      {"systemcall skip\n", "", "構文エラー", "不正な命令\"systemcall\"です。"},
  };
  for (const Case& c : cases) {
    GameResult r = runScript("*define\n" + c.define + "game\n*start\n" + c.statement + "\nend\n");
    EXPECT_EQ(r.messages.substr(0, r.messages.find("\n\n")), "== " + c.title + " ==\n" + c.message) << c.statement;
  }
}

TEST(SystemMenu, RmenuKeepsItsEntriesInOrder) {
  GameResult r = runScript("*define\nrmenu \"ログ\",lookback,\"セーブ\",SAVE\ngame\n*start\nend\n");
  ASSERT_EQ(r.messages, "");
  Engine& e = *theEngine;
  EXPECT_EQ(e.rightMenuMode, 1);
  ASSERT_EQ(e.rmenuCount, 2);
  EXPECT_EQ(toUtf8(e.rmenuCaptions[1]), "セーブ");
  EXPECT_EQ(e.rmenuFunctions[0], 0);
  EXPECT_EQ(e.rmenuFunctions[1], 3);
}

}  // namespace
