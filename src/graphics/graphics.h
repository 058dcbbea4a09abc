// Graphics: surfaces, image loading, composition, effects and the scene.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine.h"
#include "graphics/graphics_types.h"

// Surfaces
// Both give false, and leave the picture empty, for a picture larger than
// kLargestPictureBytes.
bool createDib(DibImage& image, int32_t width, int32_t height, int32_t bitCount);
bool recreateSlot(ImageSlot& slot, int32_t width, int32_t height, int32_t bitCount);
void releaseSlot(ImageSlot& slot);
void freeImage(DibImage& image);
// Fills left..right-1, top..bottom-1 (clipped) with 0xRRGGBB.
void fillSlot(ImageSlot& slot, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t rgb);
// Copies w x h pixels from (sx, sy) of one 24-bit slot to (dx, dy) of another, clipped to both.
void blitSlot(ImageSlot& target, int32_t dx, int32_t dy, int32_t w, int32_t h, const ImageSlot& source,
              int32_t sx, int32_t sy);
int32_t cellWidth(const ImageSlot& slot);
int32_t slotHeight(const ImageSlot& slot);
// Pointer to the first byte of row y, counted from the top.
inline uint8_t* slotRow(ImageSlot& slot, int32_t y) {
  return slot.image.bits.data() + (size_t)(slot.image.height - 1 - y) * dibStride(slot.image.width, slot.image.bitCount);
}
// Creates the screen-size surfaces for the current screen size.
void createScreenSurfaces();

// Bitmap files. readBmpFile gives false when the file is not there; a file
// it cannot read leaves the image empty (no bits).
bool readBmpFile(DibImage& image, const char* name);
bool writeBmpFile(const DibImage& image, const char* name);
// A whole BMP file already in memory; false leaves the image empty.
bool decodeBmpBytes(const std::vector<uint8_t>& file, DibImage& image);

// Picture decoder plug-ins (`spi`): decodes a file through the plug-in
// registered for its extension. 1 when the call sequence ran (the image is
// empty when the decoder failed), 0 when the plug-in or its GetPicture
// could not be had.
int decodeWithPlugin(DibImage& image, const char* file, const char* plugin);
// The plug-in registered for an extension (lower case), or "".
std::string pictureDecoderFor(const std::string& extension);
void clearSpiEntries();

// Image tags
// Reads the letter of a standing picture: 0, 1, 2 for l, c, r; 3 for a
// (all three) when allowed.
int readStandLetter(bool allowAll);
// The file an image tag names (its options read as loadImage reads them).
std::string imageTagFileName(const std::string& tag);
void loadImage(ImageSlot& slot, const char* tag);

// Composition
// Coordinates may lie anywhere: the rectangle is kept on the screen.
void addDirtyRect(int64_t left, int64_t top, int64_t right, int64_t bottom);
void composeScreen(const DirtyRect* rect);
void drawImage(ImageSlot& slot, ImageSlot& target, const DirtyRect* clip, int32_t x, int32_t y);
// Where a gauge's drawing ends on the right: x + width, or further when its
// value passes its maximum.
int64_t gaugeRight(const GaugeEntry& g);
// How wide a number display's text is drawn, in pixels.
int64_t numberDisplayWidth(const NumberDisplay& d);

// The window's own picture (W x H, the layout of the screen surfaces).
// Copies a rectangle of a screen-size slot to the same place of the window.
void copyToWindow(ImageSlot& from, int32_t left, int32_t top, int32_t width, int32_t height);
// Copies w x h pixels from (sx, sy) of a screen-size slot to (dx, dy) of the window.
void copyToWindowAt(ImageSlot& from, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy);
// Moves the window's contents by (dx, dy); the uncovered part keeps what it showed.
void scrollWindow(int32_t dx, int32_t dy);
// Fills left..right-1, top..bottom-1 of the window with 0xRRGGBB.
void fillWindow(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t rgb);
// Draws the source rectangle (sx, sy, sw, sh) of a picture (24- or 8-bit)
// stretched into the window rectangle (dx, dy, dw, dh), each window pixel
// taking the nearest source pixel; window pixels whose source lies outside
// the picture keep what they showed.
void stretchToWindow(const ImageSlot& from, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy,
                     int32_t sw, int32_t sh);
// Copies the whole window picture into a screen-size slot.
void copyWindowToSlot(ImageSlot& to);
// The window shows screenImage again.
void paintWindowFromScreen();

// Effects
void runEffect(int32_t kind, int32_t duration, const std::string& mask, const DirtyRect* rect);

// The scene
void resetSceneForGame();
// A loaded game: the background, the standing pictures and the sprites made
// again from their tags.
void rebuildScenePictures();
void applyPendingEffect();
void animateScene();
// Steps one picture's cell animation at time `now`; true when its cell changed.
bool stepAnimation(ImageSlot& slot, uint32_t now);
// When `slot` next changes cell; false when it never will.
bool nextStepTime(const ImageSlot& slot, uint32_t* when);
// The soonest time a sprite or standing picture of the scene changes cell
// (far in the future when nothing moves).
uint32_t nextAnimationTime(uint32_t now);

// The graphics commands' rows (see CommandEntry in script/script.h).
struct CommandTable;
extern const CommandTable imageTagCommandTable;
extern const CommandTable pictureDecoderCommandTable;
extern const CommandTable effectCommandTable;
extern const CommandTable sceneCommandTable;
extern const CommandTable pictureToolCommandTable;
extern const CommandTable buttonCommandTable;
