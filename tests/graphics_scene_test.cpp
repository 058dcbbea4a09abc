// Scenes built by scripts, seen through the window's picture at the end of
// the run: layer order, the background and its area, standing pictures,
// sprite commands, filters, gauges, quakes, bw2a and the animation.
#include <cstring>
#include <filesystem>

#include "graphics_fixture.h"

using namespace graphics_test;

namespace {

const Rgb kBackground{10, 20, 30}, kRed{200, 0, 0}, kGreen{0, 200, 0}, kBlue{0, 0, 200};

// A game folder with a plain background and three solid pictures.
class SceneScript : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.write("bg.bmp", solidBmp(640, 480, kBackground));
    folder_.write("red.bmp", solidBmp(20, 20, kRed));
    folder_.write("green.bmp", solidBmp(20, 20, kGreen));
    folder_.write("stand.bmp", solidBmp(200, 400, kBlue));
  }
  // Runs the game part after `bg "bg.bmp",1`; gives the message log.
  std::string run(const std::string& lines, const std::string& define = "") {
    folder_.script(game(define, "bg \"bg.bmp\",1\n" + lines));
    folder_.run();
    return headless.messageLog;
  }
  GameFolder folder_;
};

// humanz 10 splits the sprites: sprite 10 and lower draw in front of the standing picture, sprite
// 11 and higher behind it. Among sprites, a lower number is in front, as at (115, 115), where
// sprite 5 (110..129) covers sprite 12 (100..119).
TEST_F(SceneScript, HumanzSplitsSpritesAroundTheStandingPictures) {
  run("lsp 11,\":c;red.bmp\",230,100\nlsp 10,\":c;green.bmp\",260,100\nlsp 12,\":c;red.bmp\",100,100\n"
      "lsp 5,\":c;green.bmp\",110,110\nld c,\":c;stand.bmp\",1\n",
      "humanz 10\n");
  EXPECT_EQ(windowPixel(235, 105), kBlue);       // sprite 11 behind the picture
  EXPECT_EQ(windowPixel(265, 105), kGreen);      // sprite 10 in front of it
  EXPECT_EQ(windowPixel(105, 105), kRed);        // sprite 12 alone
  EXPECT_EQ(windowPixel(115, 115), kGreen);      // lower numbers in front
  EXPECT_EQ(windowPixel(50, 50), kBackground);
  // The 200 x 400 picture is centred on 320 with its bottom on 480: 320 - 100 = 220 and 480 - 400
  // = 80, so it covers x 220..419 and y 80..479.
  EXPECT_EQ(windowPixel(220, 80), kBlue);        // centre picture at (220, 80)
  EXPECT_EQ(windowPixel(219, 80), kBackground);
  EXPECT_EQ(windowPixel(220, 79), kBackground);
}

TEST_F(SceneScript, StandingPicturesStandOnTheBaseLine) {
  // underline 400 moves the base line up, so the 400-pixel picture spans y 0..399.
  run("ld c,\":c;stand.bmp\",1\n", "underline 400\n");
  EXPECT_EQ(windowPixel(220, 0), kBlue);
  EXPECT_EQ(windowPixel(419, 399), kBlue);
  EXPECT_EQ(windowPixel(220, 400), kBackground);
  // This run has no define lines, so the base line is back at 480. The 20-pixel pictures are
  // centred on 160 (x 150..169) and on 480 (x 470..489), with y 460..479.
  run("ld l,\":c;red.bmp\",1\nld r,\":c;green.bmp\",1\n");
  EXPECT_EQ(windowPixel(150, 460), kRed);    // centred on 160, bottom on 480
  EXPECT_EQ(windowPixel(149, 460), kBackground);
  EXPECT_EQ(windowPixel(470, 479), kGreen);  // centred on 480
  EXPECT_EQ(windowPixel(490, 459), kBackground);
}

TEST_F(SceneScript, SpriteChangesWaitForPrint) {
  // print 0 leaves the window as it was, so the loaded sprite is not seen until a later print 1
  // shows it.
  run("lsp 0,\":c;red.bmp\",0,0\nprint 0\n");
  EXPECT_EQ(windowPixel(5, 5), kBackground);
  run("lsp 0,\":c;red.bmp\",0,0\nprint 0\nprint 1\n");
  EXPECT_EQ(windowPixel(5, 5), kRed);
}

