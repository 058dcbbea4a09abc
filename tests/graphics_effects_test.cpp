// Transition effects on the virtual clock: every kind ends on the composed
// picture after the time its pacing gives, and the frames a test can catch
// in between show what each step draws.
#include "graphics_fixture.h"

using namespace graphics_test;

namespace {

Rgb oldColour(int x, int y) { return Rgb{(uint8_t)(x & 255), (uint8_t)(y & 255), 40}; }
Rgb newColour(int x, int y) { return Rgb{(uint8_t)(255 - (y & 255)), 90, (uint8_t)(x * 3 & 255)}; }

void paint(ImageSlot& slot, Rgb (*colour)(int, int)) {
  for (int y = 0; y < slot.image.height; y++)
    for (int x = 0; x < slot.image.width; x++) {
      uint8_t* p = slotRow(slot, y) + 3 * x;
      Rgb c = colour(x, y);
      p[0] = c.b, p[1] = c.g, p[2] = c.r;
    }
}

class Effects : public ::testing::Test {
 protected:
  void SetUp() override {
    here_ = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(folder_.path().c_str()), 0);
    // A mask of 16 x 16 whose blue grows left to right and top to bottom.
    folder_.write("mask.bmp", bmp24(16, 16, [](int x, int y) { return Rgb{0, 0, (uint8_t)(x * 8 + y * 7)}; }));
    folder_.write("black.bmp", solidBmp(4, 4, Rgb{0, 0, 0}));
  }
  void TearDown() override {
    if (chdir(here_) != 0) perror("chdir");
    free(here_);
  }
  // Old picture on the screen and in the window, new picture composed.
  void prepare(int width = 640, int height = 480) {
    setUpEngine(width, height);
    Engine& e = *theEngine;
    paint(e.screenImage, oldColour);
    paint(e.composeImage, newColour);
    paintWindowFromScreen();
  }
  // Runs an effect; gives the virtual milliseconds it took.
  uint32_t timed(int kind, int duration, const char* mask = "", const DirtyRect* rect = nullptr) {
    uint32_t start = platformTicks();
    runEffect(kind, duration, mask, rect);
    return platformTicks() - start;
  }
  void expectWindowAndScreen(Rgb (*colour)(int, int), const char* what) {
    Engine& e = *theEngine;
    for (int y = 0; y < e.screenHeight; y += 7)
      for (int x = 0; x < e.screenWidth; x += 5) {
        ASSERT_EQ(windowPixel(x, y), colour(x, y)) << what << " window at " << x << "," << y;
        ASSERT_EQ(slotPixel(e.screenImage, x, y), colour(x, y)) << what << " screen at " << x << "," << y;
      }
  }
  // A picture the window showed, caught by a `shot` event.
  std::string shotAfter(int ms) {
    std::string error;
    if (!headlessParseEvents("sleep " + std::to_string(ms) + "\nshot " + folder_.path() + "/shot.bmp\n", error))
      ADD_FAILURE() << error;
    return folder_.path() + "/shot.bmp";
  }
  Rgb shotPixel(int x, int y) {
    std::string shot = folder_.read("shot.bmp");
    if (shot.size() < 54) return Rgb{1, 2, 3};
    return pixelOf((const uint8_t*)shot.data() + 54, headless.width, headless.height, x, y);
  }
  GameFolder folder_;
  char* here_ = nullptr;
};

