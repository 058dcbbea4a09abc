// The text window: the glyph filter and the blends byte for byte, the
// backdrop, the layers that rebuild drawn text, showing, hiding and
// clearing, and the commands that set it all up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graphics_fixture.h"
#include "text/text.h"
#include "text/text_window.h"

namespace {

using graphics_test::GameFolder;
using graphics_test::Rgb;
using graphics_test::slotPixel;
using graphics_test::windowPixel;

// Converts a UTF-8 literal to Shift JIS bytes, the form the drawing calls and the engine's
// font-face fields take and compare against.
std::string sjis(const char* utf8) { return platformUtf8ToSjis(utf8); }

// Scales a by b/255 with truncation, the rounding the blends are checked against; for example
// T(200, 153) = 30600 / 255 = 120 and T(128, 128) = 16384 / 255 = 64.
uint8_t T(int a, int b) { return (uint8_t)(a * b / 255); }

void fillSlotWith(ImageSlot& slot, Rgb c) {
  // Packs the colour as 0xRRGGBB and fills the whole slot with it; for example {200, 150, 100}
  // becomes 0xC89664.
  fillSlot(slot, 0, 0, slot.image.width, slot.image.height, (uint32_t)c.r << 16 | c.g << 8 | c.b);
}

// Each test gets a started text window with reset text settings, and reaches the engine through e.
class TextWindowTest : public ::testing::Test {
 protected:
  Engine* e = nullptr;
  void SetUp() override {
    graphics_test::setUpEngine();
    e = theEngine;
    startTextWindow();
    resetTextForGame();
  }
};

// --- the filter ----------------------------------------------------------

TEST(GlyphFilter, WeighsTheThreeByThreeBlock) {
  // The expected values follow weights 1 2 1 / 2 4 2 / 1 2 1 out of 16, truncated; for example a
  // lit corner gives 255 × 1 / 16 = 15, an edge gives 31 and the centre gives 63.
  struct Case {
    int x, y;      // the one lit pixel of a 3 x 3 block
    uint8_t want;  // 255 x weight / 16
  } cases[] = {{0, 0, 15}, {1, 0, 31}, {2, 0, 15}, {0, 1, 31}, {1, 1, 63}, {2, 1, 31}, {0, 2, 15}, {1, 2, 31}, {2, 2, 15}};
  for (const Case& c : cases) {
    uint8_t raster[3 * 3] = {};
    raster[c.y * 3 + c.x] = 255;
    uint8_t out = 0;
    // Arguments: the raster, its row stride, the output width and height, and the output buffer;
    // one output pixel reads a 3 × 3 block.
    filterGlyph(raster, 3, 1, 1, &out);
    EXPECT_EQ(out, c.want) << c.x << "," << c.y;
  }
  // Full coverage stays full; each output pixel reads only its own block.
  std::vector<uint8_t> raster(6 * 6, 0);
  // Fills the block of output (1, 0), columns 3 to 5 of rows 0 to 2, so its weights sum to 16 and
  // 255 × 16 >> 4 = 255.
  for (int y = 0; y < 3; y++)
    for (int x = 3; x < 6; x++) raster[y * 6 + x] = 255;
  raster[4 * 6 + 1] = 100;  // centre of the block of output (0, 1)
  uint8_t out[4];
  // Outputs are row-major, so out[2] is output (0, 1), whose only ink is 100 at weight 4.
  filterGlyph(raster.data(), 6, 2, 2, out);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 255);
  // 100 × 4 = 400, and 400 >> 4 = 25.
  EXPECT_EQ(out[2], 400 >> 4);
  EXPECT_EQ(out[3], 0);
}

// --- one cell blended ----------------------------------------------------

