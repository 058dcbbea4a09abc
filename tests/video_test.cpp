// `avi`: a video plays over the whole window on the virtual clock, its
// sound in the mixer; the script waits for its end or a permitted click.
#include <gtest/gtest.h>

#include "media_fixture.h"

namespace {

// One second at 10 frames a second: red for half a second, then blue.
std::vector<uint32_t> redThenBlue() {
  std::vector<uint32_t> colours(5, 0xFF0000);
  colours.resize(10, 0x0000FF);
  return colours;
}

// The colour at (x, y) from the top of a 24-bit bottom-up BMP shot.
uint32_t pixelOf(const std::string& bmp, int x, int y) {
  if (bmp.size() < 54) return 0xFFFFFFFF;
  int width = (unsigned char)bmp[18] | (unsigned char)bmp[19] << 8;
  int height = (unsigned char)bmp[22] | (unsigned char)bmp[23] << 8;
  int stride = (width * 3 + 3) & ~3;
  size_t at = 54 + (size_t)(height - 1 - y) * stride + (size_t)x * 3;
  if (at + 2 >= bmp.size()) return 0xFFFFFFFF;
  return (uint32_t)(unsigned char)bmp[at + 2] << 16 | (uint32_t)(unsigned char)bmp[at + 1] << 8 |
         (unsigned char)bmp[at];
}

TEST(Video, PlaysOverTheWindowWithItsSoundUntilItEnds) {
  GameFolder game;
  game.write("clip.avi", solidColourAvi(32, 24, 10, redThenBlue(), true));
  game.write("0.txt", "*define\ngame\n*start\navi \"clip.avi\",0\nwait 300\nend\n");
  game.write("events", "sleep 300\nshot " + game.path + "red.bmp\nsleep 500\nshot " + game.path + "blue.bmp\n" +
                           "click 10 10\n");
  MediaRun run = runWithSound(game, "--events " + shellQuote(game.path + "events"));
  ASSERT_EQ(run.status, 0) << run.errors;
  int start = commandTime(run.mediaLog, "play myavi from 0");
  int end = commandTime(run.mediaLog, "close myavi", 2);  // after the two of the game reset
  ASSERT_GE(start, 0) << run.mediaLog;
  EXPECT_NE(commandTime(run.mediaLog, "put myavi destination at 0 0 640 480"), -1);
  // The click at 800 ms does not end it: it runs its second.
  EXPECT_NEAR(end - start, 1000, 15);
  std::string red = game.read("red.bmp"), blue = game.read("blue.bmp");
  for (auto [x, y] : {std::pair{0, 0}, {639, 479}, {320, 240}}) {
    EXPECT_EQ(pixelOf(red, x, y), 0xFF0000u) << x << "," << y;
    EXPECT_EQ(pixelOf(blue, x, y), 0x0000FFu) << x << "," << y;
  }
  std::vector<Span> spans = soundSpans(run.sound);
  ASSERT_EQ(spans.size(), 1u) << describe(spans);
  EXPECT_NEAR(spans[0].from, start, 3);
  EXPECT_NEAR(spans[0].to - spans[0].from, 1000, 5);
}

TEST(Video, ALeftClickEndsItWhenTheScriptAllows) {
  GameFolder game;
  game.write("clip.avi", solidColourAvi(32, 24, 10, redThenBlue(), false));
  game.write("0.txt", "*define\ngame\n*start\navi \"clip.avi\",1\nend\n");
  game.write("events", "sleep 400\nclick 10 10\n");
  MediaRun run = runWithSound(game, "--events " + shellQuote(game.path + "events"));
  ASSERT_EQ(run.status, 0) << run.errors;
  int start = commandTime(run.mediaLog, "play myavi from 0");
  int end = commandTime(run.mediaLog, "close myavi", 2);
  EXPECT_NEAR(end, 400, 15);
  EXPECT_LT(end - start, 500);
}

TEST(Video, AMissingFileShowsNothingAndADamagedOneIsAnError) {
  GameFolder game;
  game.write("bad.avi", "RIFF....AVI not really");
  game.write("0.txt", "*define\ngame\n*start\navi \"none.avi\",1\nmov %1,1\navi \"bad.avi\",1\nend\n");
  MediaRun run = runWithSound(game);
  EXPECT_EQ(run.mediaLog.find("none.avi"), std::string::npos);
  EXPECT_NE(run.errors.find("== AVI Error 1 =="), std::string::npos) << run.errors;
}

}  // namespace
