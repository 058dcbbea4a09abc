// The font layer: face lookup with substitution, glyph placement in the
// cell, clipping, and the face list for the font menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/common/fonts_match.h"
#include "platform/platform.h"

namespace {

// A full-width cell at triple size of a 26 x 26 character.
constexpr int kCell = 78, kHalf = 39;

std::string sjis(const char* utf8) { return platformUtf8ToSjis(utf8); }

// A coverage picture with a guard border, so a write outside the area the
// font layer was given shows up.
struct Picture {
  // Each side has a 16-pixel border, so a 78 x 78 picture has a stride of 78 + 32 = 110 and holds
  // 110 x 110 zeroed bytes.
  static constexpr int kGuard = 16;
  int width, height, stride;
  std::vector<uint8_t> bytes;
  Picture(int w, int h) : width(w), height(h), stride(w + 2 * kGuard), bytes((size_t)stride * (h + 2 * kGuard), 0) {}
  // The font layer gets this address of pixel (0, 0) together with width, height and stride, so
  // any write it makes outside that area lands in the border.
  uint8_t* origin() { return bytes.data() + (size_t)kGuard * stride + kGuard; }
  // Reads inside the border too: x and y may go down to -kGuard and up to the size plus kGuard -
  // 1.
  uint8_t at(int x, int y) const { return bytes[(size_t)(y + kGuard) * stride + x + kGuard]; }
  // Returns what the font layer returns, which the tests compare with advances: kCell for each
  // full-width character and kHalf for each half-width one.
  int draw(int font, const std::string& text, int x = 0, int y = 0) {
    return platformDrawSjisText(font, text.data(), (int)text.size(), origin(), width, height, stride, x, y);
  }
  long ink() const {
    long sum = 0;
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) sum += at(x, y);
    return sum;
  }
  // Scans the whole padded area and skips the inner pixels, so only ink in the border counts.
  bool guardClean() const {
    for (int y = -kGuard; y < height + kGuard; y++)
      for (int x = -kGuard; x < width + kGuard; x++)
        if ((x < 0 || y < 0 || x >= width || y >= height) && at(x, y)) return false;
    return true;
  }
  // Scans from the bottom row upwards and gives -1 for a blank picture.
  int lowestInkRow() const {
    for (int y = height - 1; y >= 0; y--)
      for (int x = 0; x < width; x++)
        if (at(x, y)) return y;
    return -1;
  }
};

class FontTest : public ::testing::Test {
 protected:
  // Opened in the member initialiser with an empty face name, a 78 cell, a 39 half cell and no
  // bold. SetUp treats a negative handle as a missing face.
  int font = platformOpenFont("", kCell, kHalf, false);
  void SetUp() override { ASSERT_GE(font, 0) << "no Japanese fixed-pitch face is installed"; }
};

TEST_F(FontTest, JapaneseCharacterFillsAFullWidthCell) {
  Picture cell(kCell, kCell);
  EXPECT_EQ(cell.draw(font, sjis("漢")), kCell);
  // At least as much coverage as 200 fully covered pixels.
  EXPECT_GT(cell.ink(), 255L * 200);
  EXPECT_TRUE(cell.guardClean());
}

TEST_F(FontTest, SingleByteCharactersAreHalfWidth) {
  for (const char* text : {"A", "\xB1" /* half-width katakana a */}) {
    SCOPED_TRACE(text);
    Picture cell(kCell, kCell);
    EXPECT_EQ(cell.draw(font, text), kHalf);
    EXPECT_GT(cell.ink(), 0);
    for (int y = 0; y < kCell; y++)
      for (int x = kHalf + 2; x < kCell; x++) ASSERT_EQ(cell.at(x, y), 0) << x << "," << y;
  }
  Picture pair(kCell, kCell);
  // Two half widths, 39 + 39, make one full cell of 78.
  EXPECT_EQ(pair.draw(font, "AB"), kCell);
}

