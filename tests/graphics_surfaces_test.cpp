// The blend table and its vector forms, and BMP reading and writing.
#include <cstring>
#include <random>

#include "graphics/blend_kernels.h"
#include "graphics_fixture.h"

using namespace graphics_test;

namespace {

// Checks all 65536 pairs: each table entry and each divideBy255 result must be the product divided
// by 255, rounded down. For 254 and 254 the product is 64516, and 64516 / 255 is 253.003, so the
// entry is 253, not 254.
TEST(BlendTable, IsTheFlooredProductAndMatchesTheIntegerForm) {
  for (uint32_t a = 0; a < 256; a++)
    for (uint32_t b = 0; b < 256; b++) {
      ASSERT_EQ(blendTable[a][b], a * b / 255) << a << " " << b;
      ASSERT_EQ(divideBy255(a * b), a * b / 255) << a << " " << b;
    }
  EXPECT_EQ(blendTable[128][255], 128);
  EXPECT_EQ(blendTable[254][254], 253);
}

// Every kernel form: table only, 16-, 32- and 64-byte vectors. A form the
// processor does not have reports itself skipped: the narrower form that
// would run in its place is tested under its own width.
class BlendKernels : public ::testing::TestWithParam<int> {
 protected:
  // The parameter, 0 to 3, is the widest form allowed, and 8 << 1 is 16 and 8 << 3 is 64, the byte
  // widths in the skip message. A width above widestVectorKernels() is skipped before the limit is
  // set, so a form the processor lacks is never selected.
  void SetUp() override {
    if (GetParam() > widestVectorKernels())
      GTEST_SKIP() << "this processor has no " << (8 << GetParam()) << "-byte vector kernels";
    limitVectorKernels(GetParam());
  }
  // Puts the limit back to 3 after every test, so a narrowed limit does not carry over into later
  // tests.
  void TearDown() override { limitVectorKernels(3); }
};

// A fixed seed gives the same bytes on every run, so a failure repeats with the same data. Each
// byte is the low 8 bits of one 32-bit draw.
std::vector<uint8_t> randomBytes(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v) b = (uint8_t)random();
  return v;
}

TEST_P(BlendKernels, UniformBlendGivesTheTableBytesAtEveryLevelAndParity) {
  // Lengths fall on either side of 16 and leave different remainders after whole 16-byte blocks:
  // 100 is 6 × 16 + 4, and 1923 is 120 × 16 + 3. So lengths ending short of, on and past a block
  // boundary are all compared.
  for (size_t n : {1u, 15u, 16u, 17u, 100u, 1923u}) {
    auto under = randomBytes(n, 1), over = randomBytes(n, 2), start = randomBytes(n, 3);
    for (uint32_t level = 0; level < 256; level++)
      for (int parity : {-1, 0, 1}) {
        // Both outputs start from the same bytes, so any byte that one form writes and the other
        // leaves alone still shows as a difference.
        auto fast = start, reference = start;
        blendBytes(fast.data(), under.data(), over.data(), n, level, parity);
        blendBytesByTable(reference.data(), under.data(), over.data(), n, level, parity);
        ASSERT_EQ(fast, reference) << "n " << n << " level " << level << " parity " << parity;
      }
  }
}

