// Selections in the text window: choosing by pointer and keys, the three
// commands and their results, the captions' cells and colours, skip mode,
// the history and the errors.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "menu_fixture.h"
#include "text/text.h"

namespace {

using namespace menu_test;

std::string history() { return toUtf8(std::string(theEngine->historyText, theEngine->historyLength)); }

// Three captions on rows 0, 1 and 2; the labels leave 1, 2 or 3 in %1.
const std::string kThreeWay = kPrelude +
                              "textspeed 0\n"
                              "select \"いち\",*a,\"に\",*b,\"さん\",*c\n"
                              "end\n*a\nmov %1,1\nend\n*b\nmov %1,2\nend\n*c\nmov %1,3\nend\n";

struct ChoiceCase {
  std::string name;
  std::string events;  // after the selection has opened
  int32_t chosen;      // %1
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class Choosing : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(Choosing, TakesTheCaptionThePlayerMeant) {
  const ChoiceCase& c = GetParam();
  GameOptions options;
  options.events = "wait\n" + c.events;
  GameResult r = runScript(kThreeWay, options);
  ASSERT_EQ(r.messages, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(theEngine->numVars[1], c.chosen);
}

// The captions' mouse areas: x from just past 8 to 8 + 2 x 26 = 60 (the
// widest caption has two cells), y from 16 + 28 x row on.
INSTANTIATE_TEST_SUITE_P(
    Selection, Choosing,
    ::testing::Values(
        ChoiceCase{"ClickFirst", clickCell(0, 0), 1}, ChoiceCase{"ClickSecond", clickCell(1, 1), 2},
        ChoiceCase{"ClickThird", clickCell(0, 2), 3},
        ChoiceCase{"ClickOnTheRightEdgeOfTheWidest", "click 60 30\n", 1},
        ChoiceCase{"ClickOnTheLeftEdgeDoesNothing", "click 8 58\n" + clickCell(0, 0), 1},
        ChoiceCase{"ClickPastTheRightEdgeDoesNothing", "click 61 58\n" + clickCell(0, 2), 3},
        ChoiceCase{"ClickBelowTheCaptionsDoesNothing", clickCell(0, 3) + clickCell(0, 1), 2},
        ChoiceCase{"DownLightsTheFirst", "key down\nkey enter\n", 1},
        ChoiceCase{"DownTwiceLightsTheSecond", "key down\nkey down\nkey enter\n", 2},
        ChoiceCase{"UpLightsTheLast", "key up\nkey enter\n", 3},
        ChoiceCase{"DownStopsAtTheLast", "key down\nkey down\nkey down\nkey down\nkey down\nkey enter\n", 3},
        ChoiceCase{"UpThenUpAndSpace", "key up\nkey up\nkey space\n", 2},
        ChoiceCase{"EnterOverACaption", moveCell(0, 1) + "key enter\n", 2},
        ChoiceCase{"EnterElsewhereDoesNothing", "move 300 300\nkey enter\n" + clickCell(0, 2), 3},
        ChoiceCase{"TheKeysMoveOnFromThePointersCaption", moveCell(0, 0) + "key down\nkey enter\n", 2},
        // A right click opens the window erase; the selection waits on after it.
        ChoiceCase{"RightClickThenChoose", "rclick 300 300\nwait\nclick 300 300\nwait\n" + clickCell(0, 1), 2}),
    caseName<ChoiceCase>);

TEST(Selection, SelgosubCallsAndSelnumStoresTheIndex) {
  GameOptions options;
  options.events = "wait\n" + clickCell(0, 1) + "wait\n" + clickCell(0, 2);
  GameResult r = runScript(kPrelude +
                               "textspeed 0\n"
                               "selgosub \"いち\",*one,\"に\",*two\n"
                               "mov %3,1\n"
                               "selnum %4,\"あ\",\"い\",\"う\"\n"
                               "end\n*one\nmov %1,1\nreturn\n*two\nmov %1,2\nreturn\n",
                           options);
  ASSERT_EQ(r.messages, "");
  EXPECT_EQ(dumpVariables(), "%1=2\n%3=1\n%4=2\n");
}

TEST(Selection, EmptyCaptionsAreLeftOutAndTakeNoIndex) {
  GameOptions options;
  options.events = "wait\n" + clickCell(0, 1) + "wait\n" + clickCell(0, 1);
  // $1 is empty: two captions each time; the second shown is the third item.
  GameResult r = runScript(kPrelude +
                               "textspeed 0\n"
                               "select \"あ\",*a,$1,*b,\n"
                               "       \"う\",*c\n"
                               "end\n*a\nend\n*b\nend\n"
                               "*c\nmov %1,3\nselnum %2,\"あ\",$1,\n  \"う\"\nend\n",
                           options);
  ASSERT_EQ(r.messages, "");
  EXPECT_EQ(dumpVariables(), "%1=3\n%2=1\n");
}

TEST(Selection, ItemsPastTheTableAreNotShown) {
  std::string items;
  for (int i = 0; i < 52; i++) items += std::string(i ? "," : "") + "\"あ\"";
  // 52 captions: only 50 are kept; the last row then is row 49.
  GameOptions options;
  options.events = "wait\nkey up\nkey enter\n";
  GameResult r =
      runScript("*define\ngame\n*start\nsetwindow 0,0,20,60,4,4,0,0,0,0,0,#999999,0,0,639,479\nselnum %1," + items + "\nend\n",
                options);
  ASSERT_EQ(r.messages, "");
  EXPECT_EQ(theEngine->numVars[1], 49);
}

TEST(Selection, ALongCaptionWrapsAndItsWholeAreaChoosesIt) {
  const std::string script = "*define\ngame\n*start\n"
                             "setwindow 8,16,5,16,26,26,0,2,0,1,1,#999999,0,0,639,479\n"
                             "selnum %1,\"あいうえおかきく\",\"け\"\nend\n";
  struct Case {
    std::string click;
    int32_t chosen;
  } cases[] = {{clickCell(1, 1), 0}, {clickCell(4, 1), 0}, {clickCell(0, 2), 1}};
  for (const Case& c : cases) {
    GameOptions options;
    options.events = "wait\n" + c.click;
    GameResult r = runScript(script, options);
    ASSERT_EQ(r.messages, "");
    EXPECT_EQ(r.status, 0) << c.click;
    EXPECT_EQ(theEngine->numVars[1], c.chosen) << c.click;
  }
}

TEST(Selection, SkipModeEndsAtASelection) {
  GameOptions options;
  // Skip mode passes the two click waits without waiting for the player, so
  // the keys after `wait` reach the selection; it ends skip mode, so the
  // click wait after it holds until the run's limit.
  options.events = "menu 40006\nwait\nkey down\nkey down\nkey enter\n";
  options.limitMs = 3000;
  GameResult r = runScript(kPrelude + "textspeed 0\nあ@い@\nselnum %1,\"う\",\"え\"\nお@\nmov %2,1\nend\n", options);
  ASSERT_EQ(r.messages, "");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(theEngine->skipMode, 0);
  EXPECT_EQ(headless.waitsSeen, 2u);
  EXPECT_EQ(dumpVariables(), "%1=1\n");
}

TEST(Selection, TheFinishedSelectionIsAPageMarkWithoutItsCaptions) {
  GameOptions options;
  options.events = "wait\n" + clickCell(0, 1);
  GameResult r = runScript(kPrelude + "textspeed 0\nあいう\nselect \"えお\",*a,\"か\",*a\n*a\nき\nend\n", options);
  ASSERT_EQ(r.messages, "");
  EXPECT_EQ(history(), "あいう\n\\き\n");
  EXPECT_EQ(theEngine->historyPages, 1);
}

TEST(Selection, CaptionsStartBelowTheQuestionAndThePageIsClearedAfter) {
  GameOptions options;
  options.events = "wait\n" + clickCell(0, 0) + clickCell(0, 3);
  GameResult r = runScript(kPrelude + "textspeed 0\nどうする？\nえ\nselnum %1,\"あ\",\"い\"\nend\n", options);
  ASSERT_EQ(r.messages, "");
  // The question takes rows 0 and 1, so row 0 is no caption; "い" stands on row 3.
  EXPECT_EQ(theEngine->numVars[1], 1);
  EXPECT_EQ(theEngine->penColumn, 0);
  EXPECT_EQ(theEngine->penRow, 0);
}

// --- pixels ------------------------------------------------------------------

// Captions are drawn cell by cell exactly like text of their colour.
TEST(SelectionPicture, CaptionsLookLikeTextInTheirColours) {
  MenuFolder folder;
  const std::string define = "*define\nselectcolor #ff2000,#20c0ff\ngame\n*start\nbg \"bg.bmp\",1\ntextspeed 0\n";
  folder.script(define + "select \"はい\",*a,\"いいえ\",*a\n*a\nend\n");
  ASSERT_EQ(folder.run("wait\n" + folder.shot("off.bmp") + moveCell(0, 1) + "sleep 5\n" + folder.shot("lit.bmp") +
                       "move 300 300\nsleep 5\n" + folder.shot("unlit.bmp") + clickCell(0, 0)),
            0);
  ASSERT_EQ(headless.messageLog, "");
  std::string off = folder.picture("off.bmp"), lit = folder.picture("lit.bmp"), unlit = folder.picture("unlit.bmp");

  MenuFolder text;
  text.script(define + "#20c0ffはい\nいいえ\nclick\nend\n");
  ASSERT_EQ(text.run("wait\n" + text.shot("text.bmp") + "click 1 1\n"), 0);
  ASSERT_EQ(headless.messageLog, "");
  std::string typed = text.picture("text.bmp");
  ASSERT_GT(off.size(), 54u);
  ASSERT_EQ(off.size(), typed.size());
  // Each cell starts again from the recomposed picture, which does not
  // hold the shadow the cell before cast into its first column.
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) {
      bool firstColumnOfALaterCell = y >= 16 && y < 16 + 2 * 28 && x > 8 && x < 8 + 3 * 26 && (x - 8) % 26 == 0;
      if (!firstColumnOfALaterCell) {
        ASSERT_EQ(shotPixel(off, x, y), shotPixel(typed, x, y)) << x << "," << y;
      }
    }

  // The pointer's caption in the on colour; the other one untouched.
  EXPECT_TRUE(shotHasColour(lit, 8, 44, 8 + 3 * 26, 44 + 27, Rgb{255, 32, 0}));
  EXPECT_FALSE(shotHasColour(off, 8, 44, 8 + 3 * 26, 44 + 27, Rgb{255, 32, 0}));
  EXPECT_TRUE(sameInside(lit, off, 0, 0, 639, 43));
  EXPECT_TRUE(sameInside(lit, off, 0, 72, 639, 479));
  // Moving off it gives it back its own colour.
  EXPECT_FALSE(shotHasColour(unlit, 8, 44, 8 + 3 * 26, 44 + 27, Rgb{255, 32, 0}));
  EXPECT_TRUE(shotHasColour(unlit, 8, 44, 8 + 3 * 26, 44 + 27, Rgb{32, 192, 255}));
}

TEST(SelectionPicture, DefaultColoursAreWhiteAndGrey) {
  MenuFolder folder;
  folder.script(kPrelude + "textspeed 0\nsetwindow 8,16,23,16,26,26,0,2,0,0,0,#000000,0,0,639,479\n"
                           "select \"■\",*a,\"■\",*a\n*a\nend\n");
  ASSERT_EQ(folder.run("wait\n" + moveCell(0, 0) + "sleep 5\n" + folder.shot("s.bmp") + clickCell(0, 0)), 0);
  std::string s = folder.picture("s.bmp");
  // A full block covers the middle of its cell completely.
  EXPECT_EQ(shotPixel(s, cellX(0), cellY(0)), (Rgb{255, 255, 255}));
  EXPECT_EQ(shotPixel(s, cellX(0), cellY(1)), (Rgb{0xAA, 0xAA, 0xAA}));
}

// --- errors --------------------------------------------------------------------

TEST(Selection, Errors) {
  struct Case {
    std::string define, statement, title, message;
  } cases[] = {
      {"", "selnum $1,\"あ\"", "構文エラー", "selnumの第一引数は数値変数です。"},
      {"selectcolor ffffff,#000000\n", "", "エラー", "selectcolorのパラメータが違います。"},
      {"selectcolor #ffffff,000000\n", "", "エラー", "selectcolorのパラメータが違います。"},
      {"menuselectcolor #ffffff,#000000,red\n", "", "エラー", "menuselectcolorのパラメータが違います。"},
      {"", "selectcolor #ffffff,#000000", "構文エラー", "不正な命令\"selectcolor\"です。"},
      {"select \"あ\",*a\n", "", "構文エラー", "不正な命令\"select\"です。"},
      {"selectvoice \"a\",\"b\"\n", "", "構文エラー", "コンマが必要なところにコンマが有りません。"},
  };
  for (const Case& c : cases) {
    GameResult r = runScript("*define\n" + c.define + "game\n*start\n" + c.statement + "\nend\n");
    EXPECT_EQ(r.messages.substr(0, r.messages.find("\n\n")), "== " + c.title + " ==\n" + c.message) << c.statement;
  }
}

TEST(Selection, SelgosubPastTheStackReportsIt) {
  GameOptions options;
  options.events = "wait\n" + clickCell(0, 0);
  ErrorOutcome o = runMarked(kPrelude +
                                 "*deep\nadd %0,1\nif %0<1001 gosub *deep\n"
                                 "selgosub \"あ\",*deep‸\nend\n",
                             "スタックエラー", "gosub文のせいでスタックが溢れました。", options);
  EXPECT_EQ(o.actual, o.expected);
}

// --- the runner ----------------------------------------------------------------

TEST(Selection, TheRunnerDumpsTheChoice) {
  TempFolder game;
  game.writeSjis("0.txt", kPrelude + "textspeed 0\nselnum %7,\"あ\",\"い\"\nend\n");
  game.write("events.txt", "wait\nkey up\nkey enter\n");
  ProgramResult p = runRunner("--events events.txt --dump-vars vars.txt", game.path());
  EXPECT_EQ(p.status, 0) << p.errorOutput;
  EXPECT_EQ(game.read("vars.txt"), "%7=1\n");
}

}  // namespace
