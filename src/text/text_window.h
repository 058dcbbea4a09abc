// The text window: its settings, the two text layers that keep drawn text
// across recompositions, the glyph rasteriser, and showing, hiding and
// clearing the window.
#pragma once
#include <cstdint>

#include "engine.h"

// Values the text window keeps from start-up until the process ends.
void startTextWindow();
// The text window's game-start values; also empties the text layers.
void resetTextWindow();

// Opens the text font for the current settings and makes sure the glyph work
// surface is large enough; called at the start of every text display.
void prepareTextFont();

// Draws the two-byte cell `cell` with its top-left at (x, y) in the colour
// 0xRRGGBB onto screenImage, records it in the text layers and copies the
// cell to the window.
void drawCharacter(const char* cell, int32_t x, int32_t y, uint32_t rgb);
// The same without touching the text layers (the text history display).
void drawCharacterOnScreen(const char* cell, int32_t x, int32_t y, uint32_t rgb);

// The steps of drawCharacter, for callers that lay out cells their own way.
// The coverage of one cell is fontWidth x fontHeight bytes, rows top-down.
void rasteriseCell(const char* cell, uint8_t* coverage);
// Reduces a triple-size raster (one byte a pixel, rows top-down, at least
// 3 columns x 3 rows a cell pixel) to a cell's coverage with the 1 2 1 /
// 2 4 2 / 1 2 1 filter.
void filterGlyph(const uint8_t* raster, int32_t stride, int32_t columns, int32_t rows, uint8_t* coverage);
// Blends a cell's coverage into screenImage at (x, y), with the shadow, and
// when `recordLayers` also into textColorImage and textCoverage; then copies
// the cell to the window.
void blendCell(const uint8_t* coverage, int32_t x, int32_t y, uint32_t rgb, bool recordLayers);

void showTextWindow();
// Takes the window off the screen when it is shown and eraseTextWindow is set.
void hideTextWindow();
// The same with eraseTextWindow taken as set for this call.
void forceHideTextWindow();
void clearTextPage();

// The two layers screen composition draws while textWindowComposed is set.
void drawWindowBackground(int32_t x1, int32_t y1, int32_t x2, int32_t y2, ImageSlot& target);
void drawTextLayer(const DirtyRect* rect);

// Row y (from the top) of the text coverage layer; the layer has the
// screen's width and, like the surfaces, keeps its rows bottom-up.
inline uint8_t* textCoverageRow(int32_t y) {
  Engine& e = *theEngine;
  return e.textCoverage + (size_t)(e.screenHeight - 1 - y) * e.screenWidth;
}
