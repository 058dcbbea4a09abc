// Picture decoder plug-ins: pictures registered with `spi` draw exactly the
// pixels of the same picture as BMP, through the engine's own decoder (PNG,
// JPEG) and through a decoder library of the tests (8-bit, 16 colours).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "media_fixture.h"

namespace {

// Every generated picture is 64 x 48: the BMP writer, the QPX file and the GIF tests all take
// their size from these.
constexpr int kWidth = 64, kHeight = 48;

// Appends the low `bytes` bytes of `value`, least significant first, so putLe(out, 54, 4) adds
// 0x36 0 0 0; any higher bytes are dropped.
void putLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; i++) out += (char)((value >> (8 * i)) & 0xFF);
}

// A 24-bit BMP whose pixel (x, y) (from the top) has the colour given.
template <typename Colour>
std::string bmp(Colour colour) {
  // BMP rows are padded to a multiple of four bytes by adding 3 and clearing the two low bits; 64
  // pixels give 192 bytes, already a multiple, so no padding is added here.
  int stride = (kWidth * 3 + 3) & ~3;
  std::string out = "BM";
  // File size is the 14-byte file header plus the 40-byte info header (54) plus the rows: 54 + 192
  // * 48 = 9270.
  putLe(out, 54 + stride * kHeight, 4);
  // The two reserved 16-bit fields, written as one zero.
  putLe(out, 0, 4);
  // Pixel data starts right after the two headers.
  putLe(out, 54, 4);
  // The info header's own size, 40, followed by width and a positive height, which makes the rows
  // bottom-up.
  putLe(out, 40, 4);
  putLe(out, kWidth, 4);
  putLe(out, kHeight, 4);
  // One plane, 24 bits a pixel.
  putLe(out, 1, 2);
  putLe(out, 24, 2);
  // Compression, image size, both resolutions and both colour counts are all zero.
  for (int i = 0; i < 6; i++) putLe(out, 0, 4);
  // The last row is written first because of the positive height, while `colour` still gets y
  // counted from the top.
  for (int y = kHeight - 1; y >= 0; y--) {
    for (int x = 0; x < kWidth; x++) {
      // `colour` returns 0xRRGGBB; the BMP stores it blue, green, red.
      uint32_t c = colour(x, y);
      out += (char)(c & 0xFF);
      out += (char)((c >> 8) & 0xFF);
      out += (char)((c >> 16) & 0xFF);
    }
    // Pads the row out to `stride`.
    out.append(stride - kWidth * 3, '\0');
  }
  return out;
}

// Red 4x, green 5y and blue 2(x + y) reach at most 252, 235 and 220 for 64 x 48, so no channel
// spills into the next.
uint32_t gradient(int x, int y) { return (uint32_t)((x * 4) << 16 | (y * 5) << 8 | ((x + y) * 2)); }
// Blocks of 8 x 8 in a few colours, which JPEG keeps nearly exact.
uint32_t blocks(int x, int y) {
  static const uint32_t colours[] = {0xC04020, 0x20A0E0, 0xF0F0F0, 0x106010};
  // The colour steps along diagonals of blocks; pixel (17, 9) gives (2 + 1) % 4 = 3, so 0x106010.
  return colours[((x / 8) + (y / 8)) % 4];
}
// Colour i of the tests' decoder, red 16i, green 255 - 16i, blue 8i; i up to 15 keeps every
// channel within a byte.
uint32_t qpxColour(int i) { return (uint32_t)((16 * i) << 16 | (255 - 16 * i) << 8 | (8 * i)); }
// The index changes every 4 columns and every 3 rows, wrapping at 16; (10, 7) gives 2 + 2 = 4, and
// all sixteen indices occur.
int qpxIndex(int x, int y) { return (x / 4 + y / 3) % 16; }

// The window after `bg "NAME",1`, as the runner shoots it.
std::string shotOf(GameFolder& game, const std::string& name, const std::string& define, std::string* errors = nullptr) {
  // The script holds only the given define lines, then shows the picture with `bg` and ends, so
  // the shot taken at exit is just that picture.
  game.write("0.txt", "*define\n" + define + "game\n*start\nbg \"" + name + "\",1\nend\n");
  TempFolder scratch;
  // The runner's runtime, configuration and temporary folders all point at the scratch folder,
  // which also receives the shot.
  ScopedEnv runtime("XDG_RUNTIME_DIR", scratch.path());
  ScopedEnv config("XDG_CONFIG_HOME", scratch.path());
  ScopedEnv temp("TMPDIR", scratch.path());
  ProgramResult run = runRunner("--shot-at-exit " + shellQuote(scratch.file("shot.bmp")), game.path);
  if (errors) *errors = run.errorOutput;
  // An empty string stands for no shot written.
  return scratch.exists("shot.bmp") ? scratch.read("shot.bmp") : "";
}

