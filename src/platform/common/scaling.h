// Where the window's picture goes in a drawable of any size, and back:
// the picture (its menu strip included, the "canvas") keeps its aspect and
// is centred, with black borders round it.
#pragma once
#include "platform/common/player_settings.h"

struct ScaledLayout {
  int x, y, width, height;  // the canvas in the drawable, in drawable pixels
  // Sharp-smooth: the whole multiple the canvas is first enlarged to by
  // nearest pixels, before linear filtering takes it the rest of the way;
  // 0 when the canvas is drawn straight to its place.
  int wholeFactor;
  bool linear;  // filtering of the last step
};

ScaledLayout layOutScaled(int canvasWidth, int canvasHeight, int drawableWidth, int drawableHeight, ScaleMode mode);

// A window point (points, as mouse events give them) to a canvas position:
// the canvas pixel under the point's centre. Points in the border give
// positions outside 0..canvas size - 1.
void windowToCanvas(const ScaledLayout& layout, int canvasWidth, int canvasHeight, int windowWidth,
                    int windowHeight, int drawableWidth, int drawableHeight, int wx, int wy, int* cx, int* cy);
// The window point at the centre of a canvas pixel.
void canvasToWindow(const ScaledLayout& layout, int canvasWidth, int canvasHeight, int windowWidth,
                    int windowHeight, int drawableWidth, int drawableHeight, int cx, int cy, int* wx, int* wy);
