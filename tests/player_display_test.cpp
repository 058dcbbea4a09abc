// Where the window's picture goes at any window size, and how pointer
// positions come back to the picture; the player's settings file.
#include <gtest/gtest.h>

#include <string>

#include "platform/common/player_settings.h"
#include "platform/common/scaling.h"
#include "game_fixture.h"

namespace {

struct LayoutCase {
  const char* what;
  int drawableWidth, drawableHeight;
  ScaleMode mode;
  // The expected placement: the test compares x, y, width, height, wholeFactor and linear.
  ScaledLayout expected;
};

TEST(Scaling, LayoutKeepsTheAspectInEveryMode) {
  // The canvas: a 640 x 480 picture under a 20-row menu strip.
  const LayoutCase cases[] = {
      {"own size, any mode", 640, 500, SCALE_SHARP_SMOOTH, {0, 0, 640, 500, 0, false}},
      {"own size, smooth", 640, 500, SCALE_SMOOTH, {0, 0, 640, 500, 0, false}},
      {"exactly twice, sharp-smooth", 1280, 1000, SCALE_SHARP_SMOOTH, {0, 0, 1280, 1000, 0, false}},
      {"exactly twice, smooth", 1280, 1000, SCALE_SMOOTH, {0, 0, 1280, 1000, 0, true}},
      {"non-integer, sharp: whole times in a border", 1000, 700, SCALE_SHARP, {180, 100, 640, 500, 0, false}},
      {"non-integer, sharp-smooth: once by nearest, then filtered", 1000, 700, SCALE_SHARP_SMOOTH,
       {52, 0, 896, 700, 1, true}},
      {"non-integer, smooth", 1000, 700, SCALE_SMOOTH, {52, 0, 896, 700, 0, true}},
      {"wide screen, sharp: twice in a border", 1920, 1080, SCALE_SHARP, {320, 40, 1280, 1000, 0, false}},
      {"wide screen, sharp-smooth: twice, then filtered", 1920, 1080, SCALE_SHARP_SMOOTH,
       {269, 0, 1382, 1080, 2, true}},
      {"handheld 1280x800, sharp-smooth", 1280, 800, SCALE_SHARP_SMOOTH, {128, 0, 1024, 800, 1, true}},
      {"tall, width decides", 800, 1200, SCALE_SMOOTH, {0, 287, 800, 625, 0, true}},
      {"smaller than the picture, sharp: filtered down", 320, 250, SCALE_SHARP, {0, 0, 320, 250, 0, true}},
  };
  for (const LayoutCase& c : cases) {
    // The canvas is 640 x 500 in every case, the picture plus its strip.
    ScaledLayout l = layOutScaled(640, 500, c.drawableWidth, c.drawableHeight, c.mode);
    EXPECT_EQ(l.x, c.expected.x) << c.what;
    EXPECT_EQ(l.y, c.expected.y) << c.what;
    EXPECT_EQ(l.width, c.expected.width) << c.what;
    EXPECT_EQ(l.height, c.expected.height) << c.what;
    EXPECT_EQ(l.wholeFactor, c.expected.wholeFactor) << c.what;
    EXPECT_EQ(l.linear, c.expected.linear) << c.what;
  }
}

struct MappingCase {
  const char* what;
  // Window sizes are in points and drawable sizes in pixels; the high-density cases have twice as
  // many pixels as points.
  int windowWidth, windowHeight, drawableWidth, drawableHeight;
  ScaleMode mode;
};

// Every canvas pixel's centre, taken to the window and back, is that pixel;
// a window point maps to the pixel it lies on, and the border lies outside.
TEST(Scaling, PointerPositionsComeBackExactly) {
  const MappingCase cases[] = {
      {"own size", 640, 500, 640, 500, SCALE_SHARP_SMOOTH},
      {"three times, sharp", 1920, 1500, 1920, 1500, SCALE_SHARP},
      {"non-integer, smooth", 1000, 700, 1000, 700, SCALE_SMOOTH},
      {"non-integer, sharp, in a border", 1000, 700, 1000, 700, SCALE_SHARP},
      {"high density: twice the pixels of the points", 1000, 700, 2000, 1400, SCALE_SHARP_SMOOTH},
      {"high density, sharp", 800, 600, 1600, 1200, SCALE_SHARP},
  };
  for (const MappingCase& c : cases) {
    // The layout is made from the drawable size, while the mappings take both sizes.
    ScaledLayout l = layOutScaled(640, 500, c.drawableWidth, c.drawableHeight, c.mode);
    // Every seventh row, but every column in it.
    for (int cy = 0; cy < 500; cy += 7) {
      for (int cx = 0; cx < 640; cx++) {
        int wx, wy, bx, by;
        // The pixel's position in window points goes back through `windowToCanvas` and must land
        // on the same pixel.
        canvasToWindow(l, 640, 500, c.windowWidth, c.windowHeight, c.drawableWidth, c.drawableHeight, cx, cy, &wx,
                       &wy);
        windowToCanvas(l, 640, 500, c.windowWidth, c.windowHeight, c.drawableWidth, c.drawableHeight, wx, wy, &bx,
                       &by);
        ASSERT_EQ(bx, cx) << c.what << " at " << cx << "," << cy;
        ASSERT_EQ(by, cy) << c.what << " at " << cx << "," << cy;
      }
    }
    // The window's points, left to right along the middle: the canvas
    // columns never go back, and the points off the picture lie outside it.
    int last = -1000000;
    int middle = c.windowHeight / 2;
    for (int wx = 0; wx < c.windowWidth; wx++) {
      int cx, cy;
      windowToCanvas(l, 640, 500, c.windowWidth, c.windowHeight, c.drawableWidth, c.drawableHeight, wx, middle, &cx,
                     &cy);
      // Along a row, the canvas column must never decrease.
      ASSERT_GE(cx, last) << c.what;
      last = cx;
      // Window point to drawable pixel by the sizes' ratio: at high density 1000 to 2000, point
      // 300 is pixel 600; the product is taken in 64 bits.
      int64_t drawableX = (int64_t)wx * c.drawableWidth / c.windowWidth;
      // Inside means within the picture's horizontal span in drawable pixels.
      bool inside = drawableX >= l.x && drawableX < l.x + l.width;
      if (inside) {
        EXPECT_TRUE(cx >= 0 && cx < 640) << c.what << " at " << wx;
      } else {
        EXPECT_TRUE(cx < 0 || cx >= 640) << c.what << " at " << wx << " gives " << cx;
      }
    }
  }
  // At twice the size every canvas pixel is two window points wide.
  ScaledLayout twice = layOutScaled(640, 500, 1280, 1000, SCALE_SHARP);
  for (int wx = 0; wx < 1280; wx++) {
    int cx, cy;
    windowToCanvas(twice, 640, 500, 1280, 1000, 1280, 1000, wx, 0, &cx, &cy);
    // Twice the size with no border, so point 5 is column 2.
    ASSERT_EQ(cx, wx / 2);
  }
}

TEST(PlayerSettings, ReadAndWritten) {
  struct Case {
    const char* what;
    const char* text;
    ScaleMode scale;
    int width, height;
    bool fullScreen, readAloud;
  };
  const Case cases[] = {
      {"empty: the defaults", "", SCALE_SHARP_SMOOTH, 0, 0, false, false},
      {"every key", "scale=sharp\nwindow=1280x960\nfullscreen=1\nread-aloud=on\n", SCALE_SHARP, 1280, 960, true, true},
      {"blanks, CR LF and comments", "# note\r\n scale = smooth \r\nread-aloud = 1\r\n", SCALE_SMOOTH, 0, 0, false,
       true},
      {"unknown values keep the defaults", "scale=blurry\nfullscreen=yes\nwindow=big\n", SCALE_SHARP_SMOOTH, 0, 0,
       false, false},
      {"a window too small or too large is not taken", "window=100x100\n", SCALE_SHARP_SMOOTH, 0, 0, false, false},
      {"a window too small or too large is not taken", "window=20000x600\n", SCALE_SHARP_SMOOTH, 0, 0, false, false},
      {"a size with more after it is not taken", "window=800x600x2\n", SCALE_SHARP_SMOOTH, 0, 0, false, false},
      {"lines without = and unknown keys pass", "volume=3\nsharp\nscale=sharp\n", SCALE_SHARP, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    PlayerSettings s = parsePlayerSettings(c.text);
    EXPECT_EQ(s.scale, c.scale) << c.what;
    EXPECT_EQ(s.windowWidth, c.width) << c.what;
    EXPECT_EQ(s.windowHeight, c.height) << c.what;
    EXPECT_EQ(s.fullScreen, c.fullScreen) << c.what;
    EXPECT_EQ(s.readAloud, c.readAloud) << c.what;
    // What is written reads back the same.
    PlayerSettings again = parsePlayerSettings(formatPlayerSettings(s));
    // Both settings are compared by their formatted text, so whatever is written must read back to
    // the same text.
    EXPECT_EQ(formatPlayerSettings(again), formatPlayerSettings(s)) << c.what;
  }
}

TEST(PlayerSettings, KeptInTheUsersConfigurationFolder) {
  TempFolder config;
  // The configuration folder doesn't exist yet, so loading must give the defaults and saving must
  // create it.
  ScopedEnv configHome("XDG_CONFIG_HOME", config.path() + "/not-yet");
  EXPECT_EQ(formatPlayerSettings(loadPlayerSettings()), formatPlayerSettings(PlayerSettings{}));
  PlayerSettings s;
  s.scale = SCALE_SMOOTH;
  s.windowWidth = 1000;
  s.windowHeight = 700;
  s.readAloud = true;
  ASSERT_TRUE(savePlayerSettings(s));
  // The file lives at the configuration home, then quillrune, then player.ini.
  EXPECT_EQ(userConfigPath("player.ini"), config.path() + "/not-yet/quillrune/player.ini");
  EXPECT_EQ(formatPlayerSettings(loadPlayerSettings()), formatPlayerSettings(s));
}

}  // namespace