TEST_F(Effects, EveryKindEndsOnTheComposedPictureAtItsPace) {
  struct Case {
    int kind, duration;
    const char* mask;
    uint32_t ms640, ms800;  // virtual time, effectBlank (30) included
  } cases[] = {
      {1, 0, "", 0, 0},
      {2, 160, "", 190, 190},     {3, 160, "", 190, 190},     {4, 160, "", 190, 190},
      {5, 160, "", 190, 190},
      {6, 160, "", 49 * 3 + 30, 61 * 4 + 30},    // s = 0, 24 .. 1152 (1440), step (W d / 640) / 48
      {7, 160, "", 49 * 3 + 30, 61 * 4 + 30},
      {8, 160, "", 43 * 3 + 30, 53 * 4 + 30},    // s up to 1008 (1248), step (H d / 480) / 42
      {9, 160, "", 43 * 3 + 30, 53 * 4 + 30},
      // The fades last their time: level 255 comes at 254 / 256 of it (the
      // last step then handles its message, 1 ms), whatever the time a level.
      {10, 160, "", 160 + 30, 160 + 30},
      {10, 500, "", 498 + 30, 498 + 30},
      {15, 500, "mask.bmp", 497 + 30, 497 + 30},
      {18, 500, "mask.bmp", 500 + 30, 500 + 30},  // level 512 at 511 / 512 of the time
      {10, 0, "", 30, 30},                       // no duration: at once
      {11, 160, "", 160 + 30, 100 * 2 + 30},     // W / 8 steps of (W d / 640) / 80
      {12, 160, "", 160 + 30, 100 * 2 + 30},
      {13, 160, "", 160 + 30, 100 * 2 + 30},     // H / 6 steps of (H d / 480) / 80
      {14, 160, "", 160 + 30, 100 * 2 + 30},
      {15, 1024, "mask.bmp", 254 * 4 + 30, 254 * 4 + 30},
      {15, 1024, "black.bmp", 254 * 4 + 30, 254 * 4 + 30},
      {15, 1024, "nomask.bmp", 30, 30},          // no mask: at once
      {17, 160, "", 6 * 16 + 30, 6 * 16 + 30},
      {18, 1024, "mask.bmp", 511 * 2 + 30, 511 * 2 + 30},
      {18, 1024, "nomask.bmp", 30, 30},
  };
  for (bool wide : {false, true}) {
    for (const Case& c : cases) {
      prepare(wide ? 800 : 640, wide ? 600 : 480);
      std::string what = "kind " + std::to_string(c.kind) + " " + c.mask + (wide ? " 800" : " 640");
      EXPECT_EQ(timed(c.kind, c.duration, c.mask), wide ? c.ms800 : c.ms640) << what;
      expectWindowAndScreen(newColour, what.c_str());
      DirtyRect& d = theEngine->dirtyRect;
      EXPECT_TRUE(d.left == 0 && d.top == 0 && d.right == 0 && d.bottom == 0) << what;
    }
  }
}

TEST_F(Effects, OnlyTheRectangleChanges) {
  for (int kind : {1, 2, 5, 6, 9, 10, 15, 18}) {
    prepare();
    DirtyRect r{100, 50, 119, 80};
    timed(kind, 160, "mask.bmp", &r);
    Engine& e = *theEngine;
    for (int y = 0; y < 480; y += 3)
      for (int x = 0; x < 640; x += 3) {
        bool inside = x >= 100 && x <= 119 && y >= 50 && y <= 80;
        Rgb want = inside ? newColour(x, y) : oldColour(x, y);
        ASSERT_EQ(slotPixel(e.screenImage, x, y), want) << "kind " << kind << " at " << x << "," << y;
        ASSERT_EQ(windowPixel(x, y), want) << "kind " << kind << " at " << x << "," << y;
      }
  }
}

TEST_F(Effects, FirstStepOfBlindsShowsEverySixteenthColumn) {
  prepare();
  DirtyRect r{10, 0, 29, 479};
  shotAfter(5);
  timed(2, 160, "", &r);
  for (int x = 0; x < 40; x++) {
    bool fresh = x == 10 || x == 26;
    EXPECT_EQ(shotPixel(x, 100), fresh ? newColour(x, 100) : oldColour(x, 100)) << x;
  }
}

TEST_F(Effects, HalfWayThroughACrossFadeAlternateBytesCarryTheLastTwoLevels) {
  prepare();
  // 2 ms a level: the step of level 128 (byte offset 0) follows that of 127 (offset 1).
  shotAfter(255);
  timed(10, 512);
  std::string shot = folder_.read("shot.bmp");
  ASSERT_EQ(shot.size(), 921654u);
  const uint8_t* window = (const uint8_t*)shot.data() + 54;
  std::vector<uint8_t> oldBits(921600), newBits(921600);
  ImageSlot oldSlot, newSlot;
  recreateSlot(oldSlot, 640, 480, 24);
  recreateSlot(newSlot, 640, 480, 24);
  paint(oldSlot, oldColour);
  paint(newSlot, newColour);
  for (size_t i = 0; i < 921600; i++) {
    uint32_t level = i % 2 == 0 ? 128 : 127;
    uint8_t want = (uint8_t)(blendTable[255 - level][oldSlot.image.bits[i]] + blendTable[level][newSlot.image.bits[i]]);
    ASSERT_EQ(window[i], want) << "byte " << i;
  }
}