TEST_F(TextWindowTest, CellBlendsIntoScreenLayersAndWindow) {
  // A 3 × 2 cell keeps every pixel checkable by hand.
  e->fontWidth = 3;
  e->fontHeight = 2;
  const Rgb under{200, 150, 100};
  fillSlotWith(e->screenImage, under);
  // One row of a cell: nothing, half, full; the second row all half.
  const uint8_t coverage[6] = {0, 128, 255, 128, 128, 128};
  const Rgb text{255, 128, 0};
  const int x = 10, y = 20;
  // The last argument asks for the colour and coverage layers to be written as well; the shadow
  // comes from the fixture's default settings.
  blendCell(coverage, x, y, 0xFF8000, true);

  // Darkens the screen by 255 − a and adds the colour scaled by a, capped at 255; for example s =
  // 200, colour = 255 and a = 128 give T(200, 127) = 99 plus T(255, 128) = 128, which is 227.
  auto blended = [&](uint8_t s, uint8_t colour, uint8_t a) { return (uint8_t)std::min(255, T(s, 255 - a) + T(colour, a)); };
  auto expected = [&](int c, int r) {
    uint8_t a = coverage[r * 3 + c];
    Rgb p = under;
    // A pixel is first darkened by the coverage of its left neighbour and then blended; for
    // example column 2 of row 0 first takes red 200 to T(200, 127) = 99, then full coverage
    // replaces it with the text colour.
    if (c > 0) {  // the shadow of the pixel on the left falls here first
      uint8_t left = coverage[r * 3 + c - 1];
      p = Rgb{T(p.r, 255 - left), T(p.g, 255 - left), T(p.b, 255 - left)};
    }
    return Rgb{blended(p.r, text.r, a), blended(p.g, text.g, a), blended(p.b, text.b, a)};
  };
  for (int r = 0; r < 2; r++) {
    for (int c = 0; c < 3; c++) {
      SCOPED_TRACE(testing::Message() << c << "," << r);
      uint8_t a = coverage[r * 3 + c];
      EXPECT_EQ(slotPixel(e->screenImage, x + c, y + r), expected(c, r));
      EXPECT_EQ(windowPixel(x + c, y + r), expected(c, r));
      // The colour layer holds the text colour premultiplied by coverage; for example a = 128
      // gives {128, 64, 0}.
      EXPECT_EQ(slotPixel(e->textColorImage, x + c, y + r), (Rgb{T(255, a), T(128, a), T(0, a)}));
      EXPECT_EQ(textCoverageRow(y + r)[x + c], a);
    }
    // The shadow of the last column falls outside the cell, on the screen
    // (and the window that shows it) only.
    uint8_t last = coverage[r * 3 + 2];
    // Only the shadow reaches column x + 3: row 0 has last = 255, so it turns black, and row 1 has
    // last = 128, giving {99, 74, 49}.
    EXPECT_EQ(slotPixel(e->screenImage, x + 3, y + r), (Rgb{T(200, 255 - last), T(150, 255 - last), T(100, 255 - last)}));
    EXPECT_EQ(windowPixel(x + 3, y + r), slotPixel(e->screenImage, x + 3, y + r));
    // The shadow is never written to the coverage layer.
    EXPECT_EQ(textCoverageRow(y + r)[x + 3], 0);
  }
  // The shadow falls only one pixel to the right, so the pixel left of the cell and the row below
  // it stay as they were.
  EXPECT_EQ(slotPixel(e->screenImage, x - 1, y), under);
  EXPECT_EQ(slotPixel(e->screenImage, x, y + 2), under);
}

// With textShadow 0 and layers off, only the cell's own pixels change, and both layers keep their
// zeros.
TEST_F(TextWindowTest, WithoutShadowOrLayersOnlyTheCellChanges) {
  e->fontWidth = 2;
  e->fontHeight = 1;
  e->textShadow = 0;
  fillSlotWith(e->screenImage, Rgb{10, 20, 30});
  const uint8_t coverage[2] = {255, 255};
  blendCell(coverage, 0, 0, 0xFFFFFF, false);
  EXPECT_EQ(slotPixel(e->screenImage, 1, 0), (Rgb{255, 255, 255}));
  EXPECT_EQ(slotPixel(e->screenImage, 2, 0), (Rgb{10, 20, 30}));
  EXPECT_EQ(textCoverageRow(0)[0], 0);
  EXPECT_EQ(slotPixel(e->textColorImage, 0, 0), (Rgb{0, 0, 0}));
}

