// Click waits, timed waits, the script timer, the trap and the modes that
// end a click wait, all on the virtual clock.
#include <gtest/gtest.h>

#include "game_fixture.h"

namespace {

// A script that measures: resettimer, the statements, gettimer %0, end.
// The virtual clock is exact, and each look at an empty message queue costs
// a millisecond of it: a wait's flush of earlier input (2 ms) and its last
// looks show in the times. Scripted sleeps count from where the events
// reach them; cases whose input must come during a wait that is no wait for
// the player start with a click wait (`before`) that the events answer
// first, so that their times do not depend on how long start-up takes.
struct TimingCase {
  std::string name;
  std::string body;    // between the timer reset and the reading
  std::string events;  // input, as for --events
  int32_t elapsed;     // milliseconds
  std::string before = "";  // before the timer reset
};
void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

class Timing : public ::testing::TestWithParam<TimingCase> {};

TEST_P(Timing, TakesItsTimeOnTheVirtualClock) {
  const TimingCase& c = GetParam();
  GameOptions options;
  options.events = c.events;
  GameResult r = runScript(kPrelude + c.before + "resettimer\n" + c.body + "gettimer %0\nend\n", options);
  ASSERT_EQ(r.messages, "");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(theEngine->numVars[0], c.elapsed);
}

// After the anchoring click wait, the sleep counts from the click.
const std::string kAnchor = "wait\nclick 1 1\n";

INSTANTIATE_TEST_SUITE_P(
    Waits, Timing,
    ::testing::Values(
        TimingCase{"WaitTakesItsTime", "wait 500\n", "", 502},
        TimingCase{"WaitIsNotEndedByAClick", "wait 500\n", "sleep 100\nclick 5 5\n", 502},
        TimingCase{"DelayEndsAtAClick", "delay 500\n", kAnchor + "sleep 100\nclick 5 5\n", 100, "click\n"},
        TimingCase{"DelayWithoutAClickTakesItsTime", "delay 300\n", "", 302},
        TimingCase{"SkipModeDoesNotShortenWait", "wait 300\n", "menu 40006\n", 302},
        TimingCase{"WaittimerCountsFromTheReset", "wait 100\nwaittimer 400\n", "", 400},
        TimingCase{"WaittimerPastItsTimeReturnsAtOnce", "wait 300\nwaittimer 100\n", "", 302},
        TimingCase{"ClickEndsAtTheClick", "click\n", "wait\nsleep 250\nclick 5 5\n", 253},
        TimingCase{"SpaceEndsAClickWait", "click\n", "wait\nsleep 80\nkey space\n", 83},
        TimingCase{"EnterEndsAClickWait", "click\n", "wait\nsleep 80\nkey enter\n", 83},
        TimingCase{"ARightClickDoesNotEndClick", "click\n", "wait\nsleep 50\nrclick 5 5\nsleep 50\nclick 5 5\n",
                   103},
        TimingCase{"AClickBeforeTheWaitDoesNotEndIt", "wait 50\nclick\n", kAnchor + "click 1 1\nsleep 200\nclick 2 2\n",
                   200, "click\n"},
        TimingCase{"SkipModeEndsAClickWait", "click\n", "menu 40006\n", 3},
        TimingCase{"AutoclickEndsAfterItsTimeWhateverTheClicks", "autoclick 300\nclick\n",
                   "wait\nclick 1 1\nclick 1 1\nsleep 50\nclick 1 1\n", 302},
        TimingCase{"AutoModeLastsAtLeastItsTime", "click\n", "menu 40019\n", 1002}),

    caseName<TimingCase>);

TEST(Waits, AutoModeTimeComesFromTheDefineBlock) {
  GameOptions options;
  options.events = "menu 40019\n";
  GameResult r = runScript("*define\nmode_ext\nautomode_time 250\ngame\n*start\nresettimer\nclick\ngettimer %0\nend\n",
                           options);
  ASSERT_EQ(r.messages, "");
  EXPECT_EQ(theEngine->numVars[0], 252);
}

TEST(Waits, ClickposStoresWhereThePlayerClicked) {
  GameOptions options;
  options.events = "wait\nclick 123 45\n";
  GameResult r = runScript(kPrelude + "clickpos %3,%4\nend\n", options);
  ASSERT_EQ(r.messages, "");
  EXPECT_EQ(dumpVariables(), "%3=123\n%4=45\n");
}

TEST(Waits, ATrappedClickJumpsBeforeTheNextStatement) {
  GameOptions options;
  options.events = "sleep 100\nclick 5 5\n";
  // The click during the wait leads to the label once the wait is over.
  GameResult r = runScript(kPrelude + "trap *caught\nwait 300\nmov %1,1\nend\n*caught\nmov %2,1\nwait 100\nmov %3,1\nend\n",
                           options);
  ASSERT_EQ(r.messages, "");
  EXPECT_EQ(dumpVariables(), "%2=1\n%3=1\n");
}

TEST(Waits, TrapOffAndAClickConsumedByAClickWait) {
  GameOptions options;
  options.events = "wait\nclick 5 5\nsleep 50\nclick 5 5\n";
  GameResult r = runScript(kPrelude + "trap *caught\ntrap off\nclick\nwait 100\nmov %1,1\nend\n*caught\nmov %2,1\nend\n",
                           options);
  ASSERT_EQ(r.messages, "");
  EXPECT_EQ(dumpVariables(), "%1=1\n");
}

TEST(Waits, Errors) {
  struct Case {
    std::string statement, title, message;
  } cases[] = {
      {"setcursor 2,\"c.bmp\",0,0", "エラー", "カーソルは０（通常）と１（クリック消去用）です。"},
      {"abssetcursor -1,\"c.bmp\",0,0", "エラー", "カーソルは０（通常）と１（クリック消去用）です。"},
      {"trap on", "エラー", "trap命令のパラメータは、offもしくは*ラベル名です。"},
      {"gettimer $0", "構文エラー", "gettimerの引数は数字変数です。"},
      {"clickpos 1,%2", "構文エラー", "clickposの第一引数は数字変数です。"},
      {"clickpos %1,2", "構文エラー", "clickposの第ニ引数は数字変数です。"},
      {"automode_time 5", "構文エラー", "不正な命令\"automode_time\"です。"},
  };
  for (const Case& c : cases) {
    GameResult r = runScript(kPrelude + c.statement + "\nend\n");
    EXPECT_EQ(r.messages.substr(0, r.messages.find("\n\n")), "== " + c.title + " ==\n" + c.message) << c.statement;
  }
}

}  // namespace