int largestDifference(const std::string& a, const std::string& b) {
  // 256 is more than any byte difference, so shots of different size, or missing ones, exceed
  // every tolerance.
  if (a.size() != b.size() || a.size() < 54) return 256;
  int most = 0;
  // Only bytes after the first 54 are compared; the casts keep bytes above 127 from turning
  // negative.
  for (size_t i = 54; i < a.size(); i++) most = std::max(most, std::abs((unsigned char)a[i] - (unsigned char)b[i]));
  return most;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

struct PluginCase {
  std::string name;
  std::string picture;      // file the script shows
  std::string convert;      // ImageMagick arguments making it from pic.bmp ("" = none)
  // Text put inside `spi "..."`, a decoder file and an extension joined by `|`.
  std::string registration;
  uint32_t (*colour)(int, int);
  // Largest byte difference allowed against the BMP shot: 0 means pixel-exact.
  int tolerance;
};

class PicturePlugin : public testing::TestWithParam<PluginCase> {};

TEST_P(PicturePlugin, DrawsThePixelsOfTheBmp) {
  const PluginCase& c = GetParam();
  GameFolder game;
  game.write("pic.bmp", bmp(c.colour));
  // Any non-zero exit of convert skips the case rather than failing it.
  if (game.shell("/usr/bin/convert pic.bmp " + c.convert + " " + c.picture) != 0) GTEST_SKIP() << "no ImageMagick";
  // The reference shot is the plain BMP, with no `spi` line.
  std::string expected = shotOf(game, "pic.bmp", "");
  std::string errors;
  std::string actual = shotOf(game, c.picture, "spi \"" + c.registration + "\"\n", &errors);
  // Without a reference shot `largestDifference` would report 256 for a reason that has nothing to
  // do with the decoder.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(errors, "");
  EXPECT_LE(largestDifference(expected, actual), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PicturePlugin,
    testing::Values(PluginCase{"Png", "pic.png", "", "NoSuchDecoder.spi|png", gradient, 0},
                    // Few colours: ImageMagick writes a palette PNG, an 8-bit picture.
                    PluginCase{"PalettePng", "pic.png", "", "ifpng.spi|png", blocks, 0},
                    PluginCase{"UpperCaseRegistration", "pic.PNG", "", "IFPNG.SPI|PNG", gradient, 0},
                    PluginCase{"Jpeg", "pic.jpg", "-quality 100 -sampling-factor 1x1", "ifjpeg.spi|jpg", blocks, 4},
                    PluginCase{"Gif", "pic.gif", "", "ifgif.spi|gif", blocks, 0},
                    PluginCase{"InterlacedGif", "pic.gif", "-interlace GIF", "ifgif.spi|gif", blocks, 0},
                    PluginCase{"Ppm", "pic.ppm", "", "ifppm.spi|ppm", gradient, 0},
                    PluginCase{"Pcx", "pic.pcx", "", "ifpcx.spi|pcx", blocks, 0}),
    caseName<PluginCase>);

TEST(PicturePluginLibrary, DecoderOfTheTestsGivesItsSixteenColours) {
  GameFolder game;
  // A QPX file is "QPX", 16-bit width and height, then one index byte a pixel, rows top-down.
  std::string qpx = "QPX";
  putLe(qpx, kWidth, 2);
  putLe(qpx, kHeight, 2);
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++) qpx += (char)qpxIndex(x, y);
  game.write("pic.qpx", qpx);
  // Bytes without the "QPX" start, kept for the refusal check below.
  game.write("bad.qpx", "not a picture");
  game.write("pic.bmp", bmp([](int x, int y) { return qpxColour(qpxIndex(x, y)); }));
  // The registration below names testpic.dll while the folder holds testpic.so, and the test still
  // expects no errors.
  game.write("testpic.so", readFile(QR_TEST_PICTURE_PLUGIN));
  std::string expected = shotOf(game, "pic.bmp", "");
  std::string errors;
  std::string actual = shotOf(game, "pic.qpx", "spi \"testpic.dll|qpx\"\n", &errors);
  EXPECT_EQ(errors, "");
  EXPECT_EQ(largestDifference(expected, actual), 0);
  // A file the decoder refuses: the load fails as for any picture.
  shotOf(game, "bad.qpx", "spi \"testpic.dll|qpx\"\n", &errors);
  // The error output must contain the engine's load-failure message.
  EXPECT_NE(errors.find("ロード失敗!"), std::string::npos) << errors;
}

// A GIF of one picture, coded with 8-bit codes and a clear code before the
// code size would grow, so any indices can be written without compression.
std::string gif(int screenWidth, int screenHeight, int left, int top, int width, int height,
                const std::vector<uint8_t>& indices) {
  std::string out = "GIF89a";
  putLe(out, screenWidth, 2);
  putLe(out, screenHeight, 2);
  // Global table present, 8-bit colour resolution and a table size of 2^(7 + 1) = 256 entries.
  out += "\xF7";  // a global table of 256 entries
  // Background index and aspect ratio are zero.
  out += std::string(2, '\0');
  // Entry i is red i, green 255 - i, blue i / 2, the mapping the pixel-exact GIF test repeats in
  // its BMP.
  for (int i = 0; i < 256; i++) out += {(char)i, (char)(255 - i), (char)(i / 2)};
  // Image descriptor: position, then size.
  out += ',';
  for (int v : {left, top, width, height}) putLe(out, v, 2);
  // No local table and no interlace.
  out += '\0';
  // Minimum code size 8: clear is 256, end is 257, and codes start 9 bits wide.
  out += '\x08';
  std::string codes;
  uint32_t buffer = 0;
  int bits = 0;
  auto put = [&](int code) {
    // Codes are packed least significant bit first; the first clear (256) emits 0x00 and leaves
    // one set bit waiting.
    buffer |= (uint32_t)code << bits;
    for (bits += 9; bits >= 8; bits -= 8, buffer >>= 8) codes += (char)(buffer & 0xFF);
  };
  for (size_t i = 0; i < indices.size(); i++) {
    // After a clear, each later code adds a table entry from 258 on; 254 codes reach only entry
    // 511, so the width never grows to 10 bits.
    if (i % 254 == 0) put(256);
    put(indices[i]);
  }
  // End-of-information code.
  put(257);
  // Flushes the bits still held in `buffer`.
  if (bits > 0) codes += (char)(buffer & 0xFF);
  // Data goes in sub-blocks of at most 255 bytes, each behind its length byte.
  for (size_t at = 0; at < codes.size(); at += 255) {
    size_t length = std::min<size_t>(255, codes.size() - at);
    out += (char)length;
    out += codes.substr(at, length);
  }
  // A zero-length block ends the data and ';' ends the file.
  return out + '\0' + ';';
}

std::vector<uint8_t> someIndices(int count) {
  std::vector<uint8_t> indices((size_t)count);
  // 7 is odd, so any 256 consecutive i give all 256 values; i = 40 gives 280 % 256 = 24.
  for (int i = 0; i < count; i++) indices[(size_t)i] = (uint8_t)(i * 7 % 256);
  return indices;
}

// The CI find: a 200-byte JPEG declaring 17672 x 12808 pixels.
const char kHugeJpegBase64[] =
    "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAwICAgICAgIDAwMDBAYEBAQEBAgGBgUGCQgKCgkICQkKDA8MCgsOCwkJDRENDg8QEBEQCgwS"
    "ExIQEw8QEBD/wAALCEUIMggBAREA/8QAFAABAAAAAAAAAAAAAAAAAAAAAf/EABcQAAMBAAAAAAAAAAAAAAAAAAAZZqP/2gAIAQEAAD8AGmUep//Z";

std::string fromBase64(const std::string& text) {
  std::string out;
  uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* at = strchr(digits, c);
    // Characters outside the alphabet, '=' among them, are skipped; the '\0' test is needed
    // because strchr finds the terminator.
    if (!at || c == '\0') continue;
    buffer = buffer << 6 | (uint32_t)(at - digits);
    bits += 6;
    // Each character adds 6 bits, and a byte is emitted once 8 are held; only the low bits of
    // `buffer` are ever read.
    if (bits >= 8) {
      bits -= 8;
      out += (char)((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

struct DamagedCase {
  std::string name;
  std::string bytes;
  bool shown;  // false: the load fails as for any unreadable picture
};

class DamagedPicture : public testing::TestWithParam<DamagedCase> {};

// Damaged and oversized files never crash the engine nor make it allocate
// what they declare: each is shown as far as it goes, or refused.
TEST_P(DamagedPicture, IsShownAsFarAsItGoesOrRefused) {
  const DamagedCase& c = GetParam();
  GameFolder game;
  // Every case is saved as pic.png under the png registration whatever its bytes, and the GIF
  // cases are still expected to show.
  game.write("pic.png", c.bytes);
  std::string errors;
  // The shot is not used; only the error output is checked.
  shotOf(game, "pic.png", "spi \"ifpng.spi|png\"\n", &errors);
  if (c.shown)
    EXPECT_EQ(errors, "");
  else
    EXPECT_NE(errors.find("ロード失敗!"), std::string::npos) << errors;
}

// Drops the last `count` bytes.
std::string withoutTail(std::string bytes, size_t count) { return bytes.substr(0, bytes.size() - count); }

std::string pngDeclaring(uint32_t width, uint32_t height) {
  // Signature, an IHDR chunk of length 13, then width and height big-endian.
  std::string out = "\x89PNG\r\n\x1A\n";
  out += std::string("\0\0\0\x0DIHDR", 8);
  for (uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) out += (char)((v >> shift) & 0xFF);
  // Bit depth 8, colour type 2 (RGB), no compression, filter or interlace options, four zero bytes
  // in the CRC field, and no data chunk.
  out += std::string("\x08\x02\0\0\0\0\0\0\0", 9);
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedPicture,
    testing::Values(DamagedCase{"GifFramePastTheScreen", gif(4, 4, 3000, 3000, 64, 48, someIndices(64 * 48)), true},
                    DamagedCase{"GifCutShort", withoutTail(gif(64, 48, 0, 0, 64, 48, someIndices(64 * 48)), 2000),
                                true},
                    DamagedCase{"GifFewerIndicesThanPixels", gif(64, 48, 0, 0, 64, 48, someIndices(100)), true},
                    DamagedCase{"GifWithoutPicture", std::string("GIF89a\x04\0\x04\0\0\0\0;", 14), false},
                    DamagedCase{"GifFrameTooLarge", gif(16, 16, 0, 0, 65535, 65535, someIndices(10)), false},
                    DamagedCase{"JpegDeclaringTooManyPixels", fromBase64(kHugeJpegBase64), false},
                    DamagedCase{"PngDeclaringTooManyPixels", pngDeclaring(100000, 100000), false},
                    DamagedCase{"PngDeclaringNoPixels", pngDeclaring(0, 48), false},
                    DamagedCase{"NoKnownFormat", "not a picture at all", false}),
    caseName<DamagedCase>);

TEST(PicturePluginLibrary, GifIndicesAndColourTableArePixelExact) {
  GameFolder game;
  std::vector<uint8_t> indices = someIndices(kWidth * kHeight);
  // GIF bytes saved under a .png name, read through the png registration.
  game.write("pic.png", gif(kWidth, kHeight, 0, 0, kWidth, kHeight, indices));
  // Each BMP pixel takes the GIF table's colour for its index.
  game.write("pic.bmp", bmp([&](int x, int y) {
               int i = indices[(size_t)(y * kWidth + x)];
               return (uint32_t)(i << 16 | (255 - i) << 8 | (i / 2));
             }));
  std::string errors;
  std::string actual = shotOf(game, "pic.png", "spi \"ifpng.spi|png\"\n", &errors);
  EXPECT_EQ(errors, "");
  EXPECT_EQ(largestDifference(shotOf(game, "pic.bmp", ""), actual), 0);
}

TEST(PicturePluginLibrary, FiftyRegistrationsAtMost) {
  std::string define;
  // Fifty-one registrations, one past the limit.
  for (int i = 0; i < 51; i++) define += "spi \"d" + std::to_string(i) + ".spi|x" + std::to_string(i) + "\"\n";
  GameResult r = runScript("*define\n" + define + "game\n*start\nend\n");
  // The error must appear in the script run's messages.
  EXPECT_NE(r.messages.find("== エラー ==\nSPI設定が多すぎます。"), std::string::npos) << r.messages;
}

}  // namespace