// Positions put a 26 × 26 cell across the 640 × 480 screen's corners and edges: a quarter at the
// top left, the bottom-right corner, a single column at x 639, one pixel at (0, 479), and wholly
// off the screen at x 700.
TEST_F(TextWindowTest, CellsAtTheScreenEdgeAreClipped) {
  e->fontWidth = 26;
  e->fontHeight = 26;
  e->textShadow = 0;
  // prepareTextFont runs after the size changes and before rasteriseCell, as in each test that
  // rasterises.
  prepareTextFont();
  const std::string cell = sjis("漢");
  std::vector<uint8_t> coverage(26 * 26);
  rasteriseCell(cell.c_str(), coverage.data());
  ASSERT_GT(*std::max_element(coverage.begin(), coverage.end()), 0);
  // White on black: each pixel of the cell that is on the screen shows its
  // coverage as grey on the screen and the window and in the layer; every
  // other pixel stays black. (The sanitizer build catches a write outside.)
  for (auto [x, y] : {std::pair{-13, -13}, {627, 467}, {639, 0}, {-25, 479}, {700, 10}}) {
    SCOPED_TRACE(testing::Message() << "cell at " << x << "," << y);
    fillSlotWith(e->screenImage, Rgb{0, 0, 0});
    // The window picture, the screen and the coverage layer are cleared before each position, so a
    // stray write from the previous one cannot match.
    std::fill(headless.picture.begin(), headless.picture.end(), 0);
    memset(e->textCoverage, 0, (size_t)e->screenWidth * e->screenHeight);
    drawCharacter(cell.c_str(), x, y, 0xFFFFFF);
    int wrong = 0;
    for (int sy = 0; sy < e->screenHeight; sy++)
      for (int sx = 0; sx < e->screenWidth; sx++) {
        int c = sx - x, r = sy - y;
        // The expected coverage is the cell's own value inside the cell and zero elsewhere; white
        // text on black shows it as grey a, a, a.
        uint8_t a = c >= 0 && c < 26 && r >= 0 && r < 26 ? coverage[r * 26 + c] : 0;
        Rgb grey{a, a, a};
        if (textCoverageRow(sy)[sx] == a && slotPixel(e->screenImage, sx, sy) == grey && windowPixel(sx, sy) == grey)
          continue;
        // Every mismatch is counted, but only the first is reported, to keep the output short.
        if (wrong++ == 0)
          ADD_FAILURE() << "at " << sx << "," << sy << ": layer " << (int)textCoverageRow(sy)[sx] << ", screen "
                        << slotPixel(e->screenImage, sx, sy) << ", window " << windowPixel(sx, sy) << ", want " << grey;
      }
    EXPECT_EQ(wrong, 0);
  }
}

// --- real glyphs ---------------------------------------------------------

TEST_F(TextWindowTest, DrawnCharacterStaysInItsCell) {
  // Uses the default 26 × 26 cell, which the ink-bound checks below assume.
  prepareTextFont();
  ASSERT_GE(e->textFont, 0);
  const int x = 100, y = 50;
  drawCharacter(sjis("漢").c_str(), x, y, 0xFFFFFF);
  long inside = 0;
  // Scans five pixels beyond the cell on each side, and six on the right, where a shadow would
  // fall; all of it must hold no coverage.
  for (int r = -5; r < 31; r++)
    for (int c = -5; c < 32; c++) {
      uint8_t a = textCoverageRow(y + r)[x + c];
      bool inCell = r >= 0 && r < 26 && c >= 0 && c < 26;
      if (!inCell) {
        ASSERT_EQ(a, 0) << c << "," << r;
      }
      inside += a;
    }
  // Asks for at least the ink of 40 fully covered pixels inside the cell.
  EXPECT_GT(inside, 255L * 40);
  EXPECT_EQ(windowPixel(x + 13, y + 13), slotPixel(e->screenImage, x + 13, y + 13));
}