TEST_F(SceneScript, SpriteCommandsMoveHideAndBlend) {
  // msp moves sprite 0 by (30, 40) and changes its alpha by -55, giving alpha 200 at x 30..49, y
  // 40..59. amsp sets the position and alpha absolutely. lsph loads sprite 3 hidden, and csp of
  // the never-loaded sprite 9 is accepted.
  run("lsp 0,\":c;red.bmp\",0,0\nmsp 0,30,40,-55\nlsp 1,\":c;green.bmp\",100,0\nvsp 1,0\n"
      "lsp 2,\":c;green.bmp\",200,0,300\namsp 2,300,0,300\nlsph 3,\":c;red.bmp\",400,0\ncsp 9\nprint 1\n");
  // The expected blend adds the sprite weighted by a to the background weighted by 255 - a, using
  // the same table the drawing code uses.
  auto mix = [](Rgb s, Rgb d, int a) {
    return Rgb{(uint8_t)(blendTable[s.r][a] + blendTable[d.r][255 - a]),
               (uint8_t)(blendTable[s.g][a] + blendTable[d.g][255 - a]),
               (uint8_t)(blendTable[s.b][a] + blendTable[d.b][255 - a])};
  };
  EXPECT_EQ(windowPixel(5, 5), kBackground);
  EXPECT_EQ(windowPixel(35, 45), mix(kRed, kBackground, 200));
  EXPECT_EQ(windowPixel(105, 5), kBackground);  // hidden
  EXPECT_EQ(windowPixel(305, 5), kGreen);       // alpha 300 is stored as 255
  EXPECT_EQ(windowPixel(405, 5), kBackground);  // loaded hidden
  // amsp's alpha of -5 is clamped to 0, so the sprite draws nothing.
  run("lsp 0,\":c;red.bmp\",0,0\namsp 0,0,0,-5\nprint 1\n");
  EXPECT_EQ(windowPixel(5, 5), kBackground);    // alpha -5 is stored as 0
  // After csp -1 and a second print, the red sprite no longer shows.
  run("lsp 0,\":c;red.bmp\",0,0\nprint 1\ncsp -1\nprint 1\n");
  EXPECT_EQ(windowPixel(5, 5), kBackground);
}

TEST_F(SceneScript, ClearingStandingPicturesAndCentringBackgrounds) {
  folder_.write("small.bmp", solidBmp(320, 240, kGreen));
  // cl a,1 removes the pictures at both sides: l spans x 60..259 and r spans x 380..579 before the
  // clear.
  run("ld l,\":c;stand.bmp\",1\nld r,\":c;stand.bmp\",1\ncl a,1\n");
  EXPECT_EQ(windowPixel(60, 300), kBackground);
  EXPECT_EQ(windowPixel(380, 300), kBackground);
  // A 320 x 240 background is centred on black: (640 - 320) / 2 = 160 and (480 - 240) / 2 = 120,
  // giving x 160..479 and y 120..359.
  run("bg \"small.bmp\",1\n");
  EXPECT_EQ(windowPixel(160, 120), kGreen);
  EXPECT_EQ(windowPixel(479, 359), kGreen);
  EXPECT_EQ(windowPixel(159, 120), (Rgb{0, 0, 0}));
  EXPECT_EQ(windowPixel(480, 359), (Rgb{0, 0, 0}));
  run("bg #ff8000,1\n");
  EXPECT_EQ(windowPixel(0, 0), (Rgb{255, 128, 0}));
  run("bg white,1\n");
  EXPECT_EQ(windowPixel(639, 479), (Rgb{255, 255, 255}));
}

TEST_F(SceneScript, BackgroundAreaShowsThePictureOnBlack) {
  folder_.write("area.bmp", bmp24(200, 100, [](int x, int y) { return Rgb{(uint8_t)x, (uint8_t)y, 7}; }));
  // bgalia limits the background to x 100..299, y 50..149. Since area.bmp's pixel (x, y) is (x, y,
  // 7), the picture's corners (0, 0) and (199, 99) appear at the area's corners, with black
  // outside.
  run("bg \"area.bmp\",1\n", "bgalia 100,50,200,100\n");
  EXPECT_EQ(windowPixel(99, 50), (Rgb{0, 0, 0}));
  EXPECT_EQ(windowPixel(100, 49), (Rgb{0, 0, 0}));
  EXPECT_EQ(windowPixel(100, 50), (Rgb{0, 0, 7}));
  EXPECT_EQ(windowPixel(299, 149), (Rgb{199, 99, 7}));
  EXPECT_EQ(windowPixel(300, 149), (Rgb{0, 0, 0}));
  EXPECT_EQ(windowPixel(299, 150), (Rgb{0, 0, 0}));
}

