// `avi`: a video plays over the whole window on the virtual clock, its
// sound in the mixer; the script waits for its end or a permitted click.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/resource.h>

#include "graphics_fixture.h"
#include "media_fixture.h"
#include "platform/common/media_decode.h"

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

TEST(Video, TheWaitSleepsUntilTheNextFrameIsDue) {
  // Ten frames a second: the loop looks when a frame is due, and otherwise
  // only when a message woke it (the engine's 100 ms timer), not every few
  // milliseconds in between.
  GameFolder game;
  game.write("clip.avi", solidColourAvi(32, 24, 10, redThenBlue(), false));
  game.write("0.txt", "*define\ngame\n*start\navi \"clip.avi\",0\nend\n");
  MediaRun run = runWithSound(game);
  ASSERT_EQ(run.status, 0) << run.errors;
  int start = commandTime(run.mediaLog, "play myavi from 0");
  ASSERT_GE(start, 0) << run.mediaLog;
  std::vector<int> looks = commandTimes(run.mediaLog, "status myavi mode");
  // A look costs the runner a millisecond of its clock: each frame is seen
  // within 2 ms of its time.
  for (int frame = 1; frame <= 10; frame++) {
    int due = start + frame * 100;
    EXPECT_TRUE(std::any_of(looks.begin(), looks.end(), [due](int t) { return t >= due && t <= due + 2; }))
        << "frame " << frame << "\n" << run.mediaLog;
  }
  EXPECT_LE(looks.size(), 35u) << run.mediaLog;
  EXPECT_NEAR(commandTime(run.mediaLog, "close myavi", 2) - start, 1000, 2);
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

void putBe(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += (char)(v >> shift);
}

std::string riffChunk(const std::string& id, const std::string& body) {
  std::string out = id;
  graphics_test::putLe(out, (uint32_t)body.size(), 4);
  out += body;
  if (body.size() % 2) out += '\0';
  return out;
}

// A PNG of width x height pixels of 16-bit RGBA (8 bytes a pixel). Its
// pixel rows are stored uncompressed when they fit one stored block; a
// larger picture gets a few bytes that only begin a stream, as a damaged
// file would. The decoder checks no CRC, so each is 0.
std::string rgba64Png(uint32_t width, uint32_t height) {
  auto chunk = [](const char* type, const std::string& body) {
    std::string out;
    putBe(out, (uint32_t)body.size());
    return out + type + body + std::string(4, '\0');
  };
  std::string header;
  putBe(header, width);
  putBe(header, height);
  header += std::string("\x10\x06\x00\x00\x00", 5);
  std::string data = "\x78\x01";
  uint64_t rawBytes = (uint64_t)height * (1 + (uint64_t)width * 8);
  if (rawBytes <= 0xFFFF) {
    std::string raw;
    for (uint32_t y = 0; y < height; y++) raw += '\0' + std::string((size_t)width * 8, '\x7f');
    data += '\x01';
    graphics_test::putLe(data, (uint32_t)raw.size(), 2);
    graphics_test::putLe(data, (uint32_t)raw.size() ^ 0xFFFF, 2);
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
      a = (a + c) % 65521;
      b = (b + a) % 65521;
    }
    data += raw;
    putBe(data, b << 16 | a);
  } else {
    data += std::string(8, '\0');
  }
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", data) + chunk("IEND", "");
}

// An AVI of two PNG frames at 10 a second whose headers say 32 x 24; the
// pictures themselves say what they are.
std::string pngFramesAvi(const std::string& frame) {
  using graphics_test::putLe;
  std::string avih, strh = "vidsMPNG", strf;
  for (uint32_t v : {100000u, 0u, 0u, 0x10u, 2u, 0u, 1u, (uint32_t)frame.size(), 32u, 24u, 0u, 0u, 0u, 0u})
    putLe(avih, v, 4);
  for (uint32_t v : {0u, 0u, 0u, 1u, 10u, 0u, 2u, (uint32_t)frame.size(), 0xFFFFFFFFu, 0u, 0u, 32u | 24u << 16})
    putLe(strh, v, 4);
  for (uint32_t v : {40u, 32u, 24u}) putLe(strf, v, 4);
  putLe(strf, 1, 2);
  putLe(strf, 32, 2);
  strf += "MPNG";
  for (int i = 0; i < 5; i++) putLe(strf, 0, 4);
  std::string headers = riffChunk("avih", avih) + riffChunk("LIST", "strl" + riffChunk("strh", strh) + riffChunk("strf", strf));
  std::string movi = riffChunk("00dc", frame) + riffChunk("00dc", frame);
  return riffChunk("RIFF", "AVI " + riffChunk("LIST", "hdrl" + headers) + riffChunk("LIST", "movi" + movi));
}

long peakResidentKb() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(Video, AFrameLargerThanAnyVideoIsRefusedBeforeItIsMade) {
  // A few hundred bytes declare a 16000 x 16000 frame of 2 GB: no decoder
  // may allocate for it, neither the one that plays nor those that look at
  // the first frames for the stream's details; the clip shows nothing and
  // ends. A small frame of the same kind is shown.
  struct Case {
    uint32_t side;
    bool shown;
  };
  for (Case c : {Case{16, true}, Case{16000, false}}) {
    SCOPED_TRACE(c.side);
    TempFolder folder;
    folder.write("clip.avi", pngFramesAvi(rgba64Png(c.side, c.side)));
    long before = peakResidentKb();
    VideoClip* clip = openVideoClip(folder.file("clip.avi"));
    ASSERT_NE(clip, nullptr);
    std::vector<uint8_t> picture((size_t)64 * 48 * 3, 0);
    bool ended = false, drawn = false;
    for (uint32_t ms = 0; ms <= 400 && !ended; ms += 50)
      drawn = drawVideoFrame(clip, ms, picture.data(), 64, 48, 0, 0, 64, 48, ended) || drawn;
    closeVideoClip(clip);
    EXPECT_TRUE(ended);
    EXPECT_EQ(drawn, c.shown);
    EXPECT_EQ(picture[0] != 0, c.shown);
    EXPECT_LT(peakResidentKb() - before, 200 * 1024);
  }
}

TEST(Video, APlaylistOpensNoOtherFile) {
  // Each names a good clip of the folder (or itself, again and again).
  TempFolder folder;
  folder.write("clip.avi", solidColourAvi(32, 24, 10, redThenBlue(), true));
  for (const char* list : {"ffconcat version 1.0\nfile clip.avi\n", "ffconcat version 1.0\nfile list.avi\nfile list.avi\n",
                           "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nclip.avi\n#EXT-X-ENDLIST\n"}) {
    SCOPED_TRACE(list);
    folder.write("list.avi", list);
    VideoClip* clip = openVideoClip(folder.file("list.avi"));
    EXPECT_EQ(clip, nullptr);
    closeVideoClip(clip);
  }
  VideoClip* clip = openVideoClip(folder.file("clip.avi"));
  EXPECT_NE(clip, nullptr);
  closeVideoClip(clip);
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