// Each cell must equal a 78 × 78 raster, three times the 26 × 26 cell, drawn directly and filtered
// down.
TEST_F(TextWindowTest, CellIsTheFilteredTripleSizeRaster) {
  for (int bold : {0, 1}) {
    for (const char* text : {"漢", "Ag", "ｱｲ", "、"}) {
      SCOPED_TRACE(testing::Message() << text << " bold " << bold);
      e->textBold = bold;
      prepareTextFont();
      std::string cell = sjis(text);
      // Drawn as the window system would: once at (0, 0), bold again at (1, 0).
      std::vector<uint8_t> raster(78 * 78, 0), want(26 * 26), got(26 * 26);
      // The font is opened at the triple size, bold as the loop asks.
      int font = platformOpenFont(e->fontFace, 78, 39, bold != 0);
      // The byte count is 2: one double-byte character, or two single-byte ones for "Ag" and the
      // half-width kana.
      platformDrawSjisText(font, cell.c_str(), 2, raster.data(), 78, 78, 78, 0, 0);
      // Bold is drawn a second time, one pixel to the right, over the same raster.
      if (bold) platformDrawSjisText(font, cell.c_str(), 2, raster.data(), 78, 78, 78, 1, 0);
      filterGlyph(raster.data(), 78, 26, 26, want.data());
      rasteriseCell(cell.c_str(), got.data());
      EXPECT_EQ(got, want);
      // The second call serves the kept cell, which must still equal the fresh raster.
      rasteriseCell(cell.c_str(), got.data());  // kept from the first time
      EXPECT_EQ(got, want);
    }
  }
}

// Bold draws the regular glyph again one pixel over, so its total coverage must be larger.
TEST_F(TextWindowTest, BoldAddsToTheRegularGlyph) {
  std::vector<uint8_t> regular(26 * 26), bold(26 * 26);
  e->textBold = 0;
  prepareTextFont();
  rasteriseCell(sjis("あ").c_str(), regular.data());
  e->textBold = 1;
  prepareTextFont();
  rasteriseCell(sjis("あ").c_str(), bold.data());
  long regularSum = 0, boldSum = 0;
  for (int i = 0; i < 26 * 26; i++) regularSum += regular[i], boldSum += bold[i];
  EXPECT_GT(boldSum, regularSum);
}

// Switching to 20 and back to 26 must give the first 26-pixel cell again.
TEST_F(TextWindowTest, KeptCellsMatchFreshlyRasterisedOnes) {
  prepareTextFont();
  std::vector<uint8_t> first(26 * 26), again(26 * 26), other(20 * 20);
  rasteriseCell(sjis("字").c_str(), first.data());
  e->fontWidth = e->fontHeight = 20;
  prepareTextFont();
  rasteriseCell(sjis("字").c_str(), other.data());
  e->fontWidth = e->fontHeight = 26;
  prepareTextFont();
  rasteriseCell(sjis("字").c_str(), again.data());
  EXPECT_EQ(first, again);
  // The 20-pixel cell must be rasterised at its own size, so it differs from the first 400 bytes
  // of the 26-pixel one.
  EXPECT_NE(std::vector<uint8_t>(first.begin(), first.begin() + 400), other);
}

// Each side grows separately to three times the cell: 50 × 44 gives 150 × 132, then 10 × 60 keeps
// the width at 150 and raises the height to 180.
TEST_F(TextWindowTest, WorkSurfaceGrowsToTripleTheCellAndNeverShrinks) {
  e->fontWidth = 50;
  e->fontHeight = 44;
  prepareTextFont();
  EXPECT_EQ(e->glyphImage.image.width, 150);
  EXPECT_EQ(e->glyphImage.image.height, 132);
  e->fontWidth = 10;
  e->fontHeight = 60;
  prepareTextFont();
  EXPECT_EQ(e->glyphImage.image.width, 150);
  EXPECT_EQ(e->glyphImage.image.height, 180);
}

// --- backdrop and layers -------------------------------------------------