// Only each pixel's first mask byte is set, and the others stay 0. Pattern 0 is all clear, 1 is
// all opaque and 2 is alternating runs. Pattern 3 is the same runs with every seventh pixel XORed
// with 1, giving 254 or 1: values just off opaque and clear that break a run.
TEST_P(BlendKernels, MaskedBlendOfOpaqueAndClearRunsMatchesTheTable) {
  const size_t pixels = 333;
  auto src = randomBytes(3 * pixels, 11), start = randomBytes(3 * pixels, 12);
  for (int pattern = 0; pattern < 4; pattern++) {
    std::vector<uint8_t> mask(3 * pixels);
    for (size_t i = 0; i < pixels; i++) {
      // Pixel i gets 255 when i / 20 is odd, so pixels 0 to 19 get 0, pixels 20 to 39 get 255, and
      // so on.
      uint8_t runs = (i / 20) % 2 ? 255 : 0;  // runs of 20 opaque, 20 clear pixels
      mask[3 * i] = pattern == 0 ? 0 : pattern == 1 ? 255 : pattern == 2 ? runs : (uint8_t)(runs ^ (i % 7 == 0));
    }
    for (int32_t level : {-1, 0, 128, 255}) {
      auto fast = start, reference = start;
      blendMaskedPixels(fast.data(), src.data(), mask.data(), pixels, level);
      blendMaskedPixelsByTable(reference.data(), src.data(), mask.data(), pixels, level);
      ASSERT_EQ(fast, reference) << "pattern " << pattern << " level " << level;
    }
  }
}

// Levels run from 0 to 511 here, and each destination starts zeroed. Pixel counts of 31, 32 and 33
// give 93, 96 and 99 bytes, which end just before, on and after a multiple of 32.
TEST_P(BlendKernels, WipeBlendGivesTheTableBytesAtEveryLevel) {
  for (size_t pixels : {1u, 10u, 11u, 31u, 32u, 33u, 257u}) {
    auto under = randomBytes(3 * pixels, 13), over = randomBytes(3 * pixels, 14), mask = randomBytes(3 * pixels, 15);
    for (int32_t level = 0; level < 512; level++) {
      std::vector<uint8_t> fast(3 * pixels), reference(3 * pixels);
      blendWipePixels(fast.data(), under.data(), over.data(), mask.data(), pixels, level);
      blendWipePixelsByTable(reference.data(), under.data(), over.data(), mask.data(), pixels, level);
      ASSERT_EQ(fast, reference) << "pixels " << pixels << " level " << level;
    }
  }
}

// Index i holds over as its low byte and under as its high byte, so the 65536 entries hold each
// pair once; i = 0x1234 gives under 0x12 and over 0x34. Leaving out the parity argument uses its
// default in both calls.
TEST_P(BlendKernels, UniformBlendIsExactForEveryPairOfBytes) {
  std::vector<uint8_t> under(65536), over(65536);
  for (size_t i = 0; i < 65536; i++) over[i] = (uint8_t)i, under[i] = (uint8_t)(i >> 8);
  for (uint32_t level = 0; level < 256; level++) {
    std::vector<uint8_t> fast(65536), reference(65536);
    blendBytes(fast.data(), under.data(), over.data(), 65536, level);
    blendBytesByTable(reference.data(), under.data(), over.data(), 65536, level);
    ASSERT_EQ(fast, reference) << "level " << level;
  }
}

// The key 0x0C2238 has the bytes 0x38, 0x22 and 0x0C from low to high, that is 56, 34 and 12, the
// values of colours[0]. The next two colours each differ from it by one in a single channel, and
// {1, 2, 3} is far from it.
TEST_P(BlendKernels, KeyedPixelsLeaveExactlyTheKeyColour) {
  // Colours from a small set, so that keys, near keys and runs all occur.
  const uint8_t colours[4][3] = {{56, 34, 12}, {57, 34, 12}, {56, 35, 12}, {1, 2, 3}};
  std::mt19937 random(9);
  // Pixel counts on either side of 10 to 12, 64, 128 and 640 put keys and runs at many offsets and
  // leave different remainders at the end of the row.
  for (size_t pixels : {1u, 10u, 11u, 12u, 21u, 64u, 65u, 129u, 640u}) {
    std::vector<uint8_t> src(3 * pixels);
    for (size_t i = 0; i < pixels; i++) memcpy(&src[3 * i], colours[random() % 4], 3);
    if (pixels == 640)  // a long run of the key and one of drawn pixels
      for (size_t i = 64; i < 320; i++) memcpy(&src[3 * i], colours[i < 200 ? 0 : 3], 3);
    auto start = randomBytes(3 * pixels, 10);
    for (int32_t level : {-1, 0, 1, 100, 128, 254, 255}) {
      auto fast = start, reference = start;
      keyedPixels(fast.data(), src.data(), pixels, 0x0C2238, level);
      keyedPixelsByTable(reference.data(), src.data(), pixels, 0x0C2238, level);
      ASSERT_EQ(fast, reference) << "pixels " << pixels << " level " << level;
    }
  }
}

