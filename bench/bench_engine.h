// A fresh 640 x 480 engine with its surfaces and the text window ready,
// for benchmarks of the text drawing.
#pragma once
#include "graphics/graphics.h"
#include "text/text.h"
#include "text/text_window.h"

inline void setUpTextEngine() {
  delete theEngine;
  theEngine = new Engine();
  theEngine->screenWidth = 640;
  theEngine->screenHeight = 480;
  platformCreateWindow(640, 480);
  createScreenSurfaces();
  startTextWindow();
  resetTextForGame();
  prepareTextFont();
}