TEST_F(TextWindowTest, BackdropMultipliesThePictureByTheWindowColour) {
  // Each channel is multiplied by the window colour's channel over 255; for example 0x999999 gives
  // 153, so red 200 becomes 120.
  struct Case {
    int32_t colour;
    Rgb want;  // over (200, 100, 50)
  } cases[] = {
      {0xFFFFFF, {200, 100, 50}},
      {0x000000, {0, 0, 0}},
      {0x999999, {200 * 153 / 255, 100 * 153 / 255, 50 * 153 / 255}},
      {0x80FF00, {T(200, 128), 100, 0}},
  };
  for (const Case& c : cases) {
    fillSlotWith(e->composeImage, Rgb{200, 100, 50});
    e->windowColor = c.colour;
    // The arguments are left, top, right and bottom, inclusive: (21, 15) and (15, 9) just outside
    // stay as they were.
    drawWindowBackground(10, 10, 20, 20, e->composeImage);
    EXPECT_EQ(slotPixel(e->composeImage, 15, 15), c.want) << std::hex << c.colour;
    EXPECT_EQ(slotPixel(e->composeImage, 21, 15), (Rgb{200, 100, 50}));
    EXPECT_EQ(slotPixel(e->composeImage, 15, 9), (Rgb{200, 100, 50}));
  }
  // An area reaching past the screen: its width and height are first cut to
  // the screen's, from its own left and top; what lies off the screen is left out.
  fillSlotWith(e->composeImage, Rgb{200, 100, 50});
  e->windowColor = 0x000000;
  e->textWindowShown = 0;
  // Left −50 and right 5000 span 5051 columns, which is cut to 640, so −50 to 589; top −60 is cut
  // to 480 rows, so −60 to 419. Only the on-screen part is painted.
  drawWindowBackground(-50, -60, 5000, 5000, e->composeImage);
  // Painting the backdrop also marks the window as shown.
  EXPECT_EQ(e->textWindowShown, 1);
  for (auto [x, y] : {std::pair{0, 0}, {589, 0}, {0, 419}, {589, 419}})
    EXPECT_EQ(slotPixel(e->composeImage, x, y), (Rgb{0, 0, 0})) << x << "," << y;
  for (auto [x, y] : {std::pair{590, 0}, {639, 479}, {0, 420}})
    EXPECT_EQ(slotPixel(e->composeImage, x, y), (Rgb{200, 100, 50})) << x << "," << y;
}

// Text drawn straight onto the screen must be rebuilt exactly when the window area, 0 to 300 by 0
// to 100 inclusive, is composed again from the backdrop and the layers.
TEST_F(TextWindowTest, RecomposedScreenShowsTheTextAgainFromTheLayers) {
  e->windowRect = DirtyRect{0, 0, 300, 100};
  showTextWindow();
  prepareTextFont();
  const std::string cells = sjis("漢字かな");
  // Each Shift JIS character here is 2 bytes, and cells sit 26 pixels apart.
  for (int i = 0; i < 4; i++) drawCharacter(cells.c_str() + 2 * i, 8 + 26 * i, 16, 0xFFC080);
  std::vector<uint8_t> drawn = e->screenImage.image.bits;
  DirtyRect all{0, 0, 639, 479};
  composeScreen(&all);
  for (int y = 0; y <= 100; y++)
    for (int x = 0; x <= 300; x++)
      ASSERT_EQ(slotPixel(e->composeImage, x, y),
                graphics_test::pixelOf(drawn.data(), 640, 480, x, y))
          << x << "," << y;
}

TEST_F(TextWindowTest, TextModeZeroDrawsNoLayer) {
  e->windowRect = DirtyRect{0, 0, 100, 100};
  // Marks the window as composed, as showTextWindow does in ShowHideAndClear.
  e->textWindowComposed = 1;
  textCoverageRow(10)[10] = 255;
  fillSlotWith(e->composeImage, Rgb{0, 0, 0});
  e->textMode = 0;
  // With textMode 0 the full coverage at (10, 10) leaves no mark.
  drawTextLayer(nullptr);
  EXPECT_EQ(slotPixel(e->composeImage, 10, 10), (Rgb{0, 0, 0}));
  e->textMode = 1;
  drawTextLayer(nullptr);
  EXPECT_EQ(slotPixel(e->composeImage, 10, 10), (Rgb{0, 0, 0}));  // colour layer is black
  // A white window colour with a grey picture shows the effect of the layers: the covered pixel
  // and its shadow turn black, and the pixel after them keeps its grey.
  e->windowColor = 0xFFFFFF;
  fillSlotWith(e->composeImage, Rgb{100, 100, 100});
  drawTextLayer(nullptr);
  EXPECT_EQ(slotPixel(e->composeImage, 10, 10), (Rgb{0, 0, 0}));
  EXPECT_EQ(slotPixel(e->composeImage, 11, 10), (Rgb{0, 0, 0}));  // the shadow
  EXPECT_EQ(slotPixel(e->composeImage, 12, 10), (Rgb{100, 100, 100}));
}

