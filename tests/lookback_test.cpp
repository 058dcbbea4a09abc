// The text history display: which page shows, the arrows at the window's
// right edge, turning pages by pointer, keys and wheel, leaving it with the
// page restored exactly, and its commands.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "menu_fixture.h"
#include "text/text.h"

namespace {

using namespace menu_test;

// The arrows: 10 x 10, at the right edge of the default window (which ends
// at x = 640): up at (630, 0), down at (630, 470).
const Rgb kUpLit{255, 0, 0}, kUpUnlit{128, 0, 0}, kDownLit{0, 0, 255}, kDownUnlit{0, 0, 128};

// Three finished pages あ, い, う; the game then waits on the page え.
const std::string kThreePages = "あ\\\nい\\\nう\\\nえ@\nmov %1,1\nend\n";
// Three clicks take the game from page あ to the wait on え, leaving あ, い and う in the history;
// every click is at (5, 5).
const std::string kToTheLastWait = "wait\nclick 5 5\nwait\nclick 5 5\nwait\nclick 5 5\nwait\n";

// Each test gets a fresh MenuFolder holding the four arrow bitmaps: uoncur and uoffcur are the up
// arrow lit and unlit, doncur and doffcur the down arrow, each in its own colour so one pixel
// tells which is drawn.
class Lookback : public ::testing::Test {
 protected:
  MenuFolder folder;
  void SetUp() override {
    folder.write("uoncur.bmp", arrow(10, kUpLit));
    folder.write("uoffcur.bmp", arrow(10, kUpUnlit));
    folder.write("doncur.bmp", arrow(10, kDownLit));
    folder.write("doffcur.bmp", arrow(10, kDownUnlit));
  }
  // A square of the colour whose top-left pixel, black, is the transparent one.
  static std::string arrow(int size, Rgb c) {
    return graphics_test::bmp24(size, size, [c](int x, int y) { return x == 0 && y == 0 ? Rgb{0, 0, 0} : c; });
  }
  // Wraps the define lines and the body in a script whose game block first draws bg.bmp and sets
  // textspeed 0 so text appears at once; the run must log no message. Returns the exit status.
  int run(const std::string& define, const std::string& body, const std::string& events, uint32_t limit = 20000) {
    folder.script("*define\n" + define + "game\n*start\nbg \"bg.bmp\",1\ntextspeed 0\n" + body);
    int status = folder.run(events, limit);
    EXPECT_EQ(headless.messageLog, "");
    return status;
  }
  // shot gives the event that captures the screen under a name, for splicing into the events;
  // picture reads that capture back after the run.
  std::string shot(const std::string& name) { return folder.shot(name); }
  std::string picture(const std::string& name) { return folder.picture(name); }