// Destination and under are the same buffer in both calls, so the vector form must still give the
// table's bytes when each byte it reads is also one it writes.
TEST_P(BlendKernels, InPlaceUniformBlendMatchesTheTable) {
  auto dst = randomBytes(999, 4), src = randomBytes(999, 5);
  auto reference = dst;
  blendBytes(dst.data(), dst.data(), src.data(), dst.size(), 77);
  blendBytesByTable(reference.data(), reference.data(), src.data(), reference.size(), 77);
  EXPECT_EQ(dst, reference);
}

// Every level from -1 to 255 is run against random masks. At 256 pixels the first mask byte of
// pixel i is set to i, so each mask value from 0 to 255 occurs exactly once.
TEST_P(BlendKernels, MaskedBlendGivesTheTableBytesForEveryMaskAndLevel) {
  for (size_t pixels : {1u, 5u, 6u, 7u, 10u, 11u, 20u, 31u, 32u, 33u, 63u, 64u, 65u, 97u, 256u, 641u}) {
    auto src = randomBytes(3 * pixels, 6), start = randomBytes(3 * pixels, 7);
    auto mask = randomBytes(3 * pixels, 8);
    if (pixels == 256)
      for (size_t i = 0; i < pixels; i++) mask[3 * i] = (uint8_t)i;  // every mask value
    for (int32_t level = -1; level < 256; level++) {
      auto fast = start, reference = start;
      blendMaskedPixels(fast.data(), src.data(), mask.data(), pixels, level);
      blendMaskedPixelsByTable(reference.data(), src.data(), mask.data(), pixels, level);
      ASSERT_EQ(fast, reference) << "pixels " << pixels << " level " << level;
    }
  }
}

TEST_P(BlendKernels, MaskedBlendOfOneMaskValueMatchesTheTableAtEveryLevel) {
  // A whole row of one mask value: where the vector forms decide that the
  // picture is left out or copied whole, every value and level on either side.
  const size_t pixels = 70;
  auto src = randomBytes(3 * pixels, 16), start = randomBytes(3 * pixels, 17);
  for (int value = 0; value < 256; value++) {
    // The other two bytes of each pixel hold 255 - value, which never equals value, so those bytes
    // always differ from the mask byte that is set just below.
    std::vector<uint8_t> mask(3 * pixels, (uint8_t)(255 - value));
    for (size_t i = 0; i < pixels; i++) mask[3 * i] = (uint8_t)value;
    for (int32_t level = -1; level < 256; level++) {
      auto fast = start, reference = start;
      blendMaskedPixels(fast.data(), src.data(), mask.data(), pixels, level);
      blendMaskedPixelsByTable(reference.data(), src.data(), mask.data(), pixels, level);
      ASSERT_EQ(fast, reference) << "mask " << value << " level " << level;
    }
  }
}

// Runs every BlendKernels test with limits 0, 1, 2 and 3: table only, then 16-, 32- and 64-byte
// vectors.
INSTANTIATE_TEST_SUITE_P(Widths, BlendKernels, ::testing::Values(0, 1, 2, 3));

class BmpFiles : public InGameFolder {};