TEST_F(FontTest, BaselineLiesAtTheAscentBelowTheCellTop) {
  int ascent = platformFontAscent(font);
  // The ascent must lie strictly between 39 and 78.
  EXPECT_GT(ascent, kCell / 2);
  EXPECT_LT(ascent, kCell);
  // Capitals stand on the baseline (give or take the face's design),
  // descenders reach below it.
  Picture cell(kCell, kCell), descender(kCell, kCell);
  cell.draw(font, "H");
  descender.draw(font, "g");
  EXPECT_LT(cell.lowestInkRow(), ascent);
  // The capital may end at most 8 rows above the baseline.
  EXPECT_GE(cell.lowestInkRow(), ascent - 8);
  EXPECT_GE(descender.lowestInkRow(), ascent + 4);
  EXPECT_LT(descender.lowestInkRow(), kCell);
  Picture lower(kCell, kCell);
  // Drawing at y = 5 must move the glyph down by exactly 5 rows.
  lower.draw(font, "H", 0, 5);
  EXPECT_EQ(lower.lowestInkRow(), cell.lowestInkRow() + 5);
}

TEST_F(FontTest, BytesThatAreNoCharacterDrawNothing) {
  const std::string cases[] = {
      std::string("\x82", 1),      // lead byte without its trail byte
      std::string("\x82\0", 2),    // trail byte NUL
      std::string("\xFF\xFF", 2),  // no character in the code page
      std::string("\x01\x1F", 2),  // control bytes
  };
  for (const std::string& text : cases) {
    Picture cell(kCell, kCell);
    cell.draw(font, text);
    EXPECT_EQ(cell.ink(), 0);
    EXPECT_TRUE(cell.guardClean());
  }
}

TEST_F(FontTest, DrawingIsClippedToThePicture) {
  // Each offset puts the 78-pixel glyph partly or wholly outside a 40 x 40 picture: (200, 0) lies
  // entirely to the right, and (-70, 10) leaves only 8 columns inside.
  for (auto [x, y] : {std::pair{-30, -30}, {60, 60}, {-70, 10}, {10, -70}, {200, 0}}) {
    Picture small(40, 40);
    small.draw(font, sjis("漢"), x, y);
    EXPECT_TRUE(small.guardClean()) << x << "," << y;
  }
}

TEST_F(FontTest, SecondDrawOverstrikes) {
  Picture once(kCell, kCell), twice(kCell, kCell);
  once.draw(font, sjis("あ"));
  twice.draw(font, sjis("あ"));
  // The second draw is one pixel to the right. No pixel may lose coverage, and the shifted copy
  // adds ink.
  twice.draw(font, sjis("あ"), 1, 0);
  EXPECT_GT(twice.ink(), once.ink());
  for (int y = 0; y < kCell; y++)
    for (int x = 0; x < kCell; x++) ASSERT_GE(twice.at(x, y), once.at(x, y));
}

TEST_F(FontTest, FontsAreKeptByFaceSizeAndWeight) {
  // The same face, size and weight give back the same handle.
  EXPECT_EQ(platformOpenFont("", kCell, kHalf, false), font);
  int bold = platformOpenFont("", kCell, kHalf, true);
  int smaller = platformOpenFont("", 48, 24, false);
  EXPECT_NE(bold, font);
  EXPECT_NE(smaller, font);
  Picture regular(kCell, kCell), heavy(kCell, kCell), small(kCell, kCell);
  regular.draw(font, sjis("漢"));
  heavy.draw(bold, sjis("漢"));
  // The advance equals the smaller font's full-width cell of 48.
  EXPECT_EQ(small.draw(smaller, sjis("漢")), 48);
  EXPECT_GT(heavy.ink(), regular.ink());
}