// --- showing, hiding, clearing -------------------------------------------

TEST_F(TextWindowTest, ShowHideAndClear) {
  // The background is composed and put on the window with effect 1 before the text window is shown
  // over it.
  fillSlotWith(e->backgroundImage, Rgb{200, 200, 200});
  DirtyRect all{0, 0, 639, 479};
  composeScreen(&all);
  runEffect(1, 0, "", &all);
  e->windowRect = DirtyRect{10, 10, 109, 59};
  // The default window colour 0x999999 multiplies the grey 200 down to 120.
  const Rgb backdrop{T(200, 153), T(200, 153), T(200, 153)};

  showTextWindow();
  EXPECT_EQ(e->textWindowShown, 1);
  EXPECT_EQ(e->textWindowComposed, 1);
  EXPECT_EQ(windowPixel(50, 30), backdrop);
  EXPECT_EQ(windowPixel(5, 30), (Rgb{200, 200, 200}));

  prepareTextFont();
  drawCharacter(sjis("漢").c_str(), 20, 20, 0xFFFFFF);
  // clearTextPage resets the pen column, repaints the backdrop over the drawn character and clears
  // its coverage.
  e->penColumn = 3;
  clearTextPage();
  EXPECT_EQ(e->penColumn, 0);
  EXPECT_EQ(windowPixel(30, 30), backdrop);
  EXPECT_EQ(textCoverageRow(30)[30], 0);

  // With eraseTextWindow 0, hideTextWindow leaves the window shown; forceHideTextWindow hides it
  // anyway and leaves the setting as it was.
  e->eraseTextWindow = 0;
  hideTextWindow();
  EXPECT_EQ(e->textWindowShown, 1);
  forceHideTextWindow();
  EXPECT_EQ(e->textWindowShown, 0);
  EXPECT_EQ(e->eraseTextWindow, 0);
  EXPECT_EQ(windowPixel(50, 30), (Rgb{200, 200, 200}));
}

// Clearing a page copies the menu's font face into the current one.
TEST_F(TextWindowTest, PageClearTakesTheFontChosenInTheMenu) {
  snprintf(e->menuFontFace, sizeof e->menuFontFace, "%s", sjis("IPAゴシック").c_str());
  clearTextPage();
  EXPECT_STREQ(e->fontFace, e->menuFontFace);
}

// --- commands ------------------------------------------------------------

struct ScriptRun {
  // Holds the game folder for the run, so its files exist while the script runs.
  GameFolder folder;
  int status = -1;
  // Writes a 120 × 40 blue picture, builds a game from the define and start lines, and runs it; a
  // status of 0 means the script ran without error.
  explicit ScriptRun(const std::string& defineLines, const std::string& startLines) {
    folder.write("win.bmp", graphics_test::solidBmp(120, 40, Rgb{0, 0, 255}));
    folder.script(graphics_test::game(defineLines, startLines));
    status = folder.run();
  }
};

TEST(TextWindowCommands, SetwindowWithAColour) {
  // Text at 20, 30; 10 characters by 5 lines; a 24 × 22 font with spacing 2 and 6; speed 40; not
  // bold; shadowed; a colour; then the window rectangle.
  ScriptRun run("", "setwindow 20,30,10,5,24,22,2,6,40,0,1,#102030,5,6,300,200\n");
  ASSERT_EQ(run.status, 0) << headless.messageLog;
  Engine& e = *theEngine;
  EXPECT_EQ(e.textLeft, 20);
  EXPECT_EQ(e.textTop, 30);
  EXPECT_EQ(e.charsPerLine, 10);
  EXPECT_EQ(e.linesPerWindow, 5);
  EXPECT_EQ(e.fontWidth, 24);
  EXPECT_EQ(e.fontHeight, 22);
  // Pitch is font size plus spacing: 24 + 2 = 26 and 22 + 6 = 28.
  EXPECT_EQ(e.pitchX, 26);
  EXPECT_EQ(e.pitchY, 28);
  EXPECT_EQ(e.textSpeed, 40);
  EXPECT_EQ(e.textBold, 0);
  EXPECT_EQ(e.textShadow, 1);
  EXPECT_EQ(e.windowColor, 0x102030);
  EXPECT_EQ(e.windowRect.left, 5);
  EXPECT_EQ(e.windowRect.top, 6);
  EXPECT_EQ(e.windowRect.right, 300);
  EXPECT_EQ(e.windowRect.bottom, 200);
  // setwindow alone does not show the window.
  EXPECT_EQ(e.textWindowShown, 0);
}

