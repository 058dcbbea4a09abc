/*
 * Finds where a controller arrow moves the focus among a wait's items and puts the pointer there.
 * focusStep scores each item that lies ahead of the current one in the pressed direction and
 * returns the cheapest, and movePointerTo then places the pointer on that item's centre, kept on
 * the screen.
 */
#include "shell/pad_navigation.h"

#include <algorithm>

#include "engine.h"

bool isControllerArrow(const PlatformMessage& m) {
  return m.id == MSG_KEYDOWN && m.x == kKeyFromController &&
         (m.wParam == KEY_UP || m.wParam == KEY_DOWN || m.wParam == KEY_LEFT || m.wParam == KEY_RIGHT);
}

int focusStep(const FocusRect* items, int count, int current, uint32_t key) {
  if (count <= 0) return -1;
  bool backwards = key == KEY_UP || key == KEY_LEFT;
  if (current < 0 || current >= count) return backwards ? count - 1 : 0;
  bool vertical = key == KEY_UP || key == KEY_DOWN;
  // A centre is kept as the sum of two edges, which is twice the true centre, so no halving drops
  // a pixel.
  auto centre = [&](int i, bool yAxis) {
    return yAxis ? items[i].top + items[i].bottom : items[i].left + items[i].right;  // doubled
  };
  int best = current;
  int64_t bestCost = INT64_MAX;
  for (int i = 0; i < count; i++) {
    if (i == current) continue;
    int64_t along = centre(i, vertical) - centre(current, vertical);
    int64_t across = centre(i, !vertical) - centre(current, !vertical);
    if (backwards) along = -along;
    // Items level with the current one or behind it, in the pressed direction, are never chosen.
    if (along <= 0) continue;
    // Straight on counts more than aside, so that a column is walked down
    // before a neighbouring column is entered.
    int64_t cost = along + 2 * (across < 0 ? -across : across);
    // Going down from doubled centre (100,100), an item at (100,140) costs 40, and one at
    // (160,120) costs 20 + 2 * 60 = 140, so the first item wins.
    if (cost < bestCost) {
      bestCost = cost;
      best = i;
    }
  }
  return best;
}

void movePointerTo(const FocusRect& item) {
  const Engine& e = *theEngine;
  // Right and bottom lie outside the item, so 1 is taken off each. An item from 0 to 10 has its
  // centre at (0 + 9) / 2 = 4.
  int64_t x = (item.left + item.right - 1) / 2, y = (item.top + item.bottom - 1) / 2;
  platformMovePointer((int)std::clamp<int64_t>(x, 0, e.screenWidth - 1),
                      (int)std::clamp<int64_t>(y, 0, e.screenHeight - 1));
}
