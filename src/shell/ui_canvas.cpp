/*
 * Draws the engine's menus and dialogs into an RGB buffer. A canvas starts filled with the
 * background colour, and fills and frames are clipped to its edges. Text is rendered as per-pixel
 * coverage into a second buffer of the same size and then blended over the pixels in the text's
 * colour.
 */
#include "shell/ui_canvas.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "script/engine_text.h"

int uiFont() { return platformOpenFont(engineText("ＭＳ ゴシック"), 12, 6, false); }

int uiTextWidth(const char* sjis) {
  int font = uiFont();
  int length = (int)strlen(sjis);
  // Without a UI font, each byte counts 6 pixels, so a two-byte character counts 12. Otherwise the
  // width is the value the drawing routine returns when it is given no buffer.
  return font < 0 ? 6 * length : platformDrawSjisText(font, sjis, length, nullptr, 0, 0, 0, 0, 0);
}

UiCanvas::UiCanvas(int w, int h) : pixels((size_t)w * h, kUiBackground), coverage((size_t)w * h), width(w), height(h) {}

void UiCanvas::fill(int x, int y, int w, int h, uint32_t color) {
  for (int row = std::max(y, 0); row < y + h && row < height; row++)
    for (int col = std::max(x, 0); col < x + w && col < width; col++) pixels[(size_t)row * width + col] = color;
}

void UiCanvas::frame(int x, int y, int w, int h, uint32_t color) {
  fill(x, y, w, 1, color);
  fill(x, y + h - 1, w, 1, color);
  fill(x, y, 1, h, color);
  fill(x + w - 1, y, 1, h, color);
}

void UiCanvas::text(int x, int y, const char* sjis, uint32_t color) { text(x, y, sjis, color, 0, 0, width, height); }

void UiCanvas::text(int x, int y, const char* sjis, uint32_t color, int clipX, int clipY, int clipWidth,
                    int clipHeight) {
  int font = uiFont();
  int left = std::max(clipX, 0), top = std::max(clipY, 0);
  // The clip rectangle is first cut to the canvas. An empty result, or a missing font, draws
  // nothing.
  int right = std::min(clipX + clipWidth, width), bottom = std::min(clipY + clipHeight, height);
  if (font < 0 || left >= right || top >= bottom) return;
  std::fill(coverage.begin(), coverage.end(), 0);
  // Coverage is written from the clip's top-left corner, with the canvas width as its row stride
  // and the text position made relative to that corner.
  platformDrawSjisText(font, sjis, (int)strlen(sjis), coverage.data() + (size_t)top * width + left, right - left,
                       bottom - top, width, x - left, y - top);
  for (int row = top; row < bottom; row++) {
    for (int col = left; col < right; col++) {
      size_t i = (size_t)row * width + col;
      uint32_t a = coverage[i];
      if (!a) continue;
      uint32_t under = pixels[i], out = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        uint32_t fg = (color >> shift) & 0xFF, bg = (under >> shift) & 0xFF;
        // Each of the three colour bytes is mixed by coverage: white text at a = 128 over black
        // gives (255 * 128 + 0) / 255 = 128. The top byte comes out 0.
        out |= ((fg * a + bg * (255 - a)) / 255) << shift;
      }
      pixels[i] = out;
    }
  }
}

void UiCanvas::checkMark(int x, int y, uint32_t color) {
  // A small tick: down-right for three rows, then up-right for five.
  for (int i = 0; i < 3; i++) fill(x + i, y + 4 + i, 1, 2, color);
  for (int i = 0; i < 5; i++) fill(x + 3 + i, y + 5 - i, 1, 2, color);
}