TEST(TextWindowCommands, SetwindowWithAPictureTakesItsSize) {
  ScriptRun run("", "setwindow 8,16,20,4,26,26,0,2,20,1,1,\":c;win.bmp\",15,300\n");
  ASSERT_EQ(run.status, 0) << headless.messageLog;
  Engine& e = *theEngine;
  // A picture sets windowColor to −1 and keeps the tag as written.
  EXPECT_EQ(e.windowColor, -1);
  EXPECT_EQ(e.windowImageTag, ":c;win.bmp");
  EXPECT_EQ(e.windowRect.left, 15);
  EXPECT_EQ(e.windowRect.top, 300);
  // The rectangle spans the picture from its corner inclusive: 15 + 120 − 1 = 134 and 300 + 40 − 1
  // = 339.
  EXPECT_EQ(e.windowRect.right, 134);
  EXPECT_EQ(e.windowRect.bottom, 339);
}

// A negative character or line count raises the error box; zero counts are accepted.
TEST(TextWindowCommands, SetwindowRefusesNegativeCounts) {
  for (const char* counts : {"-1,16", "23,-1"}) {
    ScriptRun run("", std::string("setwindow 8,16,") + counts + ",26,26,0,2,20,1,1,#999999,0,0,639,479\n");
    EXPECT_NE(headless.messageLog.find("== エラー =="), std::string::npos) << counts;
    EXPECT_NE(headless.messageLog.find("setwindowの縦横文字数指定が間違っています。"), std::string::npos);
  }
  ScriptRun zero("", "setwindow 8,16,0,0,26,26,0,2,20,1,1,#999999,0,0,639,479\n");
  EXPECT_EQ(zero.status, 0) << headless.messageLog;
}

// Only the parts each effect takes are read: number 1 alone, 10 with a time, and 15 and 18 with a
// mask; absent parts read as 0 and "".
TEST(TextWindowCommands, WindoweffectReadsWhatItsEffectNeeds) {
  struct Case {
    const char* line;
    int32_t number, time;
    const char* mask;
  } cases[] = {
      {"windoweffect 1", 1, 0, ""},
      {"windoweffect 10,500", 10, 500, ""},
      {"windoweffect 15,300,\"mask.bmp\"", 15, 300, "mask.bmp"},
      {"windoweffect 18,200,\"m2.bmp\"", 18, 200, "m2.bmp"},
  };
  for (const Case& c : cases) {
    ScriptRun run(std::string(c.line) + "\n", "");
    ASSERT_EQ(run.status, 0) << c.line << headless.messageLog;
    EXPECT_EQ(theEngine->windowEffectNo, c.number) << c.line;
    EXPECT_EQ(theEngine->windowEffectTime, c.time) << c.line;
    EXPECT_EQ(theEngine->windowEffectMask, c.mask) << c.line;
  }
}

TEST(TextWindowCommands, MenusetwindowKeepsItsColourWithoutOne) {
  {
    ScriptRun with("menusetwindow 20,22,2,4,1,1,#123456\n", "");
    ASSERT_EQ(with.status, 0) << headless.messageLog;
    Engine& e = *theEngine;
    EXPECT_EQ(e.menuFontWidth, 20);
    EXPECT_EQ(e.menuFontHeight, 22);
    // As in setwindow, pitch is font size plus spacing: 20 + 2 and 22 + 4.
    EXPECT_EQ(e.menuPitchX, 22);
    EXPECT_EQ(e.menuPitchY, 26);
    EXPECT_EQ(e.menuBold, 1);
    EXPECT_EQ(e.menuShadow, 1);
    EXPECT_EQ(e.menuWindowColor, 0x123456);
  }
  // An empty colour after the last comma keeps the default 0x999999.
  ScriptRun without("menusetwindow 20,22,2,4,0,0,\n", "");
  ASSERT_EQ(without.status, 0) << headless.messageLog;
  EXPECT_EQ(theEngine->menuWindowColor, 0x999999);
}