  // What a page of the history looks like: its text typed on a fresh page
  // in the lookback colour, without the arrows.
  std::string typedPage(const std::string& define, const std::string& text) {
    // A separate folder leaves the captures of the game under test untouched. The page is captured
    // at the first wait, and the click lets the script reach end, so the status must be 0.
    MenuFolder reference;
    reference.script("*define\n" + define + "game\n*start\nbg \"bg.bmp\",1\ntextspeed 0\n" + text + "\nclick\nend\n");
    EXPECT_EQ(reference.run("wait\n" + reference.shot("page.bmp") + "click 5 5\n"), 0);
    return reference.picture("page.bmp");
  }
};

// Compares everything left of x = 630, then the strip x 630 to 639 between y 10 and 469, leaving
// out only the two 10 x 10 arrow squares.
bool sameOutsideTheArrows(const std::string& a, const std::string& b) {
  return sameInside(a, b, 0, 0, 629, 479) && sameInside(a, b, 630, 10, 639, 469);
}

// The history opens on う, the last finished page, not on the waiting え. A second right click
// restores the screen byte for byte, the click then lets the script set %1, and the history keeps
// its three pages.
TEST_F(Lookback, OpensOnTheLastFinishedPageAndGivesThePageBackExactly) {
  ASSERT_EQ(run("rlookback\n", kThreePages,
                kToTheLastWait + shot("before.bmp") + "rclick 5 5\nwait\n" + shot("view.bmp") + "rclick 5 5\nsleep 5\n" +
                    shot("after.bmp") + "click 5 5\n"),
            0);
  EXPECT_EQ(theEngine->numVars[1], 1);
  EXPECT_EQ(theEngine->historyPages, 3);  // the history is as it was
  std::string before = picture("before.bmp"), view = picture("view.bmp");
  // More than a 54-byte BMP header, so the capture holds pixels and the comparisons below mean
  // something.
  ASSERT_GT(before.size(), 54u);
  EXPECT_TRUE(picture("after.bmp") == before);
  EXPECT_TRUE(sameOutsideTheArrows(view, typedPage("", "#ffff40う")));
  // Older pages above: the up arrow, unlit; nothing newer: no down arrow.
  EXPECT_EQ(shotPixel(view, 635, 5), kUpUnlit);
  // The bottom right pixel is unchanged from before opening, so no down arrow is drawn.
  EXPECT_EQ(shotPixel(view, 635, 475), shotPixel(before, 635, 475));
}

TEST_F(Lookback, ThePointersThirdOfTheWindowLightsAnArrowAndAClickTurnsThatWay) {
  ASSERT_EQ(run("rlookback\n", kThreePages,
                kToTheLastWait + "rclick 5 5\nwait\n" +
                    // Top third (y < 160): up lit. The middle third turns nothing.
                    "move 300 159\nsleep 5\n" + shot("lit.bmp") + "click 300 200\nsleep 5\n" + shot("middle.bmp") +
                    "click 300 100\nsleep 5\n" + shot("second.bmp") +
                    // Bottom third (y > 320) lights the down arrow; y = 320 does not.
                    "move 300 320\nsleep 5\n" + shot("edge.bmp") + "move 300 321\nsleep 5\n" + shot("down.bmp") +
                    "click 300 400\nsleep 5\n" + shot("third.bmp") + "rclick 5 5\nclick 5 5\n"),
            0);
  // The click at y = 100 turns from う up to い; with pages on both sides both arrows show, the up
  // arrow lit because the pointer is still in the top third.
  std::string lit = picture("lit.bmp"), second = picture("second.bmp");
  EXPECT_EQ(shotPixel(lit, 635, 5), kUpLit);
  // The click's pointer in the middle third puts the light out and turns nothing.
  EXPECT_TRUE(sameOutsideTheArrows(picture("middle.bmp"), lit));
  EXPECT_EQ(shotPixel(picture("middle.bmp"), 635, 5), kUpUnlit);
  EXPECT_TRUE(sameOutsideTheArrows(second, typedPage("", "#ffff40い")));
  EXPECT_EQ(shotPixel(second, 635, 5), kUpLit);
  EXPECT_EQ(shotPixel(second, 635, 475), kDownUnlit);
  EXPECT_EQ(shotPixel(picture("edge.bmp"), 635, 5), kUpUnlit);
  EXPECT_EQ(shotPixel(picture("edge.bmp"), 635, 475), kDownUnlit);
  EXPECT_EQ(shotPixel(picture("down.bmp"), 635, 475), kDownLit);
  EXPECT_TRUE(sameOutsideTheArrows(picture("third.bmp"), typedPage("", "#ffff40う")));
}

// Each case starts a new game and opens the history on う. Turning stops at the oldest and newest
// pages instead of wrapping, and each wheel notch up turns one page older.
TEST_F(Lookback, KeysAndTheWheelTurnPages) {
  struct Case {
    std::string name, events, page;
  } cases[] = {
      {"up", "key up\n", "い"},
      {"up twice", "key up\nkey up\n", "あ"},
      {"up past the oldest", "key up\nkey up\nkey up\n", "あ"},
      {"up and down", "key up\nkey up\nkey down\n", "い"},
      {"down past the newest", "key down\n", "う"},
      {"wheel up", "wheel 1\n", "い"},
      {"wheel up two notches", "wheel 2\n", "あ"},
      {"wheel up and down", "wheel 2\nwheel -1\n", "い"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(run("rlookback\n", kThreePages,
                  kToTheLastWait + "rclick 5 5\nwait\n" + c.events + "sleep 5\n" + shot("view.bmp") +
                      "rclick 5 5\nclick 5 5\n"),
              0)
        << c.name;
    EXPECT_TRUE(sameOutsideTheArrows(picture("view.bmp"), typedPage("", "#ffff40" + c.page))) << c.name;
  }
}

TEST_F(Lookback, TheWheelOpensItDuringAClickWait) {
  // Without rlookback too; wheel down there does nothing.
  ASSERT_EQ(run("", kThreePages,
                kToTheLastWait + shot("before.bmp") + "wheel -1\nsleep 5\n" + shot("down.bmp") +
                    "wheel 1\nwait\n" + shot("view.bmp") + "rclick 5 5\nsleep 5\n" + shot("after.bmp") +
                    "click 5 5\n"),
            0);
  std::string before = picture("before.bmp");
  // Wheel down at a click wait leaves the screen exactly as it was.
  EXPECT_TRUE(picture("down.bmp") == before);
  EXPECT_TRUE(sameOutsideTheArrows(picture("view.bmp"), typedPage("", "#ffff40う")));
  EXPECT_TRUE(picture("after.bmp") == before);
}

TEST_F(Lookback, TheWheelIsShutWhereRightClicksAre) {
  // Right clicks are shut two ways, by roff in the define block and by rmode 0 at the start of the
  // game block; either way the wheel changes nothing.
  for (const std::string& define : {std::string("roff\n"), std::string("")}) {
    std::string body = define.empty() ? "rmode 0\n" + kThreePages : kThreePages;
    ASSERT_EQ(run(define, body, kToTheLastWait + shot("before.bmp") + "wheel 1\nsleep 5\n" + shot("after.bmp") + "click 5 5\n"),
              0)
        << define;
    EXPECT_TRUE(picture("after.bmp") == picture("before.bmp")) << define;
  }
}

// いう is still on screen while selnum waits, so the history holds only あ; after closing it the
// choice still works and sets %1 to 1.
TEST_F(Lookback, TheWheelOpensItDuringASelectionToo) {
  ASSERT_EQ(run("", "あ\\\nいう\nselnum %1,\"え\",\"お\"\nend\n",
                "wait\nclick 5 5\nwait\nwheel 1\nwait\n" + shot("view.bmp") + "rclick 5 5\nwait\n" + clickCell(0, 2)),
            0);
  EXPECT_EQ(theEngine->numVars[1], 1);
  EXPECT_TRUE(sameOutsideTheArrows(picture("view.bmp"), typedPage("", "#ffff40あ")));
}

// The view equals the reference page exactly, corners included, so neither arrow is drawn.
TEST_F(Lookback, OnePageShowsNoArrows) {
  ASSERT_EQ(run("rlookback\n", "あいう\\\nえ@\nend\n",
                "wait\nclick 5 5\nwait\n" + shot("before.bmp") + "rclick 5 5\nwait\n" + shot("view.bmp") +
                    "rclick 5 5\nclick 5 5\n"),
            0);
  std::string view = picture("view.bmp");
  EXPECT_TRUE(view == typedPage("", "#ffff40あいう"));
}

// lookbackcolor replaces the yellow, and the line break inside the page is kept.
TEST_F(Lookback, LinesOfAPageAndItsColour) {
  ASSERT_EQ(run("rlookback\nlookbackcolor #20c0ff\n", "あい\nう\\\nえ@\nend\n",
                "wait\nclick 5 5\nwait\nrclick 5 5\nwait\n" + shot("view.bmp") + "rclick 5 5\nclick 5 5\n"),
            0);
  EXPECT_TRUE(picture("view.bmp") == typedPage("", "#20c0ffあい\nう"));
}

TEST_F(Lookback, AnEmptyHistoryDoesNotOpen) {
  // lookbackflush empties it; a right click then leaves the wait as it was.
  ASSERT_EQ(run("rlookback\n", "あ\\\nlookbackflush\nえ@\nmov %1,1\nend\n",
                "wait\nclick 5 5\nwait\n" + shot("before.bmp") + "rclick 5 5\nsleep 5\n" + shot("after.bmp") +
                    "click 5 5\n"),
            0);
  EXPECT_TRUE(picture("after.bmp") == picture("before.bmp"));
  EXPECT_EQ(theEngine->historyPages, 0);
  EXPECT_EQ(theEngine->numVars[1], 1);
}

TEST_F(Lookback, LookbackbuttonNamesTheArrows) {
  folder.write("a.bmp", arrow(6, Rgb{1, 2, 3}));
  folder.write("b.bmp", arrow(6, Rgb{4, 5, 6}));
  ASSERT_EQ(run("rlookback\nlookbackbutton \"a.bmp\",\"b.bmp\",\"a.bmp\",\"b.bmp\"\n", kThreePages,
                kToTheLastWait + "rclick 5 5\nwait\nkey up\nsleep 5\n" + shot("view.bmp") + "rclick 5 5\nclick 5 5\n"),
            0);
  std::string view = picture("view.bmp");
  // 6 x 6 now: up at (634, 0), down at (634, 474), both unlit.
  EXPECT_EQ(shotPixel(view, 636, 2), (Rgb{4, 5, 6}));
  EXPECT_EQ(shotPixel(view, 636, 476), (Rgb{4, 5, 6}));
}

// The history opens from the right-click menu entry ログ. The reference uses the same windoweffect
// so it matches the view, and sleep 700 lets the effect on leaving finish before the last capture.
TEST_F(Lookback, FromTheListWithTheWindowEffect) {
  ASSERT_EQ(run("rmenu \"ログ\",lookback\nwindoweffect 10,300\n", kThreePages,
                kToTheLastWait + shot("before.bmp") + "rclick 5 5\nwait\nclick 320 254\nwait\n" + shot("view.bmp") +
                    "rclick 5 5\nsleep 700\n" + shot("after.bmp") + "click 5 5\n"),
            0);
  EXPECT_TRUE(picture("after.bmp") == picture("before.bmp"));
  EXPECT_TRUE(sameOutsideTheArrows(picture("view.bmp"), typedPage("windoweffect 10,300\n", "#ffff40う")));
}

TEST_F(Lookback, WithoutEraseTheWindowStays) {
  // With erasetextwindow 0 the window stays up at the wait, and leaving the history still restores
  // the screen exactly.
  ASSERT_EQ(run("rlookback\n", "erasetextwindow 0\n" + kThreePages,
                kToTheLastWait + shot("before.bmp") + "rclick 5 5\nwait\n" + shot("view.bmp") + "rclick 5 5\nsleep 5\n" +
                    shot("after.bmp") + "click 5 5\n"),
            0);
  EXPECT_EQ(theEngine->textWindowShown, 1);
  EXPECT_TRUE(picture("after.bmp") == picture("before.bmp"));
  EXPECT_TRUE(sameOutsideTheArrows(picture("view.bmp"), typedPage("", "#ffff40う")));
}

TEST(LookbackPages, CopyHistoryPageStepsOverTwoByteCharacters) {
  GameResult r = runScript(kPrelude + "end\n");
  ASSERT_EQ(r.messages, "");
  Engine& e = *theEngine;
  // ソ ends in the byte 0x5C, which is no page mark inside the character.
  std::string history = toSjis("ソ\nア\\イ\\ウ");
  memcpy(e.historyText, history.data(), history.size());
  e.historyLength = (int32_t)history.size();
  e.historyPages = 2;
  EXPECT_EQ(toUtf8(copyHistoryPage(0)), "ソ\nア");
  EXPECT_EQ(toUtf8(copyHistoryPage(1)), "イ");
  EXPECT_EQ(toUtf8(copyHistoryPage(2)), "ウ");
  EXPECT_EQ(copyHistoryPage(3), "");
}

// The signed notch count is kept in the event's x; a missing number, zero or a word is refused.
// The final reset leaves no events for later tests.
TEST(WheelEvent, IsASignedNumberOfNotches) {
  headlessReset();
  std::string error;
  ASSERT_TRUE(headlessParseEvents("wheel -3\nwheel 2\n", error)) << error;
  ASSERT_EQ(headless.events.size(), 2u);
  EXPECT_EQ(headless.events[0].kind, EVENT_WHEEL);
  EXPECT_EQ(headless.events[0].x, -3);
  EXPECT_EQ(headless.events[1].x, 2);
  for (const char* bad : {"wheel\n", "wheel 0\n", "wheel up\n"}) {
    headlessReset();
    EXPECT_FALSE(headlessParseEvents(bad, error)) << bad;
  }
  headlessReset();
}

// Only the title and message are compared, since the text is cut at the first blank line;
// lookbackbutton with three names fails on the missing fourth.
TEST(LookbackPages, Errors) {
  struct Case {
    std::string define, statement, title, message;
  } cases[] = {
      {"lookbackcolor 255\n", "", "エラー", "lookbackcolorのパラメータは#rrggbbの色指定です。"},
      {"lookbackbutton \"a\",\"b\",\"c\"\n", "", "構文エラー", "コンマが必要なところにコンマが有りません。"},
      {"", "lookbackvoice \"a.wav\"", "構文エラー", "不正な命令\"lookbackvoice\"です。"},
      {"lookbackflush\n", "", "構文エラー", "不正な命令\"lookbackflush\"です。"},
  };
  for (const Case& c : cases) {
    GameResult r = runScript("*define\n" + c.define + "game\n*start\n" + c.statement + "\nend\n");
    EXPECT_EQ(r.messages.substr(0, r.messages.find("\n\n")), "== " + c.title + " ==\n" + c.message) << c.define;
  }
}

}  // namespace