// A row is width × bits, rounded up to whole 4-byte words. One pixel at 24 bits is 3 bytes, padded
// to 4. Five pixels are 15 bytes, padded to 16. Nine pixels at 1 bit are 9 bits, so 2 bytes,
// padded to 4.
TEST_F(BmpFiles, RowsArePaddedToFourBytes) {
  EXPECT_EQ(dibStride(1, 24), 4);
  EXPECT_EQ(dibStride(3, 24), 12);
  EXPECT_EQ(dibStride(5, 24), 16);
  EXPECT_EQ(dibStride(3, 8), 4);
  EXPECT_EQ(dibStride(9, 1), 4);
}

TEST_F(BmpFiles, AScreenPictureIsWrittenAndReadBackIdentically) {
  DibImage image;
  createDib(image, 640, 480, 24);
  // Each byte depends on its index and on its row, i / 1920 (640 × 3 bytes), so swapped or shifted
  // rows would not compare equal.
  for (size_t i = 0; i < image.bits.size(); i++) image.bits[i] = (uint8_t)(i * 7 + i / 1920);
  ASSERT_TRUE(writeBmpFile(image, "out.bmp"));
  // 640 × 3 = 1920 bytes is already a multiple of 4, so the pixels take 1920 × 480 = 921600 bytes.
  // The 14-byte file header and the 40-byte info header bring the file to 921654 bytes.
  EXPECT_EQ(folder_.read("out.bmp").size(), 921654u);
  DibImage back;
  ASSERT_TRUE(readBmpFile(back, "out.bmp"));
  EXPECT_EQ(back.width, 640);
  EXPECT_EQ(back.height, 480);
  EXPECT_EQ(back.bits, image.bits);
}

// A missing file makes readBmpFile return false and leaves bits empty. An existing file that
// cannot be drawn returns true instead, as the failure cases further down expect.
TEST_F(BmpFiles, AMissingFileIsNotAccessible) {
  DibImage image;
  EXPECT_FALSE(readBmpFile(image, "nothing.bmp"));
  EXPECT_TRUE(image.bits.empty());
}

TEST_F(BmpFiles, PaletteOfSixteenColoursInUseIsFollowedByThePixels) {
  std::vector<Rgb> colours;
  for (int i = 0; i < 16; i++) colours.push_back(Rgb{(uint8_t)(i * 10), (uint8_t)(i + 1), 200});
  // Pixel (x, y) holds x + 3y, so the row with y = 0 holds 0, 1, 2 and the row with y = 1 holds 3,
  // 4, 5.
  folder_.write("p.bmp", bmp8(3, 2, colours, [](int x, int y) { return x + 3 * y; }));
  DibImage image;
  ASSERT_TRUE(readBmpFile(image, "p.bmp"));
  ASSERT_EQ(image.bitCount, 8);
  // Only 16 colours are written, yet the palette comes back as 256 entries, and entries past 15
  // read as zero.
  ASSERT_EQ(image.paletteCount, 256u);
  // Palette entries are 4 bytes each with red third, so entry 5's red is 5 × 10 = 50.
  EXPECT_EQ(image.palette[4 * 5 + 2], 50);   // red of entry 5
  EXPECT_EQ(image.palette[4 * 16 + 2], 0);   // beyond the colours in use
  // The row with y = 1 comes first in bits. Rows are 4 bytes apart (3 one-byte pixels padded to
  // 4), so index 4 + 2 is the third pixel of the y = 0 row.
  EXPECT_EQ(image.bits[0], 3);               // bottom row, first pixel
  EXPECT_EQ(image.bits[4 + 2], 2);           // top row, third pixel
}

// Files that must give the load failure: never read outside the data.
struct BadFile {
  const char* what;
  std::string bytes;
};