TEST_F(SceneScript, TintAndNegativeFilters) {
  folder_.write("p.bmp", solidBmp(640, 480, Rgb{90, 60, 30}));
  auto filtered = [&](const std::string& lines) {
    run("bg \"p.bmp\",1\n" + lines);
    return windowPixel(10, 10);
  };
  // The expected grey 60 equals the mean of 90, 60 and 30, and the #ff0000 tint keeps it in red
  // only.
  EXPECT_EQ(filtered("monocro #ffffff\nprint 1\n"), (Rgb{60, 60, 60}));
  EXPECT_EQ(filtered("monocro #ff0000\nprint 1\n"), (Rgb{60, 0, 0}));
  EXPECT_EQ(filtered("monocro #ffffff\nnega 2\nprint 1\n"), (Rgb{195, 195, 195}));
  // The negative is taken of the grey before the red tint, which gives 255 - 60 = 195 in red.
  // Negating after the tint would give (195, 255, 255) instead.
  EXPECT_EQ(filtered("monocro #ff0000\nnega 1\nprint 1\n"), (Rgb{195, 0, 0}));
  // Negation alone is 255 minus each component: 165, 195, 225.
  EXPECT_EQ(filtered("nega 1\nprint 1\n"), (Rgb{165, 195, 225}));
  EXPECT_EQ(filtered("monocro #ffffff\nmonocro off\nprint 1\n"), (Rgb{90, 60, 30}));
}

TEST_F(SceneScript, TalBlendsAStandingPicture) {
  // tal sets the centre picture's alpha to 128. The blue (0, 0, 200) is mixed at 128 with the
  // background (10, 20, 30) at 127 at (300, 300), inside the picture.
  run("ld c,\":c;stand.bmp\",1\ntal c,128,1\n");
  Rgb want{(uint8_t)(blendTable[0][128] + blendTable[10][127]), (uint8_t)(blendTable[0][128] + blendTable[20][127]),
           (uint8_t)(blendTable[200][128] + blendTable[30][127])};
  EXPECT_EQ(windowPixel(300, 300), want);
}

TEST_F(SceneScript, GaugesFillTheirShareOfTheWidth) {
  // bar takes its number, value, x, y, width, height, maximum and colour. Bar 0 fills 50 / 100 of
  // 200, which is 100 pixels (x 10..109, y 10..14). Bar 2 goes past the maximum: 150 / 100 of 200
  // gives 300 pixels (x 10..309).
  run("bar 0,50,10,10,200,5,100,#ff0000\nbar 1,0,10,20,200,5,100,#00ff00\n"
      "bar 2,150,10,30,200,5,100,#0000ff\nbar 3,5,10,40,200,5,0,#ffffff\nnega 0\nprint 1\n");
  EXPECT_EQ(windowPixel(10, 10), (Rgb{255, 0, 0}));
  EXPECT_EQ(windowPixel(109, 14), (Rgb{255, 0, 0}));
  EXPECT_EQ(windowPixel(110, 10), kBackground);
  EXPECT_EQ(windowPixel(10, 15), kBackground);
  EXPECT_EQ(windowPixel(10, 20), kBackground);      // value 0
  EXPECT_EQ(windowPixel(309, 30), (Rgb{0, 0, 255}));  // value 150 of 100
  EXPECT_EQ(windowPixel(310, 30), kBackground);
  EXPECT_EQ(windowPixel(10, 40), kBackground);      // maximum 0 draws nothing
  // barclear removes the bar, so the background shown again is not covered.
  run("bar 0,50,10,10,200,5,100,#ff0000\nprint 1\nbarclear\nbg \"bg.bmp\",1\n");
  EXPECT_EQ(windowPixel(10, 10), kBackground);
}