TEST_F(FontTest, HandlesOfFontsClosedToMakeRoomAreNeverReused) {
  std::vector<int> handles{font};
  // Seventy more sizes, 100 to 169, are opened, and all 71 handles must differ.
  for (int size = 100; size < 170; size++) handles.push_back(platformOpenFont("", size, size / 2, false));
  std::vector<int> distinct = handles;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  EXPECT_EQ(distinct.size(), handles.size());
  Picture cell(kCell, kCell);
  // The first handle no longer works: it draws nothing and advances 0, and its ascent reads 0.
  EXPECT_EQ(cell.draw(font, sjis("漢")), 0);
  EXPECT_EQ(cell.ink(), 0);
  EXPECT_EQ(platformFontAscent(font), 0);
  // Reopening that font must give a handle that is none of the 71 seen.
  int again = platformOpenFont("", kCell, kHalf, false);
  EXPECT_EQ(std::find(handles.begin(), handles.end(), again), handles.end());
  EXPECT_EQ(cell.draw(again, sjis("漢")), kCell);
}

TEST_F(FontTest, WindowsAndUnknownFaceNamesFallBackToAnInstalledFace) {
  // Windows face names, a made-up name and a Latin face must each open and draw a full-width cell.
  for (const char* name : {"ＭＳ ゴシック", "ＭＳ 明朝", "No Such Face 1234", "DejaVu Sans"}) {
    SCOPED_TRACE(name);
    int substitute = platformOpenFont(sjis(name).c_str(), kCell, kHalf, false);
    ASSERT_GE(substitute, 0);
    Picture cell(kCell, kCell);
    EXPECT_EQ(cell.draw(substitute, sjis("漢")), kCell);
    EXPECT_GT(cell.ink(), 0);
  }
}

TEST_F(FontTest, Utf8TextIsMeasuredAndDrawn) {
  const char* text = "ファイル(F)";
  // A null picture only measures the text: 4 full-width characters and the 3 half-width "(F)" give
  // 4 x 78 + 3 x 39 = 429.
  int measured = platformDrawUtf8Text(font, text, nullptr, 0, 0, 0, 0, 0);
  EXPECT_EQ(measured, 4 * kCell + 3 * kHalf);
  Picture strip(measured, kCell);
  EXPECT_EQ(platformDrawUtf8Text(font, text, strip.origin(), strip.width, strip.height, strip.stride, 0, 0), measured);
  EXPECT_GT(strip.ink(), 0);
  EXPECT_TRUE(strip.guardClean());
  // Broken sequences are passed over.
  EXPECT_EQ(platformDrawUtf8Text(font, "\xE3\x81" "A\x80\xFF", nullptr, 0, 0, 0, 0, 0), kHalf);
}

TEST(FontList, NamesAreShiftJisFacesThatOpenAsThemselves) {
  std::string names[256];
  int count = platformListFonts(names, 256);
  ASSERT_GT(count, 0);
  for (int i = 0; i < count; i++) {
    SCOPED_TRACE(platformSjisToUtf8(names[i]));
    EXPECT_FALSE(names[i].empty());
    // Each name must survive the round trip from Shift_JIS to UTF-8 and back unchanged.
    EXPECT_EQ(platformUtf8ToSjis(platformSjisToUtf8(names[i])), names[i]);
    if (i > 0) {
      // Strictly rising means the list is sorted in Shift_JIS byte order with no duplicates.
      EXPECT_LT(names[i - 1], names[i]);
    }
    // The face of that name itself, not a stand-in for a name not found.
    FaceFile face;
    ASSERT_TRUE(matchJapaneseFace(platformSjisToUtf8(names[i]), false, face));
    // The matched family must be the listed name itself.
    EXPECT_EQ(face.family, platformSjisToUtf8(names[i]));
    EXPECT_GE(platformOpenFont(names[i].c_str(), kCell, kHalf, false), 0);
  }
  // The count argument caps the list: 1 gives 1 name and 0 gives none.
  EXPECT_EQ(platformListFonts(names, 1), 1);
  EXPECT_EQ(platformListFonts(names, 0), 0);
}

TEST(FontList, IncludesTheBundledGothicUnderItsJapaneseName) {
  std::string names[256];
  int count = platformListFonts(names, 256);
  std::vector<std::string> list(names, names + count);
  // The comparison is made in Shift_JIS, the same encoding as the list.
  EXPECT_NE(std::find(list.begin(), list.end(), sjis("IPAゴシック")), list.end());
}

}  // namespace