TEST_F(Effects, MaskWipeCopiesThePixelsWhoseMaskIsReached) {
  prepare();
  shotAfter(40);  // about level 10 with 4 ms a level
  timed(15, 1024, "mask.bmp");
  int seenNew = 0, seenOld = 0;
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) {
      int m = x * 8 + y * 7;
      Rgb shown = shotPixel(x + 32, y + 48);  // the mask repeats every 16 pixels
      if (m <= 8) {
        EXPECT_EQ(shown, newColour(x + 32, y + 48)) << x << "," << y;
      }
      if (m >= 12) {
        EXPECT_EQ(shown, oldColour(x + 32, y + 48)) << x << "," << y;
      }
      seenNew += shown == newColour(x + 32, y + 48);
      seenOld += shown == oldColour(x + 32, y + 48);
    }
  EXPECT_GT(seenNew, 0);
  EXPECT_GT(seenOld, 0);
}

TEST_F(Effects, SoftMaskWipeMixesEachPixelByHowFarTheLevelPassedItsMask) {
  prepare();
  shotAfter(700);  // 2 ms a level: caught in the sleep after the step of level 350
  timed(18, 1024, "mask.bmp");
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) {
      int w = 350 - (x * 8 + y * 7);
      Rgb o = oldColour(x + 64, y + 16), n = newColour(x + 64, y + 16), want = n;
      if (w < 1) want = o;
      if (w >= 1 && w <= 254) {
        auto mixed = [w](uint8_t a, uint8_t b) { return (uint8_t)(blendTable[255 - w][a] + blendTable[w][b]); };
        want = Rgb{mixed(o.r, n.r), mixed(o.g, n.g), mixed(o.b, n.b)};
      }
      EXPECT_EQ(shotPixel(x + 64, y + 16), want) << x << "," << y;
    }
}

TEST_F(Effects, MosaicOutLeavesBlocksAndThePictureForMosaicIn) {
  prepare();
  shotAfter(1);
  uint32_t ms = timed(16, 160);
  EXPECT_EQ(ms, 6u * 16 + 30);
  Engine& e = *theEngine;
  // The last step used blocks of 160 from the bottom-left corner.
  for (int y : {0, 159, 319, 320, 479})
    for (int x : {0, 159, 160, 639}) {
      Rgb want = oldColour(x / 160 * 160, 479 - (479 - y) / 160 * 160);
      EXPECT_EQ(windowPixel(x, y), want) << x << "," << y;
      EXPECT_EQ(slotPixel(e.screenImage, x, y), want) << x << "," << y;
    }
  // The first step, with blocks of 5.
  EXPECT_EQ(shotPixel(7, 478), oldColour(5, 479));
  EXPECT_EQ(e.dirtyRect.right, 639);
  EXPECT_EQ(e.dirtyRect.bottom, 479);
  timed(17, 160);
  expectWindowAndScreen(newColour, "mosaic in");
}

TEST_F(Effects, PushFromTheLeftSlidesTheOldPictureRight) {
  prepare();
  shotAfter(3);  // after the second step: 16 pixels pushed in
  timed(11, 160);
  EXPECT_EQ(shotPixel(0, 10), newColour(624, 10));
  EXPECT_EQ(shotPixel(15, 10), newColour(639, 10));
  EXPECT_EQ(shotPixel(16, 10), oldColour(0, 10));
  EXPECT_EQ(shotPixel(100, 10), oldColour(84, 10));
}

TEST(EffectScripts, DefinedEffectsPaceThePrintCommand) {
  GameFolder folder;
  folder.write("bg.bmp", solidBmp(640, 480, Rgb{10, 20, 30}));
  const std::string define = "effect 2,2,160\neffect 3,15,1024,\"mask.bmp\"\neffectblank 10\n";
  folder.script(game(define, "bg \"bg.bmp\",2\n"));
  folder.run();
  uint32_t blinds = platformTicks();
  EXPECT_EQ(windowPixel(3, 3), (Rgb{10, 20, 30}));
  folder.script(game(define, "bg \"bg.bmp\",1\n"));
  folder.run();
  uint32_t instant = platformTicks();
  EXPECT_EQ(windowPixel(3, 3), (Rgb{10, 20, 30}));
  EXPECT_EQ(blinds - instant, 170u);  // 16 steps of 10 ms, then effectblank
}

}  // namespace
