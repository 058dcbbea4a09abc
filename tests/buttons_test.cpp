// Picture buttons and text links: which value each wait stores for clicks,
// keys and right clicks, the lit look under the pointer, the link
// underline, blt and ofscpy, and the errors of their commands.
#include <gtest/gtest.h>

#include <map>

#include "game_fixture.h"
#include "graphics_fixture.h"

using graphics_test::bmp24;
using graphics_test::pixelOf;
using graphics_test::Rgb;
using graphics_test::solidBmp;

namespace {

// Every pixel of bg.bmp has this colour, so any screen pixel that no button, link or blt has
// touched must equal it; the shot checks compare against it.
const Rgb kBackground{10, 20, 30};
// The underline of the link under the pointer is expected in exactly this colour: the link test
// counts the pixels of row 42 that equal it.
const Rgb kLinkColor{255, 255, 64};

// The lit looks: every pixel of the button picture is different.
Rgb litColour(int x, int y) { return Rgb{(uint8_t)(2 * x), (uint8_t)y, 77}; }

std::vector<GameFile> buttonGame(const std::string& define, const std::string& body) {
  return {sjisFile("0.txt", "*define\n" + define + "game\n*start\nbg \"bg.bmp\",1\n" + body + "end\n"),
          binaryFile("bg.bmp", solidBmp(640, 480, kBackground)),
          binaryFile("lit.bmp", bmp24(100, 150, litColour))};
}

// Three buttons of 100 x 50, each lit by its own band of lit.bmp.
const std::string kMenu =
    "btndef \"lit.bmp\"\n"
    "btn 1,10,10,100,50,0,0\n"
    "btn 2,10,70,100,50,0,50\n"
    "btn 3,200,10,100,50,0,100\n";

// One button wait: the script after kMenu, the input events fed to the game, and the expected
// dumpVariables text. As the cases show, that text lists only non-zero variables, so an empty
// string means every wait stored 0.
struct WaitCase {
  std::string name;
  std::string define;
  std::string body;    // after the menu is defined
  std::string events;
  std::string variables;
};
// Makes gtest print only the case name in its messages instead of the fields.
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class ButtonWait : public ::testing::TestWithParam<WaitCase> {};

// A case passes only if the run shows no message box, exits with status 0 and leaves exactly the
// listed variables.
TEST_P(ButtonWait, StoresTheChosenValue) {
  const WaitCase& c = GetParam();
  GameOptions options;
  options.events = c.events;
  GameResult r = runGame(buttonGame(c.define, kMenu + c.body), options);
  EXPECT_EQ(r.messages, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dumpVariables(), c.variables);
}

// Button 1 covers x 10..109 and y 10..59, so (109, 119) is the last pixel of button 2, while (110,
// 20), (20, 60) and (9, 20) lie just outside and each wait stores 0. In
// ButtonsPastTheTableAreNotKept, the loop fills 256 one-pixel entries at (0, 0) after btndef
// clear. The extra btn 9 is dropped, so the click at (305, 305) gives 0, the click at (0, 0) gives
// 1, and %9 ends at 256. With intlimit 1,0,2, button 3 stores 2.
INSTANTIATE_TEST_SUITE_P(
    Buttons, ButtonWait,
    ::testing::Values(
        WaitCase{"EveryButtonByClick", "", "btnwait2 %1\nbtnwait2 %2\nbtnwait2 %3\n",
                 "wait\nclick 20 20\nwait\nclick 109 119\nwait\nclick 200 10\n", "%1=1\n%2=2\n%3=3\n"},
        WaitCase{"EdgesBelongToTheButton", "", "btnwait2 %1\nbtnwait2 %2\nbtnwait2 %3\n",
                 "wait\nclick 110 20\nwait\nclick 20 60\nwait\nclick 9 20\n", ""},
        WaitCase{"AClickOutsideGivesZeroAndKeepsTheTable", "", "mov %1,7\nbtnwait %1\nbtnwait %2\n",
                 "wait\nclick 400 400\nwait\nclick 20 80\n", "%2=2\n"},
        WaitCase{"BtnwaitEmptiesTheTableOnceAButtonIsChosen", "", "btnwait %1\nbtnwait %2\n",
                 "wait\nclick 20 20\nwait\nclick 20 20\n", "%1=1\n"},
        WaitCase{"ABtnwaitButtonOfValueZeroKeepsTheTable", "", "btn 0,400,400,10,10,0,0\nbtnwait %1\nbtnwait %2\n",
                 "wait\nclick 405 405\nwait\nclick 20 20\n", "%2=1\n"},
        WaitCase{"Btnwait2KeepsTheTable", "", "btnwait2 %1\nbtnwait2 %2\n",
                 "wait\nclick 20 20\nwait\nclick 20 20\n", "%1=1\n%2=1\n"},
        WaitCase{"ARightClickGivesMinusOneAndKeepsTheTable", "", "btnwait %1\nbtnwait %2\n",
                 "wait\nrclick 20 20\nwait\nclick 210 20\n", "%1=-1\n%2=3\n"},
        WaitCase{"TheLaterOfTwoOverlappingButtonsWins", "", "btn 4,50,20,100,50,0,0\nbtnwait %1\n",
                 "wait\nclick 60 30\n", "%1=4\n"},
        WaitCase{"EnterChoosesTheButtonUnderThePointer", "", "btnwait %1\n", "wait\nmove 20 80\nkey enter\n",
                 "%1=2\n"},
        WaitCase{"ThePointerRestingOnAButtonChoosesItAtOnce", "", "wait 10\nbtnwait %1\n",
                 "move 20 80\nwait\nkey space\n", "%1=2\n"},
        WaitCase{"TheResultKeepsWithinItsLimits", "intlimit 1,0,2\n", "btnwait %1\n", "wait\nclick 210 20\n",
                 "%1=2\n"},
        WaitCase{"BtndefClearEmptiesTheTable", "", "btndef clear\nbtnwait %1\n", "wait\nclick 20 20\n", ""},
        WaitCase{"ButtonsWithoutAPictureStillGiveTheirValues", "", "btndef \"\"\nbtn 5,10,10,20,20,0,0\nbtnwait %1\n",
                 "wait\nclick 20 20\n", "%1=5\n"},
        WaitCase{"ButtonsPastTheTableAreNotKept", "",
                 "btndef clear\nmov %9,0\n*more\nbtn 1,0,0,1,1,0,0\ninc %9\nif %9 < 256 goto *more\n"
                 "btn 9,300,300,10,10,0,0\nbtnwait %1\nbtnwait %2\n",
                 "wait\nclick 305 305\nwait\nclick 0 0\n", "%2=1\n%9=256\n"},
        WaitCase{"SkipModeEndsWhenTheWaitStarts", "", "wait 10\nbtnwait %1\n", "menu 40006\nwait\nclick 20 20\n", "%1=1\n"}),
    caseName<WaitCase>);

// Runs a button game with shots taken at the moments the events say
// (each `shot NAME` is written into the test's folder).
class ButtonPictures : public ::testing::Test {
 protected:
  // Each test's shots land in its own temporary folder. shot() returns the events line that writes
  // one there.
  TempFolder shots;
  std::string shot(const std::string& name) { return "shot " + shots.file(name) + "\n"; }
  // Holds the bytes of each shot after the first read, so the per-pixel loops read each file only
  // once.
  std::map<std::string, std::string> read_;
  Rgb pixel(const std::string& name, int x, int y) {
    if (!read_.count(name)) read_[name] = shots.read(name);
    const std::string& bytes = read_[name];
    // A shot shorter than the 54-byte header plus 640 * 480 * 3 = 921600 bytes of pixels yields
    // Rgb{1, 2, 3} instead of reading past the bytes. That colour matches neither kBackground nor
    // any litColour value.
    if (bytes.size() < 54 + 921600) return Rgb{1, 2, 3};
    return pixelOf((const uint8_t*)bytes.data() + 54, 640, 480, x, y);
  }
  // Whether the 100 x 50 button at (x, y) shows the band of lit.bmp from row sy.
  ::testing::AssertionResult showsLit(const std::string& name, int x, int y, int sy) {
    // Compares pixel (x + i, y + j) with litColour(i, sy + j), so sy selects the band. The first
    // mismatch is named in the failure.
    for (int j = 0; j < 50; j++)
      for (int i = 0; i < 100; i++)
        if (!(pixel(name, x + i, y + j) == litColour(i, sy + j)))
          return ::testing::AssertionFailure() << name << " at " << x + i << "," << y + j;
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult showsBackground(const std::string& name, int x, int y, int w, int h) {
    // The same check for any rectangle that must still show bg.bmp.
    for (int j = 0; j < h; j++)
      for (int i = 0; i < w; i++)
        if (!(pixel(name, x + i, y + j) == kBackground))
          return ::testing::AssertionFailure() << name << " at " << x + i << "," << y + j;
    return ::testing::AssertionSuccess();
  }
};

// The pointer rests on button 1 at (20, 20), then on button 2 at (100, 100), since y 70..119 is
// button 2's, then at (500, 400) over no button. A right click over button 3 then ends the first
// btnwait2 with -1. The second btnwait2 gets a click on button 3 and stores 3.
TEST_F(ButtonPictures, TheButtonUnderThePointerShowsItsLitLook) {
  GameOptions options;
  options.events = "wait\nmove 20 20\nsleep 5\n" + shot("first.bmp") + "move 100 100\nsleep 5\n" +
                   shot("second.bmp") + "move 500 400\nsleep 5\n" + shot("none.bmp") + "move 250 30\nsleep 5\n" +
                   "rclick 250 30\nsleep 5\n" + shot("after.bmp") + "wait\nclick 210 20\n";
  GameResult r = runGame(buttonGame("", kMenu + "btnwait2 %1\nwait 100\nbtnwait2 %2\n"), options);
  ASSERT_EQ(r.messages, "");
  EXPECT_EQ(dumpVariables(), "%1=-1\n%2=3\n");
  EXPECT_TRUE(showsLit("first.bmp", 10, 10, 0));
  EXPECT_TRUE(showsBackground("first.bmp", 10, 70, 100, 50));
  EXPECT_TRUE(showsBackground("first.bmp", 0, 0, 640, 10));    // nothing outside the rectangle
  // x 110..199 is the gap between button 1 and button 3.
  EXPECT_TRUE(showsBackground("first.bmp", 110, 10, 90, 50));
  EXPECT_TRUE(showsLit("second.bmp", 10, 70, 50));
  EXPECT_TRUE(showsBackground("second.bmp", 10, 10, 100, 50));  // put back from the composed picture
  EXPECT_TRUE(showsBackground("none.bmp", 0, 0, 640, 480));
  EXPECT_TRUE(showsBackground("after.bmp", 0, 0, 640, 480));    // a right click puts every button out
}

// Screen x 20..59 and y 20..49 show litColour(60 + dx, 120 + dy), where dx and dy are offsets from
// (20, 20). So (59, 49) maps to (99, 149), the picture's last pixel, while (60, 20) and (20, 50),
// one past each edge, keep the background.
TEST_F(ButtonPictures, AButtonReachingPastItsPictureLightsWhatThePictureHas) {
  GameOptions options;
  options.events = "wait\nmove 30 30\nsleep 5\n" + shot("lit.bmp") + "click 30 30\n";
  // The lit look starts at (60, 120) of a 100 x 150 picture: 40 x 30 pixels of it exist.
  GameResult r = runGame(buttonGame("", "btndef \"lit.bmp\"\nbtn 1,20,20,100,50,60,120\nbtnwait %1\n"), options);
  ASSERT_EQ(r.messages, "");
  EXPECT_EQ(dumpVariables(), "%1=1\n");
  EXPECT_EQ(pixel("lit.bmp", 20, 20), litColour(60, 120));
  EXPECT_EQ(pixel("lit.bmp", 59, 49), litColour(99, 149));
  EXPECT_EQ(pixel("lit.bmp", 60, 20), kBackground);
  EXPECT_EQ(pixel("lit.bmp", 20, 50), kBackground);
}

// "<1はい>　<2いいえ>" at the text window's start: link 1 covers x 8..59
// and link 2 x 86..163, both on rows 16..43 (one line pitch).
const std::string kLinks = "textspeed 0\n<1はい>　<2いいえ>\n";

// In the first case, (8, 16) is link 1's top-left pixel, giving %1 = 1. The second click finds no
// links and stores 0. After textclear and a fresh print, (163, 43), link 2's bottom-right pixel,
// gives %3 = 2. In the second case, the gap at (60, 30) and the row below at y = 44 both give 0.
// In the third case, a right click gives -1, and Enter with the pointer at (100, 20) gives link 2.
TEST(TextLinks, EachLinkGivesItsNumber) {
  struct Case {
    std::string events;
    std::string variables;
  } cases[] = {
      {"wait\nclick 8 16\nwait\nclick 8 16\nwait\nclick 163 43\n", "%1=1\n%3=2\n"},
      {"wait\nclick 60 30\nwait\nclick 8 16\nwait\nclick 30 44\n", ""},  // the space between, the row below
      {"wait\nrclick 30 30\nwait\nclick 30 30\nwait\nmove 100 20\nkey enter\n", "%1=-1\n%3=2\n"},
  };
  for (const Case& c : cases) {
    GameOptions options;
    options.events = c.events;
    // Each wait empties the link table: the second finds no links.
    GameResult r = runScript(kPrelude + kLinks + "tbtnwait %1\ntbtnwait %2\ntextclear\n" + kLinks +
                                 "tbtnwait %3\nend\n",
                             options);
    EXPECT_EQ(r.messages, "") << c.events;
    EXPECT_EQ(dumpVariables(), c.variables) << c.events;
    // After the run the link table is empty and no button picture is held.
    EXPECT_EQ(theEngine->linkCount, 0);
    EXPECT_FALSE(theEngine->buttonImage.present);
  }
}

// before.bmp is taken with the pointer on no link, first.bmp over link 1, and second.bmp over link
// 2. The click then chooses link 2. The underline on row 42 is expected on x 8..58 and 86..162,
// one pixel short of each link's right edge at 59 and 163.
TEST_F(ButtonPictures, TheLinkUnderThePointerIsUnderlinedInTheLinkColour) {
  GameOptions options;
  options.events = "wait\nsleep 5\n" + shot("before.bmp") + "move 30 20\nsleep 5\n" + shot("first.bmp") +
                   "move 100 20\nsleep 5\n" + shot("second.bmp") + "click 100 20\nsleep 5\n" + shot("after.bmp") +
                   "wait\nclick 1 1\n";
  // The click after tbtnwait waits for the final event's click, so after.bmp is taken while the
  // game still runs.
  GameResult r = runScript(kPrelude + kLinks + "tbtnwait %1\nclick\nend\n", options);
  ASSERT_EQ(r.messages, "");
  EXPECT_EQ(dumpVariables(), "%1=2\n");
  for (int x = 0; x < 640; x++) {
    bool onFirst = x >= 8 && x <= 58, onSecond = x >= 86 && x <= 162;
    EXPECT_EQ(pixel("first.bmp", x, 42) == kLinkColor, onFirst) << x;
    EXPECT_EQ(pixel("second.bmp", x, 42) == kLinkColor, onSecond) << x;
    // Leaving a link puts its row back; choosing one puts the whole screen back.
    if (!onSecond) {
      EXPECT_EQ(pixel("second.bmp", x, 42), pixel("before.bmp", x, 42)) << x;
    }
    EXPECT_EQ(pixel("after.bmp", x, 42), pixel("before.bmp", x, 42)) << x;
    // Rows 41 and 43 must match before.bmp, so the underline is one row high.
    EXPECT_EQ(pixel("first.bmp", x, 41), pixel("before.bmp", x, 41)) << x;
    EXPECT_EQ(pixel("first.bmp", x, 43), pixel("before.bmp", x, 43)) << x;
  }
}

// Each case checks a one-pixel frame around the drawn rectangle too, since the loops run from top
// - 1 to top + h and from left - 1 to left + w, so a spill shows. In Doubled, the 100 x 50 source
// is drawn 200 x 100, so (301, 201) maps to litColour(0, 0) through (x - 300) / 2.
TEST(Blt, DrawsIntoTheWindowOnlyUntilOfscpy) {
  struct Case {
    std::string name, body;
    int dx, dy, scale;    // where lit.bmp's (0, 0) lands and how much larger
    bool onScreenImage;  // ofscpy made it the screen picture
  } cases[] = {
      {"SameSize", "blt 300,200,100,50,0,0\n", 300, 200, 1, false},
      {"Doubled", "blt 300,200,200,100,0,0,100,50\n", 300, 200, 2, false},
      {"FromAnOffset", "blt 300,200,50,50,40,60\n", 260, 140, 1, false},
      {"KeptByOfscpy", "blt 300,200,200,100,0,0,100,50\nofscpy\n", 300, 200, 2, true},
  };
  for (const Case& c : cases) {
    GameResult r = runGame(buttonGame("", "btndef \"lit.bmp\"\n" + c.body));
    ASSERT_EQ(r.messages, "") << c.name;
    // In FromAnOffset the source origin (40, 60) is drawn at (300, 200). dx and dy there are where
    // lit.bmp's (0, 0) would fall, (260, 140), so the visible 50 x 50 rectangle and its corner are
    // set apart from them.
    int w = c.name == "FromAnOffset" ? 50 : 100 * c.scale, h = 50 * c.scale;
    int left = c.name == "FromAnOffset" ? 300 : c.dx, top = c.name == "FromAnOffset" ? 200 : c.dy;
    for (int y = top - 1; y <= top + h; y++) {
      for (int x = left - 1; x <= left + w; x++) {
        bool inside = x >= left && x < left + w && y >= top && y < top + h;
        Rgb want = inside ? litColour((x - c.dx) / c.scale, (y - c.dy) / c.scale) : kBackground;
        ASSERT_EQ(graphics_test::windowPixel(x, y), want) << c.name << " " << x << "," << y;
        // screenImage must keep the background after a plain blt; only KeptByOfscpy expects it to
        // hold the drawn pixels.
        Rgb screen = graphics_test::slotPixel(theEngine->screenImage, x, y);
        ASSERT_EQ(screen, c.onScreenImage ? want : kBackground) << c.name << " " << x << "," << y;
      }
    }
  }
}

// The first blt draws a 100 x 50 source from (50, 130) at (600, 460). Only 40 x 20 pixels fit on
// the screen and the picture ends at row 149, so (639, 479) shows litColour(89, 149). The second
// blt has a source width of -5 and leaves (0, 0) as background.
TEST(Blt, PartsOutsideThePictureOrTheScreenAreLeftAlone) {
  GameResult r = runGame(buttonGame("", "btndef \"lit.bmp\"\nblt 600,460,100,50,50,130\nblt 0,0,10,10,0,0,-5,10\n"));
  ASSERT_EQ(r.messages, "");
  EXPECT_EQ(graphics_test::windowPixel(600, 460), litColour(50, 130));
  EXPECT_EQ(graphics_test::windowPixel(639, 479), litColour(89, 149));
  EXPECT_EQ(graphics_test::windowPixel(600, 479), litColour(50, 149));
  EXPECT_EQ(graphics_test::windowPixel(0, 0), kBackground);
}

// ‸ marks where each error must be reported. btnwait2 reports its error under btnwait's name.
TEST(ButtonErrors, ResultsMustBeNumericVariables) {
  ErrorCase cases[] = {
      {"Btnwait", kPrelude + "btnwait ‸$1\n", "構文エラー", "btnwaitの第一引数は数字変数です。"},
      {"Btnwait2", kPrelude + "btnwait2 ‸1\n", "構文エラー", "btnwaitの第一引数は数字変数です。"},
      {"Tbtnwait", kPrelude + "tbtnwait ‸$0\n", "構文エラー", "tbtnwaitの第一引数は数字変数です。"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    expectMarkedError(c);
  }
}

}  // namespace
