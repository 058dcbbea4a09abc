// Glyphs with FreeType. A font is sized the way the window system sizes one
// from a cell height and a half-width character width: the face's Windows
// ascent plus descent fill the cell, and a half-width character is exactly
// the width asked for. Text is drawn with the cell's top at the ascent line.
#include "shift_jis.h"
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/common/fonts_match.h"
#include "platform/platform.h"

namespace {

constexpr int kFontCapacity = 64;

struct OpenFont {
  std::string sjisName;
  int cellHeight = 0, halfWidth = 0;
  bool bold = false;
  FT_Face face = nullptr;
  bool embolden = false;  // bold asked for, but the face is not bold
  int ascent = 0;
  uint64_t lastUse = 0;
  int handle = -1;  // slot + kFontCapacity x the opening's serial number
};

FT_Library library;
bool libraryReady;
OpenFont fonts[kFontCapacity];
uint64_t useCounter;
int openings;  // serial numbers of the fonts opened, so handles are never reused

bool startLibrary() {
  if (!libraryReady) libraryReady = FT_Init_FreeType(&library) == 0;
  return libraryReady;
}

// Shift_JIS code (one byte, or lead << 8 | trail) to Unicode, converted once
// per code: 0 = not looked up yet, -1 = no character.
int32_t codepoints[65536];

int32_t sjisToCodepoint(unsigned code) {
  int32_t& known = codepoints[code & 0xFFFF];
  if (known) return known;
  static iconv_t converter = iconv_open("UTF-32LE", "CP932");
  known = -1;
  if (converter == (iconv_t)-1) return known;
  char in[2];
  size_t inLeft = 0;
  if (code > 0xFF) in[inLeft++] = (char)(code >> 8);
  in[inLeft++] = (char)(code & 0xFF);
  unsigned char out[8];
  char* inPtr = in;
  char* outPtr = (char*)out;
  size_t outLeft = sizeof out;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) != (size_t)-1 && outLeft == sizeof out - 4)
    known = (int32_t)(out[0] | out[1] << 8 | out[2] << 16 | (uint32_t)out[3] << 24);
  return known;
}


void sizeFont(OpenFont& font) {
  FT_Face face = font.face;
  long unitsPerEm = face->units_per_EM ? face->units_per_EM : 1000;
  long ascent = face->ascender, descent = -face->descender;
  if (TT_OS2* os2 = (TT_OS2*)FT_Get_Sfnt_Table(face, FT_SFNT_OS2);
      os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent = os2->usWinAscent;
    descent = os2->usWinDescent;
  }
  if (ascent + descent <= 0) ascent = unitsPerEm * 7 / 8, descent = unitsPerEm - ascent;
  long total = ascent + descent;
  long halfAdvance = 0;
  if (FT_Load_Char(face, '0', FT_LOAD_NO_SCALE) == 0) halfAdvance = face->glyph->advance.x;
  if (halfAdvance <= 0) halfAdvance = unitsPerEm / 2;
  FT_F26Dot6 height = (FT_F26Dot6)font.cellHeight * 64 * unitsPerEm / total;
  FT_F26Dot6 width = font.halfWidth > 0 ? (FT_F26Dot6)font.halfWidth * 64 * unitsPerEm / halfAdvance : height;
  FT_Set_Char_Size(face, std::max<FT_F26Dot6>(width, 1), std::max<FT_F26Dot6>(height, 1), 72, 72);
  font.ascent = (int)((ascent * font.cellHeight + total / 2) / total);
}

// A handle of a font that has since been closed to make room finds nothing.
OpenFont* fontAt(int handle) {
  if (handle < 0) return nullptr;
  OpenFont& font = fonts[handle % kFontCapacity];
  return font.face && font.handle == handle ? &font : nullptr;
}

// A glyph whose bitmap would pass this many bytes is drawn straight into the
// coverage picture, clipped to it, with no bitmap of its own: a number
// display 30000 pixels high would otherwise make bitmaps of hundreds of
// megabytes for the few rows that show.
constexpr int64_t kLargestGlyphBitmap = 16 << 20;

struct SpanTarget {
  uint8_t* coverage;
  int width, height, stride, penX, baseline;
};

// Spans come bottom-up from the baseline: row y of the raster covers the
// pixels baseline - 1 - y.
void drawSpans(int y, int count, const FT_Span* spans, void* user) {
  const SpanTarget& t = *(const SpanTarget*)user;
  int64_t row = (int64_t)t.baseline - 1 - y;
  if (row < 0 || row >= t.height) return;
  uint8_t* dst = t.coverage + (ptrdiff_t)row * t.stride;
  for (int i = 0; i < count; i++) {
    int64_t from = std::max<int64_t>((int64_t)t.penX + spans[i].x, 0);
    int64_t to = std::min<int64_t>((int64_t)t.penX + spans[i].x + spans[i].len, t.width);
    for (int64_t x = from; x < to; x++)
      if (spans[i].coverage > dst[x]) dst[x] = spans[i].coverage;
  }
}

// Draws the outline of a large glyph clipped to the coverage picture.
void drawLargeOutline(FT_Outline& outline, uint8_t* coverage, int width, int height, int stride, int penX,
                      int baseline) {
  SpanTarget target{coverage, width, height, stride, penX, baseline};
  FT_Raster_Params params;
  memset(&params, 0, sizeof params);
  params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
  params.gray_spans = drawSpans;
  params.user = &target;
  params.clip_box.xMin = -(FT_Pos)penX;
  params.clip_box.xMax = (FT_Pos)width - penX;
  params.clip_box.yMin = (FT_Pos)baseline - height;
  params.clip_box.yMax = (FT_Pos)baseline;
  FT_Outline_Render(library, &outline, &params);
}

