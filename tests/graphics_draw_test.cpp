// Image tags and loading, and drawImage in every mode, depth and blend case.
#include "graphics_fixture.h"
#include "script/script.h"

using namespace graphics_test;

namespace {


using ImageTags = InGameFolder;

// A tag puts options after ':' up to ';', then the file name. A letter picks the mode: c is copy,
// a is alpha, and l, no letter or an unknown x is left-up. '/cells,time,loop' sets the animation,
// spaces are skipped, and file names match regardless of case.
TEST_F(ImageTags, OptionsSetModeKeyAndAnimation) {
  folder_.write("a.bmp", solidBmp(6, 2, Rgb{1, 2, 3}));
  struct Case {
    const char* tag;
    int32_t mode, cells, time, loop;
  } cases[] = {
      {"a.bmp", TRANS_LEFTUP, 1, 0, 0},
      {":c;a.bmp", TRANS_COPY, 1, 0, 0},
      {":a;a.bmp", TRANS_ALPHA, 1, 0, 0},
      {":  l/3,160,2;a.bmp", TRANS_LEFTUP, 3, 160, 2},
      {":c/2,50,1;A.BMP", TRANS_COPY, 2, 50, 1},
      {":/3,<100,200,300>,0;a.bmp", TRANS_LEFTUP, 3, -1, 0},
      {":x/2,10,0;a.bmp", TRANS_LEFTUP, 2, 10, 0},
  };
  for (const Case& c : cases) {
    ImageSlot slot;
    loadImage(slot, c.tag);
    EXPECT_TRUE(slot.present) << c.tag;
    EXPECT_EQ(slot.transMode, c.mode) << c.tag;
    EXPECT_EQ(slot.cellCount, c.cells) << c.tag;
    EXPECT_EQ(slot.cellTime, c.time) << c.tag;
    EXPECT_EQ(slot.loopMode, c.loop) << c.tag;
  }
  ImageSlot timed;
  // A '<...>' list gives each cell its own time, and cellTime then reads -1.
  loadImage(timed, ":/3,<100,200,300>,0;a.bmp");
  EXPECT_EQ(timed.cellTimes, (std::vector<int32_t>{100, 200, 300}));
}

TEST_F(ImageTags, KeysAreReadFromTheTag) {
  folder_.write("a.bmp", solidBmp(2, 2, Rgb{1, 2, 3}));
  ImageSlot slot;
  // '#' takes a six-digit hex colour as the key and '!' takes a palette index; both switch the
  // slot to key mode.
  loadImage(slot, ":#ff00fe;a.bmp");
  EXPECT_EQ(slot.transMode, TRANS_KEY);
  EXPECT_EQ(slot.keyRed, 255);
  EXPECT_EQ(slot.keyGreen, 0);
  EXPECT_EQ(slot.keyBlue, 254);
  loadImage(slot, ":!17;a.bmp");
  EXPECT_EQ(slot.transMode, TRANS_KEY);
  EXPECT_EQ(slot.keyIndex, 17);
}

TEST_F(ImageTags, DefaultModeComesFromTransmodeAndMissingFilesAreSilent) {
  folder_.write("x.bmp", solidBmp(8, 2, Rgb{1, 2, 3}));
  // Without a mode letter, the mode comes from defaultTransMode.
  theEngine->defaultTransMode = TRANS_ALPHA;
  ImageSlot slot;
  loadImage(slot, "x.bmp");
  EXPECT_EQ(slot.transMode, TRANS_ALPHA);
  // In alpha mode the 8-pixel-wide file gives 4-pixel cells, because the picture and its mask
  // stand side by side.
  EXPECT_EQ(cellWidth(slot), 4);
  loadImage(slot, "missing.bmp");
  EXPECT_FALSE(slot.present);
  loadImage(slot, "picture.png");  // no decoder for it
  EXPECT_FALSE(slot.present);
  // With placeholderPictures set, a missing file loads as a 1×1 picture instead.
  theEngine->placeholderPictures = 1;
  loadImage(slot, "missing.bmp");
  ASSERT_TRUE(slot.present);
  EXPECT_EQ(slot.image.width, 1);
  EXPECT_EQ(slot.image.height, 1);
}

TEST_F(ImageTags, ShownFilesAreLoggedOnceInUpperCase) {
  folder_.write("a.bmp", solidBmp(2, 2, Rgb{1, 2, 3}));
  ImageSlot slot;
  loadImage(slot, ":c;a.bmp");
  // Nothing is logged while fileLogEnabled is 0.
  EXPECT_EQ(theEngine->fileLogCount, 0);
  theEngine->fileLogEnabled = 1;
  loadImage(slot, ":c;a.bmp");
  loadImage(slot, "A.bmp");
  loadImage(slot, "gone.bmp");
  // A.bmp matches the already logged A.BMP and is skipped, while the missing gone.bmp is still
  // logged.
  ASSERT_EQ(theEngine->fileLogCount, 2);
  EXPECT_EQ(theEngine->fileLog[0], "A.BMP");
  EXPECT_EQ(theEngine->fileLog[1], "GONE.BMP");
}

// Tags that end the run with a message: run as a game to see it.
TEST(ImageTagErrors, MalformedTagsAndUndecodableFilesEndTheRun) {
  struct Case {
    const char* tag;
    const char* message;
  } cases[] = {
      {":l/3,160;a.bmp", "== タグエラー ==\nタグの指定がおかしいです。"},
      {":l/3,160,2", "== タグエラー ==\nタグの指定がおかしいです。"},
      {":l/0,160,0;a.bmp", "== タグエラー ==\nタグの指定がおかしいです。"},
      {":l/3,<1,2;a.bmp", "== タグエラー ==\nタグの指定がおかしいです。"},
      {":l/2,<1,2,0;a.bmp", "== タグエラー ==\nタグの指定がおかしいです。"},
      {":l/2,10,3;a.bmp", "== エラー ==\nアニメーションのループモード3は使えません（0～2）。"},
      {":#12zz56;a.bmp", "== 構文エラー ==\nカラー指定が間違っています。"},
      {"bad.bmp", "== エラー ==\nロード失敗!"},
  };
  // Each case gets its own game folder holding a good picture and a broken one, and the expected
  // message is looked up as a substring of the log.
  for (const Case& c : cases) {
    GameFolder folder;
    folder.write("a.bmp", solidBmp(4, 2, Rgb{1, 2, 3}));
    folder.write("bad.bmp", "BM not really");
    folder.script(game("", std::string("lsp 1,\"") + c.tag + "\",0,0\n"));
    folder.run();
    EXPECT_NE(headless.messageLog.find(c.message), std::string::npos) << c.tag << "\n" << headless.messageLog;
  }
}

// drawImage against the arithmetic written out per pixel.
struct DrawCase {
  const char* what;
  int depth;
  int32_t mode;
  int32_t alpha;
};

// w is the weight of the source: each channel is blendTable[s][w] + blendTable[d][255 - w].
Rgb blend(Rgb src, Rgb dst, uint32_t w) {
  auto ch = [w](uint8_t s, uint8_t d) { return (uint8_t)(blendTable[s][w] + blendTable[d][255 - w]); };
  return Rgb{ch(src.r, dst.r), ch(src.g, dst.g), ch(src.b, dst.b)};
}

// Each pixel of the background gets its own values, wrapping at 256, so any misplaced write shows.
Rgb background(int x, int y) { return Rgb{(uint8_t)(x * 7), (uint8_t)(y * 11), (uint8_t)(x * y)}; }

TEST_F(InGameFolder, DrawImageFollowsTheArithmeticOfEveryModeDepthAndLevel) {
  const int w = 6, h = 3, px = 5, py = 7;
  // Colours 0 and 1 differ by one in blue, so a key must match exactly; colour 2 is the key used
  // below.
  std::vector<Rgb> palette = {{12, 34, 56}, {12, 34, 57}, {200, 100, 0}, {0, 0, 0}, {255, 255, 255}, {9, 8, 7}};
  // The top-left pixel is always index 0, the left-up key. Index 0 also recurs wherever x + 2y is
  // a multiple of 6, such as (4,1), and those pixels are keyed too.
  auto colourIndex = [](int x, int y) { return (x == 0 && y == 0) ? 0 : (x + 2 * y) % 6; };
  auto colour = [&](int x, int y) { return palette[colourIndex(x, y)]; };
  auto maskValue = [](int x, int y) { return (uint8_t)(x * 50 + y * 3); };
  folder_.write("c24.bmp", bmp24(w, h, colour));
  // The alpha picture is twice as wide, with the colour on the left half and the mask on the
  // right.
  folder_.write("a24.bmp", bmp24(2 * w, h, [&](int x, int y) {
                  if (x < w) return colour(x, y);
                  uint8_t m = maskValue(x - w, y);
                  return Rgb{(uint8_t)(255 - m), 77, m};  // only the blue byte counts
                }));
  folder_.write("c8.bmp", bmp8(w, h, palette, colourIndex));

  DrawCase cases[] = {
      {"copy 24", 24, TRANS_COPY, -1},        {"copy 24 level", 24, TRANS_COPY, 100},
      {"leftup 24", 24, TRANS_LEFTUP, -1},    {"leftup 24 level", 24, TRANS_LEFTUP, 100},
      {"key 24", 24, TRANS_KEY, -1},          {"key 24 level", 24, TRANS_KEY, 100},
      {"alpha 24", 24, TRANS_ALPHA, -1},      {"alpha 24 level", 24, TRANS_ALPHA, 100},
      {"copy 8", 8, TRANS_COPY, -1},          {"copy 8 level", 8, TRANS_COPY, 100},
      {"leftup 8", 8, TRANS_LEFTUP, -1},      {"leftup 8 level", 8, TRANS_LEFTUP, 100},
      {"key 8", 8, TRANS_KEY, -1},            {"key 8 level", 8, TRANS_KEY, 100},
      {"alpha 8 draws nothing", 8, TRANS_ALPHA, -1},
  };
  Engine& e = *theEngine;
  for (const DrawCase& c : cases) {
    ImageSlot slot;
    // 8-bit cases use the palette file, alpha cases the file with a mask, and the rest the plain
    // 24-bit file. Each is loaded as copy and then given the mode under test.
    const char* file = c.depth == 8 ? "c8.bmp" : c.mode == TRANS_ALPHA ? "a24.bmp" : "c24.bmp";
    loadImage(slot, (std::string(":c;") + file).c_str());
    slot.transMode = c.mode;
    slot.alpha = c.alpha;
    slot.keyRed = 200, slot.keyGreen = 100, slot.keyBlue = 0;  // palette colour 2
    slot.keyIndex = 2;
    // Paints the 20×20 background one pixel at a time, with colours packed as 0xRRGGBB.
    for (int y = 0; y < 20; y++)
      for (int x = 0; x < 20; x++) {
        Rgb b = background(x, y);
        fillSlot(e.composeImage, x, y, x + 1, y + 1, (uint32_t)b.r << 16 | b.g << 8 | b.b);
      }
    drawImage(slot, e.composeImage, nullptr, px, py);
    for (int y = 0; y < 20; y++)
      for (int x = 0; x < 20; x++) {
        Rgb dst = background(x, y), want = dst;
        int sx = x - px, sy = y - py;
        // An 8-bit picture in alpha mode leaves the background untouched.
        bool inside = sx >= 0 && sx < w && sy >= 0 && sy < h && !(c.depth == 8 && c.mode == TRANS_ALPHA);
        if (inside) {
          Rgb src = colour(sx, sy);
          int index = colourIndex(sx, sy);
          bool isKey = (c.mode == TRANS_LEFTUP && index == 0) || (c.mode == TRANS_KEY && index == 2);
          if (c.mode == TRANS_ALPHA) {
            uint32_t m = maskValue(sx, sy);
            // The mask value m is transparency: the source weight is 255 - m, scaled through
            // blendTable by the level when one is given. At (0,0) m is 0, so without a level the
            // source is copied.
            uint32_t u = c.alpha < 0 ? 255 - m : blendTable[255 - m][c.alpha];
            want = blend(src, dst, u);
          } else if (!isKey) {
            // Without a level (-1) an unkeyed pixel is copied; at level 100 it is blended with
            // source weight 100.
            want = c.alpha < 0 ? src : blend(src, dst, (uint32_t)c.alpha);
          }
        }
        ASSERT_EQ(slotPixel(e.composeImage, x, y), want) << c.what << " at " << x << "," << y;
      }
  }
}

TEST_F(InGameFolder, KeyedPictureLeavesExactlyTheKeyColour) {
  Engine& e = *theEngine;
  folder_.write("k.bmp", bmp24(2, 1, [](int x, int) { return x == 0 ? Rgb{12, 34, 56} : Rgb{12, 34, 57}; }));
  fillSlot(e.composeImage, 0, 0, 640, 480, 0x010203);
  ImageSlot slot;
  loadImage(slot, ":l;k.bmp");
  drawImage(slot, e.composeImage, nullptr, 0, 0);
  // Left-up keys only the top-left colour, so the neighbour that is one step off in blue is drawn.
  EXPECT_EQ(slotPixel(e.composeImage, 0, 0), (Rgb{1, 2, 3}));
  EXPECT_EQ(slotPixel(e.composeImage, 1, 0), (Rgb{12, 34, 57}));
}

TEST_F(InGameFolder, HalfMaskOverWhiteGivesHalfGrey) {
  Engine& e = *theEngine;
  folder_.write("m.bmp", bmp24(2, 1, [](int x, int) { return x == 0 ? Rgb{0, 0, 0} : Rgb{128, 128, 128}; }));
  fillSlot(e.composeImage, 0, 0, 640, 480, 0xFFFFFF);
  ImageSlot slot;
  loadImage(slot, ":a;m.bmp");
  drawImage(slot, e.composeImage, nullptr, 3, 3);
  // A black source with a mask of 128 over white gives a grey of 128.
  EXPECT_EQ(slotPixel(e.composeImage, 3, 3), (Rgb{128, 128, 128}));
}

TEST_F(InGameFolder, DrawingIsClippedAtEveryEdgeAndToTheClipRectangle) {
  Engine& e = *theEngine;
  // Column x of the picture has red x, row y has green y.
  folder_.write("g.bmp", bmp24(50, 40, [](int x, int y) { return Rgb{(uint8_t)x, (uint8_t)y, 9}; }));
  ImageSlot slot;
  loadImage(slot, ":c;g.bmp");
  struct Case {
    int x, y;
  } places[] = {{-10, 5}, {5, -7}, {620, 5}, {5, 460}, {-45, -35}, {630, 470}, {700, 5}, {5, -40}};
  // The places run off each edge and corner, and (700,5) and (5,-40) are wholly off screen and
  // draw nothing.
  for (const Case& p : places) {
    fillSlot(e.composeImage, 0, 0, 640, 480, 0);
    drawImage(slot, e.composeImage, nullptr, p.x, p.y);
    for (int y = 0; y < 480; y++)
      for (int x = 0; x < 640; x++) {
        int sx = x - p.x, sy = y - p.y;
        // Red and green give the source column and row, so each pixel shows where it came from.
        Rgb want = (sx >= 0 && sx < 50 && sy >= 0 && sy < 40) ? Rgb{(uint8_t)sx, (uint8_t)sy, 9} : Rgb{0, 0, 0};
        ASSERT_EQ(slotPixel(e.composeImage, x, y), want) << p.x << "," << p.y << " at " << x << "," << y;
      }
  }
  fillSlot(e.composeImage, 0, 0, 640, 480, 0);
  DirtyRect clip{10, 10, 20, 15};
  // The clip rectangle is inclusive on every side, as the checks x <= 20 and y <= 15 show.
  drawImage(slot, e.composeImage, &clip, 0, 0);
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 50; x++) {
      bool inside = x >= 10 && x <= 20 && y >= 10 && y <= 15;
      Rgb want = inside ? Rgb{(uint8_t)x, (uint8_t)y, 9} : Rgb{0, 0, 0};
      ASSERT_EQ(slotPixel(e.composeImage, x, y), want) << x << "," << y;
    }
}