TEST_F(SceneScript, NumberDisplaysDrawTheirValueRightAligned) {
  if (platformOpenFont("", 24, 12, false) < 0) GTEST_SKIP() << "no Japanese fixed-pitch face is installed";
  run("prnum 0,7,100,100,12,24,#ff0000\nprnum 1,123,100,200,12,24,#ff0000\nprint 1\n");
  // The count allows for glyph edges by counting only strongly red pixels.
  auto redIn = [](int left, int right, int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; y++)
      for (int x = left; x < right; x++) count += windowPixel(x, y).r > 128 && windowPixel(x, y).g < 64;
    return count;
  };
  // The 12-pixel digits are placed so that the single 7 starts at 124, leaving 100..123 empty. The
  // 1 of 123 starts at 100.
  EXPECT_EQ(redIn(100, 124, 100, 124), 0);  // two blanks in front of 7
  EXPECT_GT(redIn(124, 136, 100, 124), 0);
  EXPECT_GT(redIn(100, 112, 200, 224), 0);  // 1 of 123
  run("prnum 0,7,100,100,12,24,#ff0000\nprint 1\nprnumclear\nbg \"bg.bmp\",1\n");
  EXPECT_EQ(redIn(100, 150, 100, 124), 0);
}

TEST_F(SceneScript, WindowEraseViewUnderModeSayaLeavesOutTheWindowsSprites) {
  const std::string scene =
      "lsp 9,\":c;red.bmp\",0,0\nlsp 10,\":c;green.bmp\",100,0\nlsp 200,\":c;red.bmp\",200,0\n"
      "bar 0,100,0,100,50,5,100,#0000ff\nprint 1\n";
  struct Case {
    int modeSaya, windowEraseView;
    bool windowLayersShown;
  } cases[] = {{0, 0, true}, {1, 0, true}, {0, 1, true}, {1, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode_saya " << c.modeSaya << ", window erase " << c.windowEraseView);
    run(scene);
    // The flags are set after the run, and composeScreen rebuilds composeImage with them. Only
    // when both are 1 do sprite 9 and the bar drop out, while sprites 10 and 200 stay.
    theEngine->modeSaya = c.modeSaya;
    theEngine->windowEraseView = c.windowEraseView;
    composeScreen(nullptr);
    ImageSlot& composed = theEngine->composeImage;
    EXPECT_EQ(slotPixel(composed, 5, 5), c.windowLayersShown ? kRed : kBackground);  // sprite 9
    EXPECT_EQ(slotPixel(composed, 5, 102), c.windowLayersShown ? (Rgb{0, 0, 255}) : kBackground);  // the bar
    EXPECT_EQ(slotPixel(composed, 105, 5), kGreen);  // sprite 10 is the scene's
    EXPECT_EQ(slotPixel(composed, 205, 5), kRed);
  }
}

struct ErrorCase {
  const char* lines;
  const char* message;
};

TEST_F(SceneScript, BadArgumentsEndTheRunWithAMessage) {
  // Each case's text must appear somewhere in the message log left when that line ends the run.
  ErrorCase cases[] = {
      {"vsp 3,1\n", "定義されていないスプライト3を使おうとしました。"},
      {"msp 4,1,1\n", "定義されていないスプライト4を使おうとしました。"},
      {"amsp 5,1,1\n", "定義されていないスプライト5を使おうとしました。"},
      {"lsp 256,\"red.bmp\",0,0\n", "スプライト番号256は範囲外です（0～255）。"},
      {"csp -2\n", "スプライト番号-2は範囲外です（0～255）。"},
      {"ld x,\"stand.bmp\",1\n", "立ち絵の位置xは使えません（l、c、r）。"},
      {"cl q,1\n", "立ち絵の位置qは使えません（l、c、r、a）。"},
      {"bar 100,1,1,1,1,1,1,#000000\n", "バー番号100は範囲外です（0～99）。"},
      {"prnum -1,1,1,1,1,1,#000000\n", "数字表示番号-1は範囲外です（0～99）。"},
      {"monocro red\n", "monocro命令の次は#rrggbbで色指定、もしくは、offでモノクロ指定を解除、です。"},
      {"print 7\n", "未定義のエフェクトを使いました"},
      {"print 19,100\n", "不正なエフェクト番号です。EFFECT命令をチェックしてください。"},
  };
  for (const ErrorCase& c : cases) {
    std::string log = run(c.lines);
    EXPECT_NE(log.find(c.message), std::string::npos) << c.lines << log;
  }
  EXPECT_NE(run("", "humanz 256\n").find("humanz指定が範囲外です。"), std::string::npos);
  EXPECT_NE(run("", "effect 1,10,100\n").find("effect命令の第一パラメータは2～255です。"), std::string::npos);
  // Clearing a sprite that was never loaded leaves no message, unlike vsp, msp and amsp on a
  // missing sprite.
  EXPECT_EQ(run("csp 9\n"), "");
}

TEST_F(SceneScript, QuakeShakesTheWindowAndEndsWhereItStarted) {
  folder_.script(game("", "bg \"bg.bmp\",1\nquakex 2,320\nquakey 1,160\n"));
  // The first steps happen 10 ms apart from the start of the quake.
  folder_.run("sleep 45\nshot " + folder_.path() + "/mid.bmp\n");
  EXPECT_EQ(windowPixel(0, 0), kBackground);
  std::string mid = folder_.read("mid.bmp");
  // 54 header bytes plus 640 x 480 x 3 pixel bytes make 921654.
  ASSERT_EQ(mid.size(), 921654u);
  const uint8_t* bits = (const uint8_t*)mid.data() + 54;
  // Some column at the left edge is black while the window is shifted right.
  EXPECT_EQ(pixelOf(bits, 640, 480, 0, 100), (Rgb{0, 0, 0}));
}

TEST_F(SceneScript, EveryQuakeFrameBlanksExactlyWhatTheShiftUncovered) {
  // A background whose pixels tell their column and row, never black.
  folder_.write("bg.bmp", bmp24(640, 480, [](int x, int y) {
    // Every pixel encodes its own place and is never black, because of the 0x80 in green. For x =
    // 600: red is 88 and green's low two bits are 2, so columnOf gives 88 + 512 = 600. Bits 2..3
    // of green hold y >> 8.
    return Rgb{(uint8_t)(x & 255), (uint8_t)(0x80 | x >> 8 | (y >> 8) << 2), (uint8_t)(y & 255)};
  }));
  auto columnOf = [](Rgb c) { return c.r | (c.g & 3) << 8; };
  auto rowOf = [](Rgb c) { return c.b | (c.g >> 2 & 3) << 8; };
  auto black = [](Rgb c) { return c == Rgb{0, 0, 0}; };
  for (bool horizontal : {true, false}) {
    SCOPED_TRACE(horizontal ? "quakex" : "quakey");
    folder_.script(game("", std::string("bg \"bg.bmp\",1\n") + (horizontal ? "quakex" : "quakey") + " 1,320\n"));
    std::string events;
    // Forty shots 7 ms apart cover 280 ms of the 320 ms quake.
    for (int i = 0; i < 40; i++) events += "sleep 7\nshot " + folder_.path() + "/f" + std::to_string(i) + ".bmp\n";
    folder_.run(events);
    int backShifts = 0;  // frames moved left or up
    for (int i = 0; i < 40; i++) {
      std::string shot = folder_.read("f" + std::to_string(i) + ".bmp");
      // Each shot is deleted once read, so the quakey pass cannot read a frame left by the quakex
      // pass. A missing shot reads short and is skipped.
      std::remove((folder_.path() + "/f" + std::to_string(i) + ".bmp").c_str());
      if (shot.size() != 921654u) continue;  // taken after the game ended
      const uint8_t* bits = (const uint8_t*)shot.data() + 54;
      // Along one line across the shift: position p of `length`.
      auto at = [&](int p) { return horizontal ? pixelOf(bits, 640, 480, p, 200) : pixelOf(bits, 640, 480, 300, p); };
      auto placeOf = [&](Rgb c) { return horizontal ? columnOf(c) : rowOf(c); };
      int length = horizontal ? 640 : 480, blank = 0;
      while (blank < length && black(at(blank))) blank++;
      if (blank == length) continue;  // taken before the background was shown
      if (blank > 0) {  // moved forward by `blank`: the picture starts right after the strip
        EXPECT_EQ(placeOf(at(blank)), 0) << "shot " << i;
        continue;
      }
      // With no leading strip, the first pixel's place tells how far the picture moved back.
      int shift = placeOf(at(0));  // moved back by this much
      // For example, with a shift of 3 across: pixels 637..639 must be black, and pixel 636 shows
      // column 639.
      for (int p = length - shift; p < length; p++) EXPECT_TRUE(black(at(p))) << "shot " << i << " at " << p;
      EXPECT_EQ(placeOf(at(length - 1 - shift)), length - 1) << "shot " << i;
      backShifts += shift > 0;
    }
    // This needs at least one backward frame, so that the strip checks above were actually
    // exercised.
    EXPECT_GT(backShifts, 0);
  }
}

TEST_F(SceneScript, AShrinkingBarOrNumberLeavesNothingBehind) {
  // 150 of 100 fills 300 pixels; then 50 fills 100.
  run("bar 0,150,10,10,200,5,100,#ff0000\nprint 1\nbar 0,50,10,10,200,5,100,#ff0000\nprint 1\n");
  EXPECT_EQ(windowPixel(109, 12), (Rgb{255, 0, 0}));
  EXPECT_EQ(windowPixel(110, 12), kBackground);
  EXPECT_EQ(windowPixel(250, 12), kBackground);
  EXPECT_EQ(windowPixel(309, 12), kBackground);
  if (platformOpenFont("", 24, 12, false) < 0) GTEST_SKIP() << "no Japanese fixed-pitch face is installed";
  auto redIn = [](int left, int right) {
    int count = 0;
    for (int y = 100; y < 124; y++)
      for (int x = left; x < right; x++) count += windowPixel(x, y).r > 128 && windowPixel(x, y).g < 64;
    return count;
  };
  // Nine characters, then three: the six that went must not stay.
  run("prnum 0,-12345678,100,100,12,24,#ff0000\nprint 1\n");
  EXPECT_GT(redIn(136, 208), 0);
  run("prnum 0,-12345678,100,100,12,24,#ff0000\nprint 1\nprnum 0,7,100,100,12,24,#ff0000\nprint 1\n");
  EXPECT_EQ(redIn(100, 124), 0);
  EXPECT_GT(redIn(124, 136), 0);
  // After the shrink, no red may remain anywhere the longer value reached.
  EXPECT_EQ(redIn(136, 240), 0);
}

TEST_F(SceneScript, Bw2aWritesColourAndMaskHalvesTrimmed) {
  // A 6 x 3 picture; everything transparent except two pixels of row 1.
  auto onBlack = [](int x, int y) { return (y == 1 && (x == 2 || x == 3)) ? Rgb{100, 50, 25} : Rgb{0, 0, 0}; };
  auto onWhite = [](int x, int y) {
    if (y == 1 && x == 2) return Rgb{100, 50, 25};        // opaque: same on both
    if (y == 1 && x == 3) return Rgb{130, 80, 55};        // half: mask 30
    return Rgb{255, 255, 255};
  };
  folder_.write("pic_b.bmp", bmp24(6, 3, onBlack));
  folder_.write("pic_w.bmp", bmp24(6, 3, onWhite));
  // bw2a reads pic_b.bmp and pic_w.bmp and writes out/pic.bmp, with a colour half and a mask half
  // side by side.
  run("bw2a \"pic\"\n");
  std::string out = folder_.read("out/pic.bmp");
  ASSERT_GT(out.size(), 54u);
  const uint8_t* bits = (const uint8_t*)out.data() + 54;
  int32_t width, height;
  memcpy(&width, out.data() + 18, 4);
  memcpy(&height, out.data() + 22, 4);
  EXPECT_EQ(width, 4);   // columns 0 and 5 trimmed: 2 x (6 - 2)
  EXPECT_EQ(height, 2);  // the top row trimmed
  EXPECT_EQ(pixelOf(bits, 4, 2, 0, 0), (Rgb{100, 50, 25}));
  // Each mask value is the white version minus the black one. It is 0 for the opaque pixel, 130 -
  // 100 = 30 for the half-transparent one, and 255 for the fully transparent row below.
  EXPECT_EQ(pixelOf(bits, 4, 2, 2, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(pixelOf(bits, 4, 2, 3, 0), (Rgb{30, 30, 30}));
  EXPECT_EQ(pixelOf(bits, 4, 2, 2, 1), (Rgb{255, 255, 255}));
  // Without its source pictures, bw2a writes no output.
  run("bw2a \"none\"\n");
  EXPECT_FALSE(folder_.exists("out/none.bmp"));
}

TEST_F(SceneScript, Bw2aKeepsToTheGameFolder) {
  // The game lies in inner/game; "../../pic" names pictures two folders up.
  std::filesystem::create_directories(folder_.path() + "/inner/game/out");
  auto onBlack = [](int, int) { return Rgb{100, 50, 25}; };
  for (const char* at : {"", "inner/game/"}) {
    folder_.write(std::string(at) + "pic_b.bmp", bmp24(4, 2, onBlack));
    folder_.write(std::string(at) + "pic_w.bmp", bmp24(4, 2, onBlack));
  }
  // The script sits in inner/game and names its pictures with "../../pic", which would leave the
  // folder. The run starts there through run's subfolder argument.
  folder_.write("inner/game/0.txt", platformUtf8ToSjis(game("", "bw2a \"../../pic\"\n")));
  folder_.run("", 600000, false, "inner/game");
  EXPECT_EQ(headless.messageLog, "");
  EXPECT_FALSE(folder_.exists("inner/pic.bmp"));  // out/../../pic.bmp
  EXPECT_FALSE(folder_.exists("pic.bmp"));
  // The output is written to the game's own out folder, and nothing is written outside it.
  EXPECT_TRUE(folder_.exists("inner/game/out/pic.bmp"));  // made from the game's own pictures
}

TEST_F(SceneScript, LongPictureNamesAreKeptWhole) {
  // Names of 259 bytes whose first 255 bytes (with the tag's options) name
  // other pictures: those must not load in their place.
  std::string p200(200, 'p'), q200(200, 'q');
  // Keyed on its top-left pixel, red elsewhere.
  folder_.write(p200 + std::string(51, 'p') + ".bmp",
                bmp24(20, 20, [](int x, int y) { return x + y == 0 ? Rgb{0, 0, 0} : kRed; }));
  folder_.write(q200 + std::string(48, 'q') + ".bmp", solidBmp(20, 20, kRed));
  // $0 ends as 200 + 51 p's plus ".bmp", which is 255 bytes and names the written file. $1 is
  // ":c;" + 248 q's + ".bmp", so 3 + 200 + 48 + 4 = 255 bytes.
  std::string names = "mov $0,\"" + p200 + "\"\nadd $0,\"" + std::string(51, 'p') + ".bmp\"\n" +
                      "mov $1,\":c;" + q200 + "\"\nadd $1,\"" + std::string(48, 'q') + ".bmp\"\n";
  // The extra ".bmp" makes each name 259 bytes, and no such file exists. The log stays empty and
  // neither sprite shows, so the names were not cut back to the 255-byte ones.
  EXPECT_EQ(run(names + "add $0,\".bmp\"\nadd $1,\".bmp\"\nlsp 0,$0,0,0\nlsp 1,$1,100,0\nprint 1\n"), "");
  EXPECT_EQ(windowPixel(5, 5), kBackground);
  EXPECT_EQ(windowPixel(105, 5), kBackground);
  run(names + "lsp 0,$0,0,0\nlsp 1,$1,100,0\nprint 1\n");
  EXPECT_EQ(windowPixel(5, 5), kRed);
  EXPECT_EQ(windowPixel(105, 5), kRed);
}

TEST(SceneAnimation, CellsStepWithTheirLoopMode) {
  GameFolder folder;
  // loadImage reads names relative to the working folder, and this test has no fixture to change
  // into the game folder.
  char* here = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(folder.path().c_str()), 0);
  // Three 10-pixel cells whose red is 0, 100 and 200 show which cell is current.
  folder.write("three.bmp", bmp24(30, 10, [](int x, int) { return Rgb{(uint8_t)(x / 10 * 100), 0, 0}; }));
  struct Case {
    const char* tag;
    std::vector<int> cells;
  } cases[] = {
      {":c/3,100,0;three.bmp", {1, 2, 0, 1, 2, 0}},
      {":c/3,100,1;three.bmp", {1, 2, 2, 2, 2, 2}},
      {":c/3,100,2;three.bmp", {1, 2, 1, 0, 1, 2}},
  };
  for (const Case& c : cases) {
    // A fresh engine for each case restarts the animation from cell 0.
    setUpEngine();
    Engine& e = *theEngine;
    e.spriteTag[0] = c.tag;
    loadImage(e.spriteImage[0], c.tag);
    e.spriteVisible[0] = 1;
    std::vector<int> seen;
    for (int step = 0; step < 6; step++) {
      // 101 ms is just over one 100 ms cell time, so each animateScene call advances exactly one
      // cell. Mode 0 loops, mode 1 stops on the last cell, and mode 2 goes back and forth.
      headless.nowMicros += 101000;
      animateScene();
      seen.push_back(e.spriteImage[0].cell);
      // The window pixel shows that animateScene redraws the window as well as changing the cell.
      EXPECT_EQ(windowPixel(0, 0).r, seen.back() * 100) << c.tag << " step " << step;
    }
    EXPECT_EQ(seen, c.cells) << c.tag;
  }
  if (chdir(here) != 0) perror("chdir");
  free(here);
}

}  // namespace