// Draws the glyph of one character with the pen at (penX, baseline).
// Gives the advance in pixels.
int drawGlyph(OpenFont& font, uint32_t codepoint, uint8_t* coverage, int width, int height, int stride, int penX,
              int baseline) {
  FT_Face face = font.face;
  FT_UInt glyph = FT_Get_Char_Index(face, codepoint);
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_BITMAP) != 0) return 0;
  FT_GlyphSlot slot = face->glyph;
  int advance = (int)((slot->advance.x + 32) >> 6);
  if (!coverage) return advance;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE && font.embolden)
    FT_Outline_EmboldenXY(&slot->outline, (FT_Pos)(face->size->metrics.x_ppem * 64 / 24), 0);
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    int64_t columns = (box.xMax - box.xMin) / 64 + 2, rows = (box.yMax - box.yMin) / 64 + 2;
    if (columns * rows > kLargestGlyphBitmap) {
      drawLargeOutline(slot->outline, coverage, width, height, stride, penX, baseline);
      return advance;
    }
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return advance;
  const FT_Bitmap& bitmap = slot->bitmap;
  int left = penX + slot->bitmap_left, top = baseline - slot->bitmap_top;
  int rowFrom = std::max(0, -top), rowTo = std::min((int)bitmap.rows, height - top);
  int colFrom = std::max(0, -left), colTo = std::min((int)bitmap.width, width - left);
  bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
  for (int r = rowFrom; r < rowTo; r++) {
    const unsigned char* src = bitmap.buffer + (ptrdiff_t)r * bitmap.pitch;
    uint8_t* dst = coverage + (ptrdiff_t)(top + r) * stride + left;
    for (int c = colFrom; c < colTo; c++) {
      uint8_t value = mono ? ((src[c >> 3] >> (7 - (c & 7))) & 1 ? 255 : 0) : src[c];
      if (value > dst[c]) dst[c] = value;
    }
  }
  return advance;
}

}  // namespace

int platformOpenFont(const char* sjisFace, int cellHeight, int halfWidth, bool bold) {
  if (!startLibrary() || cellHeight <= 0) return -1;
  std::string name = sjisFace ? sjisFace : "";
  int oldest = 0;
  for (int i = 0; i < kFontCapacity; i++) {
    OpenFont& f = fonts[i];
    if (f.face && f.sjisName == name && f.cellHeight == cellHeight && f.halfWidth == halfWidth && f.bold == bold) {
      f.lastUse = ++useCounter;
      return f.handle;
    }
    if (!f.face || (fonts[oldest].face && f.lastUse < fonts[oldest].lastUse)) oldest = i;
  }
  FaceFile file;
  if (!matchJapaneseFace(platformSjisToUtf8(name), bold, file)) return -1;
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.path.c_str(), file.index, &face) != 0) return -1;
  OpenFont& slot = fonts[oldest];
  if (slot.face) FT_Done_Face(slot.face);
  openings = openings < INT32_MAX / kFontCapacity - 1 ? openings + 1 : 0;
  slot = OpenFont{name, cellHeight, halfWidth, bold, face, bold && !file.isBold, 0, ++useCounter,
                  openings * kFontCapacity + oldest};
  sizeFont(slot);
  return slot.handle;
}

int platformFontAscent(int font) {
  OpenFont* f = fontAt(font);
  return f ? f->ascent : 0;
}

int platformDrawSjisText(int font, const char* sjis, int length, uint8_t* coverage, int width, int height,
                         int stride, int x, int y) {
  OpenFont* f = fontAt(font);
  if (!f || !sjis) return 0;
  int penX = x;
  for (int i = 0; i < length && sjis[i];) {
    unsigned char lead = (unsigned char)sjis[i];
    unsigned code = lead;
    int size = 1;
    if (isSjisLeadByte(lead)) {
      if (i + 1 >= length || !sjis[i + 1]) break;  // a lead byte without its trail byte
      code = lead << 8 | (unsigned char)sjis[i + 1];
      size = 2;
    }
    i += size;
    int32_t codepoint = lead < 0x20 ? -1 : sjisToCodepoint(code);
    if (codepoint < 0) continue;
    penX += drawGlyph(*f, (uint32_t)codepoint, coverage, width, height, stride, penX, y + f->ascent);
  }
  return penX - x;
}

int platformDrawUtf8Text(int font, const char* utf8, uint8_t* coverage, int width, int height, int stride,
                         int x, int y) {
  OpenFont* f = fontAt(font);
  if (!f || !utf8) return 0;
  int penX = x;
  const unsigned char* p = (const unsigned char*)utf8;
  while (*p) {
    uint32_t codepoint = *p;
    int extra = codepoint >= 0xF0 ? 3 : codepoint >= 0xE0 ? 2 : codepoint >= 0xC0 ? 1 : 0;
    if (extra) codepoint &= 0x3F >> extra;
    p++;
    bool valid = !(*(p - 1) >= 0x80 && *(p - 1) < 0xC0) && *(p - 1) < 0xF8;
    for (int k = 0; k < extra; k++, p++) {
      if ((*p & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      codepoint = codepoint << 6 | (*p & 0x3F);
    }
    if (!valid || codepoint < 0x20) continue;
    penX += drawGlyph(*f, codepoint, coverage, width, height, stride, penX, y + f->ascent);
  }
  return penX - x;
}