// Each damaged copy of a good 4 × 4 file changes one field at the standard BMP offsets. Byte 0 is
// the signature, and byte 14 is the info header size, where 12 is the short core header. Byte 21
// is the top byte of the width, so 0x7F makes the width at least 0x7F000000. Bytes 22 and 23 are
// the low bytes of the height 4, and byte 28 is the bit count.
TEST_F(BmpFiles, FilesTheEngineCannotDrawLeaveTheImageEmpty) {
  std::string good = solidBmp(4, 4, Rgb{1, 2, 3});
  std::string wrongSignature = good;
  wrongSignature[0] = 'X';
  std::string depth2 = good;
  depth2[28] = 2;
  std::string smallHeader = good;
  smallHeader[14] = 12;
  std::string hugeWidth = good;
  hugeWidth[21] = 0x7F;
  std::string zeroHeight = good;
  zeroHeight[22] = 0, zeroHeight[23] = 0;
  // One case claims 17 palette colours at 4 bits, which allow only 16. Another claims 200 colours
  // but carries only 16 bytes of palette, which is 4 entries.
  std::vector<BadFile> cases = {
      {"empty", ""},
      {"short header", good.substr(0, 40)},
      {"short pixel rows", good.substr(0, good.size() - 5)},
      {"not a BMP", wrongSignature},
      {"run-length compressed", bmpFile(4, 4, 8, std::string(1024, '\0'), std::string(16, '\1'), 1)},
      {"depth 2", depth2},
      {"core header", smallHeader},
      {"enormous width", hugeWidth},
      {"zero height", zeroHeight},
      {"more colours than the depth has", bmpFile(4, 1, 4, std::string(4 * 17, '\0'), std::string(4, '\0'), 0, 17)},
      {"palette past the end", bmpFile(4, 1, 8, std::string(16, '\0'), "", 0, 200)},
      // 11 MiB of 1-bit pixels would expand to 270 MB, past the 256 MiB a picture may take.
      {"1-bit picture past the size limit",
       bmpFile(16384, 5500, 1, std::string(8, '\0'), std::string((size_t)2048 * 5500, '\x0f'))},
  };
  for (const BadFile& c : cases) {
    folder_.write("bad.bmp", c.bytes);
    DibImage image;
    // An existing file that cannot be drawn still makes readBmpFile return true. The failure shows
    // only as empty bits.
    EXPECT_TRUE(readBmpFile(image, "bad.bmp")) << c.what;
    EXPECT_TRUE(image.bits.empty()) << c.what;
  }
}

TEST_F(BmpFiles, CutAndDamagedFilesNeverReadOutsideTheirData) {
  // Every prefix of small files of each depth, and each header byte set to
  // extreme values: whatever is read stays inside the file and the picture.
  std::vector<std::string> files = {
      bmp8(5, 3, {{1, 2, 3}, {4, 5, 6}}, [](int x, int y) { return (x + y) % 2; }),
      bmp24(3, 2, [](int x, int y) { return Rgb{(uint8_t)x, (uint8_t)y, 7}; }),
      bmpFile(9, 2, 1, std::string(8, '\x7f'), std::string(8, '\x55')),
      bmpFile(3, 2, 4, std::string(64, '\x10'), std::string(8, '\x12')),
      bmpFile(3, 2, 16, "", std::string(16, '\x33'), 3, 0),
  };
  for (const std::string& file : files) {
    for (size_t cut = 0; cut <= file.size(); cut++) {
      folder_.write("cut.bmp", file.substr(0, cut));
      DibImage image;
      readBmpFile(image, "cut.bmp");
      // Whether or not the load succeeds, bits must hold exactly imageBytes bytes, so the size the
      // reader reports never disagrees with the buffer it keeps.
      EXPECT_EQ(image.bits.size(), image.imageBytes);
    }
    // Starting at byte 2 leaves the signature intact, and byte 53 is the last byte of the 14 + 40
    // header bytes.
    for (size_t at = 2; at < 54; at++)
      for (uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
        std::string damaged = file;
        damaged[at] = (char)value;
        folder_.write("damaged.bmp", damaged);
        DibImage image;
        readBmpFile(image, "damaged.bmp");
        EXPECT_EQ(image.bits.size(), image.imageBytes);
        // A damaged file that still loads is drawn onto the compose image at 0, 0, so its header
        // values are also tested through drawImage.
        if (image.bits.empty()) continue;
        ImageSlot slot;
        slot.image = image;
        slot.present = true;
        drawImage(slot, theEngine->composeImage, nullptr, 0, 0);
      }
  }
}

