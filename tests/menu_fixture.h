// Helpers for the menu tests: a game folder with a picture behind the text
// window, shots taken by the events, and the geometry of the default text
// window (cells 26 x 28 from (8, 16), the window the whole screen).
#pragma once
#include <string>

#include "graphics_fixture.h"

namespace menu_test {

using graphics_test::GameFolder;
using graphics_test::Rgb;

// The middle of the cell (column, row) of the default text window.
inline int cellX(int column) { return 8 + 26 * column + 13; }
inline int cellY(int row) { return 16 + 28 * row + 14; }

// "click X Y" on the middle of a cell.
inline std::string clickCell(int column, int row) {
  return "click " + std::to_string(cellX(column)) + " " + std::to_string(cellY(row)) + "\n";
}
inline std::string moveCell(int column, int row) {
  return "move " + std::to_string(cellX(column)) + " " + std::to_string(cellY(row)) + "\n";
}

// A background with a different colour at every pixel, so that blends and
// misplaced pixels show.
inline std::string gradientPicture() {
  return graphics_test::bmp24(640, 480, [](int x, int y) {
    return Rgb{(uint8_t)(x * 255 / 639), (uint8_t)(y * 255 / 479), (uint8_t)((x + y) & 0xFF)};
  });
}

// A game folder with the gradient as "bg.bmp".
class MenuFolder : public GameFolder {
 public:
  MenuFolder() { write("bg.bmp", gradientPicture()); }
  // The event "shot FILE" for a picture in this folder, and the picture.
  std::string shot(const std::string& name) const { return "shot " + path() + "/" + name + "\n"; }
  std::string picture(const std::string& name) const { return read(name); }
};

// Pixel (x, y) of a 640 x 480 shot taken by a "shot" event.
inline Rgb shotPixel(const std::string& bmp, int x, int y) {
  size_t at = 54 + (size_t)(479 - y) * 640 * 3 + (size_t)x * 3;
  if (bmp.size() < at + 3) return Rgb{0, 0, 0};
  return Rgb{(uint8_t)bmp[at + 2], (uint8_t)bmp[at + 1], (uint8_t)bmp[at]};
}

// Whether any pixel of the rectangle has exactly this colour.
inline bool shotHasColour(const std::string& bmp, int left, int top, int right, int bottom, Rgb c) {
  for (int y = top; y <= bottom; y++)
    for (int x = left; x <= right; x++)
      if (shotPixel(bmp, x, y) == c) return true;
  return false;
}

// Whether two shots agree inside the rectangle.
inline bool sameInside(const std::string& a, const std::string& b, int left, int top, int right, int bottom) {
  for (int y = top; y <= bottom; y++)
    for (int x = left; x <= right; x++)
      if (!(shotPixel(a, x, y) == shotPixel(b, x, y))) return false;
  return true;
}

}  // namespace menu_test