TEST(TextWindowCommands, DefineBlockSettings) {
  // defaultfont sets both the default and the current face; underline sets standBaseLine.
  ScriptRun run("defaultfont \"IPAゴシック\"\nlinkcolor 1,2,3\nunderline 400\n", "erasetextwindow 0\ntextmode 0\n");
  ASSERT_EQ(run.status, 0) << headless.messageLog;
  Engine& e = *theEngine;
  EXPECT_EQ(std::string(e.defaultFontFace), sjis("IPAゴシック"));
  EXPECT_EQ(std::string(e.fontFace), sjis("IPAゴシック"));
  EXPECT_EQ(e.linkColorR, 1);
  EXPECT_EQ(e.linkColorG, 2);
  EXPECT_EQ(e.linkColorB, 3);
  EXPECT_EQ(e.standBaseLine, 400);
  EXPECT_EQ(e.eraseTextWindow, 0);
  EXPECT_EQ(e.textMode, 0);
}

TEST(TextWindowPage, CellsLieOnTheGridOfTheWindow) {
  // Cells 20 wide every 26 pixels, lines every 28: the text layers hold ink
  // inside the cells of the first line only, never in the spacing.
  ScriptRun run("", "setwindow 10,20,10,3,20,20,6,8,0,0,0,#999999,0,0,639,479\n漢字漢字\n");
  ASSERT_EQ(run.status, 0) << headless.messageLog;
  Engine& e = *theEngine;
  for (int k = 0; k < 5; k++) {
    SCOPED_TRACE(k);
    long cell = 0, spacing = 0, nextLine = 0;
    for (int y = 20; y < 40; y++) {
      for (int x = 10 + 26 * k; x < 30 + 26 * k; x++) cell += textCoverageRow(y)[x];
      for (int x = 30 + 26 * k; x < 36 + 26 * k; x++) spacing += textCoverageRow(y)[x];
      // Adding 28 to y reads the same cell on the second line, which must hold no ink.
      for (int x = 10 + 26 * k; x < 30 + 26 * k; x++) nextLine += textCoverageRow(y + 28)[x];
    }
    if (k < 4) {
      EXPECT_GT(cell, 0);
    } else {
      EXPECT_EQ(cell, 0);
    }
    EXPECT_EQ(spacing, 0);
    EXPECT_EQ(nextLine, 0);
  }
  // Printing text shows the window, unlike setwindow alone.
  EXPECT_EQ(e.textWindowShown, 1);
}

// An empty game leaves the reset values; the window rectangle reaches 640 × 480.
TEST(TextWindowCommands, ResetValues) {
  ScriptRun run("", "");
  ASSERT_EQ(run.status, 0) << headless.messageLog;
  Engine& e = *theEngine;
  EXPECT_EQ(e.textLeft, 8);
  EXPECT_EQ(e.textTop, 16);
  EXPECT_EQ(e.charsPerLine, 23);
  EXPECT_EQ(e.linesPerWindow, 16);
  EXPECT_EQ(e.pitchY, 28);
  EXPECT_EQ(e.textSpeed, 20);
  EXPECT_EQ(e.windowColor, 0x999999);
  EXPECT_EQ(e.windowRect.right, 640);
  EXPECT_EQ(e.windowRect.bottom, 480);
  EXPECT_EQ(e.eraseTextWindow, 1);
  EXPECT_EQ(e.linkColorB, 64);
  EXPECT_EQ(e.windowEffectNo, 1);
  EXPECT_EQ(e.menuPitchY, 28);
  EXPECT_EQ(e.menuWindowColor, 0x999999);
}

}  // namespace
