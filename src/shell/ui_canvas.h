// A small picture for the engine's own window furniture (menu bar, pop-ups,
// dialogs): 0x00RRGGBB pixels, rows top-down, drawn with the UI font.
#pragma once
#include <cstdint>
#include <vector>

constexpr uint32_t kUiBackground = 0xF0F0F0;
constexpr uint32_t kUiText = 0x000000;
constexpr uint32_t kUiHighlight = 0x3399FF;
constexpr uint32_t kUiHighlightText = 0xFFFFFF;
constexpr uint32_t kUiBorder = 0x808080;
constexpr uint32_t kUiGrayText = 0x606060;
constexpr uint32_t kUiTitleBar = 0x0A246A;

// The font of menus and dialogs; -1 when no Japanese face is installed.
int uiFont();
// Width in pixels of a Shift_JIS text in the UI font.
int uiTextWidth(const char* sjis);

struct UiCanvas {
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> coverage;
  int width, height;

  UiCanvas(int w, int h);
  void fill(int x, int y, int w, int h, uint32_t color);
  void frame(int x, int y, int w, int h, uint32_t color);
  // Shift_JIS text with the top of its cell at y.
  void text(int x, int y, const char* sjis, uint32_t color);
  // The same, drawing only inside the clip rectangle.
  void text(int x, int y, const char* sjis, uint32_t color, int clipX, int clipY, int clipWidth, int clipHeight);
  void checkMark(int x, int y, uint32_t color);
};