TEST_F(InGameFolder, ScreenWidePicturesAreClippedAtTheTopAndBottom) {
  Engine& e = *theEngine;
  folder_.write("wide.bmp", bmp24(640, 40, [](int x, int y) { return Rgb{(uint8_t)x, (uint8_t)y, 5}; }));
  ImageSlot slot;
  loadImage(slot, ":c;wide.bmp");
  for (int top : {-7, 0, 200, 460}) {
    fillSlot(e.composeImage, 0, 0, 640, 480, 0);
    drawImage(slot, e.composeImage, nullptr, 0, top);
    for (int y = 0; y < 480; y++)
      for (int x = 0; x < 640; x += 13) {
        int sy = y - top;
        Rgb want = (sy >= 0 && sy < 40) ? Rgb{(uint8_t)x, (uint8_t)sy, 5} : Rgb{0, 0, 0};
        ASSERT_EQ(slotPixel(e.composeImage, x, y), want) << top << " at " << x << "," << y;
      }
  }
}

TEST_F(InGameFolder, OnlyTheCurrentCellIsDrawn) {
  Engine& e = *theEngine;
  folder_.write("cells.bmp", bmp24(6, 1, [](int x, int) { return Rgb{(uint8_t)(10 * x), 0, 0}; }));
  ImageSlot slot;
  loadImage(slot, ":c/3,100,0;cells.bmp");
  // Six pixels in three cells make two-pixel cells, so cell 2 is source columns 4 and 5 (red 40
  // and 50), drawn at x 0 and 1.
  slot.cell = 2;
  fillSlot(e.composeImage, 0, 0, 640, 480, 0);
  drawImage(slot, e.composeImage, nullptr, 0, 0);
  EXPECT_EQ(slotPixel(e.composeImage, 0, 0), (Rgb{40, 0, 0}));
  EXPECT_EQ(slotPixel(e.composeImage, 1, 0), (Rgb{50, 0, 0}));
  EXPECT_EQ(slotPixel(e.composeImage, 2, 0), (Rgb{0, 0, 0}));
}

}  // namespace