#include "graphics_fixture.h"

namespace {

using namespace graphics_test;

TEST(ClickCursor, ShownAtThePenDuringTheWaitAndTakenAwayAfter) {
  GameFolder folder;
  folder.write("mark.bmp", solidBmp(4, 4, Rgb{255, 0, 0}));
  folder.script("*define\ngame\n*start\ntextspeed 0\nsetcursor 0,\":c;mark.bmp\",2,3\nあ@\nend\n");
  // The pen stands after あ: x = 8 + 26, y = 16; the cursor is 2, 3 from there.
  std::string during = folder.path() + "/during.bmp";
  ASSERT_EQ(folder.run("wait\nshot " + during + "\nclick 1 1\n"), 0);
  ASSERT_EQ(headless.messageLog, "");
  std::string shot = folder.read("during.bmp");
  ASSERT_GT(shot.size(), 54u);
  auto pixelAt = [&](int x, int y) {
    size_t offset = 54 + (size_t)(479 - y) * 640 * 3 + (size_t)x * 3;
    return Rgb{(uint8_t)shot[offset + 2], (uint8_t)shot[offset + 1], (uint8_t)shot[offset]};
  };
  EXPECT_EQ(pixelAt(36, 19), (Rgb{255, 0, 0}));
  EXPECT_EQ(pixelAt(39, 22), (Rgb{255, 0, 0}));
  EXPECT_NE(pixelAt(40, 23), (Rgb{255, 0, 0}));
  // After the click the screen under the cursor is back.
  EXPECT_NE(windowPixel(36, 19), (Rgb{255, 0, 0}));
}

}  // namespace
