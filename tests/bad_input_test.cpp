// Scripts with values at the ends of the 32-bit range and sizes no picture
// can have: each ends with its message or runs to its end, never with a
// crash, a write past a picture or an allocation of gigabytes. Run them in
// the sanitizer build too: there a signed overflow ends the test.
#include <sys/resource.h>

#include "game_fixture.h"
#include "graphics_fixture.h"

namespace {

using graphics_test::bmpFile;
using graphics_test::Rgb;
using graphics_test::solidBmp;

struct BadInputCase {
  std::string name;
  std::string define;  // lines of the define block
  std::string lines;   // lines of the game, before `end`
  std::string title;   // the message box expected; empty: the script runs to its end
  std::string message;
  bool bigPicture = false;  // the game folder holds big.bmp (oneBitPicturePastTheLimit)
};
void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

// A 1-bit picture of 16384 x 5500 pixels: an 11 MiB file that would become
// 270 MB as the 24-bit picture the engine draws.
std::string oneBitPicturePastTheLimit() {
  return bmpFile(16384, 5500, 1, std::string("\0\0\0\0\xff\xff\xff\0", 8), std::string((size_t)2048 * 5500, '\x0f'));
}

class BadInput : public testing::TestWithParam<BadInputCase> {};

TEST_P(BadInput, EndsWithItsMessageOrRunsClean) {
  const BadInputCase& c = GetParam();
  std::vector<GameFile> files = {sjisFile("0.txt", "*define\n" + c.define + "game\n*start\n" + c.lines + "end\n"),
                                 binaryFile("x.bmp", solidBmp(8, 8, Rgb{10, 20, 30}))};
  if (c.bigPicture) files.push_back(binaryFile("big.bmp", oneBitPicturePastTheLimit()));
  GameResult r = runGame(files);
  if (c.title.empty()) {
    EXPECT_EQ(r.status, EXIT_GAME_ENDED);
    EXPECT_EQ(r.messages, "");
  } else {
    EXPECT_EQ(r.status, EXIT_SCRIPT_ERROR);
    EXPECT_EQ(r.messages.substr(0, r.messages.find("\n\n")), "== " + c.title + " ==\n" + c.message);
  }
}

const std::string kTooFar = "文字がウィンドウからはみ出ました";

INSTANTIATE_TEST_SUITE_P(
    Scripts, BadInput,
    testing::Values(
        BadInputCase{"FontWidthAtTheLimit", "", "setwindow 1,0,10,10,2147483647,20,1,0,0,0,0,#000000,0,0,639,479\nあ\n",
                     "エラー！", kTooFar},
        BadInputCase{"SpacingAtTheLimit", "",
                     "setwindow 8,16,10,2,26,26,2147483647,2147483647,0,0,0,#000000,0,0,639,479\nああ\n", "エラー！",
                     kTooFar},
        BadInputCase{"PenFarAway", "", "locate 2147483647,2147483647\nあ\n", "エラー！", kTooFar},
        BadInputCase{"LineBreakOnTheLastRow", "", "locate 2147483647,2147483647\nbr\n", "", ""},
        BadInputCase{"WindowReachingTheLimit", "",
                     "setwindow 8,16,10,2,26,26,0,2,0,0,0,#000000,0,0,2147483647,2147483647\nあ\n", "", ""},
        BadInputCase{"WindowPictureAtTheLimit", "",
                     "setwindow 8,16,10,2,26,26,0,2,0,0,0,\":c;x.bmp\",2147483647,2147483647\n", "", ""},
        BadInputCase{"MenuFontAtTheLimit", "menusetwindow 2147483647,2147483647,10,10,0,0,#000000\n", "", "", ""},
        BadInputCase{"BaseLineAtTheLowest", "underline -2147483647\n", "ld c,\":c;x.bmp\",1\n", "", ""},
        BadInputCase{"SpriteBlendLevelAtTheLowest", "", "lsp 0,\"x.bmp\",0,0,-2147483648\nprint 1\n", "", ""},
        BadInputCase{"QuakeOfTwoBillionRoundsInAMillisecond", "", "quakex 2147483647,1\nquakey 2147483647,1\n", "",
                     ""},
        BadInputCase{"BackgroundAreaLargerThanAPicture", "bgalia 0,0,40000,40000\n", "bg black,1\n", "エラー",
                     "bgaliaの領域40000x40000は大きすぎます。"},
        BadInputCase{"PictureLargerThanTheEngineMakes", "", "lsp 0,\"big.bmp\",0,0\n", "エラー", "ロード失敗!",
                     true}),
    [](const testing::TestParamInfo<BadInputCase>& info) { return info.param.name; });

long peakResidentKb() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(BadInputMemory, AHugeNumberDisplayCostsNoMoreThanWhatShows) {
  // Characters 30000 pixels high: the screen shows a corner of one digit.
  long before = peakResidentKb();
  GameResult r = runScript("*define\ngame\n*start\nprnum 0,888,-66000,-9000,30000,30000,#ffffff\nprint 1\nend\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.messages, "");
  EXPECT_LT(peakResidentKb() - before, 64 * 1024);
}

}  // namespace