TEST_F(BmpFiles, OtherDepthsAndTopDownFilesBecomeBottomUp24Bit) {
  // Each file holds a 2 x 2 picture: top row red, green; bottom row blue, white.
  std::vector<Rgb> expected = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  // Each palette entry is written blue, green, red, then a zero byte.
  std::string palette4;
  for (Rgb c : {Rgb{255, 0, 0}, Rgb{0, 255, 0}, Rgb{0, 0, 255}, Rgb{255, 255, 255}}) {
    palette4 += (char)c.b;
    palette4 += (char)c.g;
    palette4 += (char)c.r;
    palette4 += '\0';
  }
  // The callback draws the rows upside down. Bytes 22 to 25 then become FE FF FF FF, which is -2
  // in little-endian order and marks the rows as stored top first, so the picture reads as
  // expected.
  std::string topDown24 = bmp24(2, 2, [&](int x, int y) { return expected[2 * (1 - y) + x]; });
  topDown24[22] = (char)0xFE, topDown24[23] = topDown24[24] = topDown24[25] = (char)0xFF;  // height -2
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"1-bit", bmpFile(2, 2, 1, palette4.substr(0, 4) + palette4.substr(12, 4),
                        std::string("\x40\0\0\0\x00\0\0\0", 8))},
      {"4-bit", bmpFile(2, 2, 4, palette4, std::string("\x23\0\0\0\x01\0\0\0", 8), 0, 4)},
      {"16-bit", bmpFile(2, 2, 16, "", std::string("\x1F\x00\xFF\x7F\x00\x7C\xE0\x03", 8))},
      {"32-bit", bmpFile(2, 2, 32, "", std::string("\xFF\0\0\0\xFF\xFF\xFF\0\0\0\xFF\0\0\xFF\0\0", 16))},
      {"top-down 24-bit", topDown24},
  };
  // Rows in these files are stored bottom first. The 4-bit rows are 0x23 (indices 2 and 3: blue,
  // white) and then 0x01 (red, green). The 16-bit words 0x001F, 0x7FFF, 0x7C00 and 0x03E0 put 31
  // in the blue field, all fields, the red field and the green field, and 31 must widen to 255.
  // The 32-bit pixels are blue, green, red and an unused byte.
  for (const Case& c : cases) {
    folder_.write("d.bmp", c.bytes);
    ImageSlot slot;
    ASSERT_TRUE(readBmpFile(slot.image, "d.bmp")) << c.what;
    ASSERT_EQ(slot.image.bitCount, 24) << c.what;
    slot.present = true;
    std::string name = c.what;
    // The 1-bit palette holds only red and white. The bottom row byte 0x40 (bits 0 and 1) gives
    // red and white, and the top row byte 0x00 gives red and red.
    if (name == "1-bit") {
      EXPECT_EQ(slotPixel(slot, 0, 0), (Rgb{255, 0, 0})) << c.what;
      EXPECT_EQ(slotPixel(slot, 1, 0), (Rgb{255, 0, 0})) << c.what;
      EXPECT_EQ(slotPixel(slot, 0, 1), (Rgb{255, 0, 0})) << c.what;
      EXPECT_EQ(slotPixel(slot, 1, 1), (Rgb{255, 255, 255})) << c.what;
      continue;
    }
    for (int y = 0; y < 2; y++)
      for (int x = 0; x < 2; x++)
        EXPECT_EQ(slotPixel(slot, x, y), expected[2 * y + x]) << c.what << " at " << x << "," << y;
  }
}

}  // namespace
