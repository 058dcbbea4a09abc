/*
 * Computes where the canvas sits in the drawable for each scale mode, and maps points both ways
 * between window and canvas through that layout. Both mappings take the same layout and sizes,
 * first scaling between window points and drawable pixels. They work in doubled coordinates so
 * that pixel centres stay whole numbers.
 */
#include "platform/common/scaling.h"

#include <algorithm>
#include <cstdint>

namespace {

// Division rounding toward minus infinity for a positive b, so border points left of or above the
// canvas give negative positions rather than 0. Example: floorDiv(-1, 4) is -1, where plain
// division gives 0.
int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The largest canvas of the same aspect that fits, centred.
ScaledLayout fit(int cw, int ch, int dw, int dh) {
  ScaledLayout l{};
  // Example: a 640×480 canvas in 1920×1200. 1920 × 480 is more than 1200 × 640, so the height
  // limits: height 1200, width (768000 + 240) / 480 = 1600, x = 160.
  if ((int64_t)dw * ch <= (int64_t)dh * cw) {
    l.width = dw;
    l.height = (int)(((int64_t)dw * ch + cw / 2) / cw);
  } else {
    l.height = dh;
    l.width = (int)(((int64_t)dh * cw + ch / 2) / ch);
  }
  l.width = std::max(l.width, 1);
  l.height = std::max(l.height, 1);
  l.x = (dw - l.width) / 2;
  l.y = (dh - l.height) / 2;
  return l;
}

}  // namespace

ScaledLayout layOutScaled(int cw, int ch, int dw, int dh, ScaleMode mode) {
  cw = std::max(cw, 1);
  ch = std::max(ch, 1);
  dw = std::max(dw, 1);
  dh = std::max(dh, 1);
  int whole = std::min(dw / cw, dh / ch);
  // Sharp-smooth: in that example whole is 2 (1280×960), which filtering stretches to the
  // 1600×1200 fit; when the fit equals the exact multiple, that exact layout is used with no
  // filtering.
  if (whole >= 1 && mode != SCALE_SMOOTH) {
    ScaledLayout exact{(dw - cw * whole) / 2, (dh - ch * whole) / 2, cw * whole, ch * whole, 0, false};
    if (mode == SCALE_SHARP) return exact;
    ScaledLayout l = fit(cw, ch, dw, dh);
    if (l.width == exact.width && l.height == exact.height) return exact;
    l.wholeFactor = whole;
    l.linear = true;
    return l;
  }
  // Smooth, or a drawable smaller than the canvas: filtered to fit.
  ScaledLayout l = fit(cw, ch, dw, dh);
  // Filtering is off only when the fitted size equals the canvas's own.
  l.linear = !(l.width == cw && l.height == ch);
  return l;
}

void windowToCanvas(const ScaledLayout& l, int cw, int ch, int ww, int wh, int dw, int dh, int wx, int wy, int* cx,
                    int* cy) {
  // Example: a 2× high-density window (800 points wide, 1600 drawable) maps point 10 to px2 = 21 ×
  // 1600 / 800 = 42, the doubled drawable pixel 21.
  ww = std::max(ww, 1);
  wh = std::max(wh, 1);
  // Twice the drawable position of the point's centre, so that everything
  // stays in whole numbers.
  int64_t px2 = ((int64_t)wx * 2 + 1) * dw / ww, py2 = ((int64_t)wy * 2 + 1) * dh / wh;
  *cx = (int)floorDiv((px2 - 2 * (int64_t)l.x) * cw, 2 * (int64_t)l.width);
  *cy = (int)floorDiv((py2 - 2 * (int64_t)l.y) * ch, 2 * (int64_t)l.height);
}

void canvasToWindow(const ScaledLayout& l, int cw, int ch, int ww, int wh, int dw, int dh, int cx, int cy, int* wx,
                    int* wy) {
  cw = std::max(cw, 1);
  ch = std::max(ch, 1);
  int64_t px2 = 2 * (int64_t)l.x + ((int64_t)cx * 2 + 1) * l.width / cw;
  int64_t py2 = 2 * (int64_t)l.y + ((int64_t)cy * 2 + 1) * l.height / ch;
  *wx = (int)floorDiv(px2 * ww, 2 * (int64_t)std::max(dw, 1));
  *wy = (int)floorDiv(py2 * wh, 2 * (int64_t)std::max(dh, 1));
}
