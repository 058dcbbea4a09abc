// Picture services around the composition: the tint and negative filters,
// the blend level of standing pictures, gauges and number displays, the
// screen quakes and the alpha-picture maker bw2a.
#include <algorithm>
#include <cstring>

#include "ascii_case.h"
#include "files/files.h"
#include "graphics/graphics.h"
#include "script/script.h"
#include "text/text.h"

namespace {

void markWholeScreen() {
  Engine& e = *theEngine;
  addDirtyRect(0, 0, e.screenWidth - 1, e.screenHeight - 1);
}

// "#rrggbb" where the character in front of the digits is not checked.
uint32_t readLooseColor() {
  Engine& e = *theEngine;
  skipBlanks();
  if (e.scriptText[e.scriptPos] != 0 && e.scriptText[e.scriptPos] != '\n') e.scriptPos++;
  uint32_t rgb = readColor(e.scriptPos);
  e.scriptPos += 6;
  skipBlanks();
  return rgb;
}

[[noreturn]] void monocroError() {
  scriptErrorf("構文エラー", "monocro命令の次は#rrggbbで色指定、もしくは、offでモノクロ指定を解除、です。");
}

int32_t readGaugeId() {
  int32_t id = readNumber();
  if (id < 0 || id >= kGaugeCount) scriptErrorf("エラー", "バー番号%dは範囲外です（0～99）。", (int)id);
  return id;
}

int32_t readNumberDisplayId() {
  int32_t id = readNumber();
  if (id < 0 || id >= kGaugeCount) scriptErrorf("エラー", "数字表示番号%dは範囲外です（0～99）。", (int)id);
  return id;
}

// A gauge or a number display marks all it draws, so that a shorter bar or a
// number with fewer digits leaves nothing of the old one behind.
void markGauge(const GaugeEntry& g) { addDirtyRect(g.x, g.y, gaugeRight(g), (int64_t)g.y + g.height); }

void markNumber(const NumberDisplay& d) {
  addDirtyRect(d.x, d.y, (int64_t)d.x + numberDisplayWidth(d), (int64_t)d.y + d.height);
}

// The window shows screenImage moved by (dx, dy), the uncovered strip black.
void showShifted(int32_t dx, int32_t dy) {
  Engine& e = *theEngine;
  int32_t W = e.screenWidth, H = e.screenHeight;
  if (dx >= 0 && dy >= 0) {
    copyToWindowAt(e.screenImage, 0, 0, W - dx, H - dy, dx, dy);
  } else {
    copyToWindowAt(e.screenImage, std::max(-dx, 0), std::max(-dy, 0), W - std::abs(dx), H - std::abs(dy), 0, 0);
  }
  if (dx > 0) fillWindow(0, 0, dx, H, 0);
  if (dx < 0) fillWindow(W + dx, 0, W, H, 0);  // the |dx| columns the picture left
  if (dy > 0) fillWindow(0, 0, W, dy, 0);
  if (dy < 0) fillWindow(0, H + dy, W, H, 0);
}

// A quake of n rounds is 16n steps of t / 16n ms, each showing the screen
// at one offset. The quake takes its time whatever the step time: a step
// whose time has passed is not shown, and when the step time is below a
// millisecond each shown step lasts one, with the steps its time passed over
// left out. So a quake of two billion rounds in 1 ms ends after 1 ms.
void quake(bool horizontal) {
  int32_t count = readNumber();
  expectComma();
  int32_t time = readNumber();
  if (count <= 0) return;
  Engine& e = *theEngine;
  int64_t steps = 16 * (int64_t)count;
  int64_t stepTime = time / steps;
  int64_t duration = stepTime > 0 ? stepTime * steps : std::max(time, 0);
  int64_t widest = (int64_t)e.screenWidth + e.screenHeight;  // any larger shift shows only black
  uint32_t start = platformTicks();
  for (int64_t elapsed = 0; elapsed < duration; elapsed = (uint32_t)(platformTicks() - start)) {
    int64_t step = stepTime > 0 ? elapsed / stepTime : (int64_t)((__int128)elapsed * steps / duration);
    int64_t k = count - step / 16;  // rounds count down from n to 1
    int64_t amplitude = (horizontal ? 16 : 12) * k, s = (horizontal ? 4 : 3) * k;
    const int64_t offsets[16] = {0, s, 2 * s, 3 * s, amplitude, 3 * s, 2 * s, s,
                                 0, -s, -2 * s, -3 * s, -amplitude, -3 * s, -2 * s, -s};
    int32_t o = (int32_t)std::clamp<int64_t>(offsets[step % 16], -widest, widest);
    horizontal ? showShifted(o, 0) : showShifted(0, o);
    int64_t next = stepTime > 0 ? (step + 1) * stepTime : elapsed + 1;
    int64_t now = (uint32_t)(platformTicks() - start);
    if (now < next) platformSleep((uint32_t)(next - now));
  }
  paintWindowFromScreen();
}

// Reads a BMP file as a 24-bit picture; false when there is none.
bool readAs24Bit(const std::string& name, ImageSlot& slot) {
  ImageSlot file;
  readBmpFile(file.image, name.c_str());
  if (file.image.bits.empty()) return false;
  file.present = true;
  recreateSlot(slot, file.image.width, file.image.height, 24);
  blitSlot(slot, 0, 0, file.image.width, file.image.height, file, 0, 0);
  return true;
}

bool columnTransparent(ImageSlot& mask, int32_t x) {
  for (int32_t y = 0; y < mask.image.height; y++)
    if (slotRow(mask, y)[3 * x] != 255) return false;
  return true;
}

bool rowTransparent(ImageSlot& mask, int32_t y) {
  const uint8_t* row = slotRow(mask, y);
  for (int32_t x = 0; x < mask.image.width; x++)
    if (row[3 * x] != 255) return false;
  return true;
}

}  // namespace

static void cmdMonocro(int) {
  Engine& e = *theEngine;
  skipBlanks();
  char c = e.scriptText[e.scriptPos];
  if (c == 'o' || c == 'O') {
    if (readToken() != "off") monocroError();
    e.tintOn = 0;
  } else {
    if (c != '#') monocroError();
    uint32_t rgb = readColor(e.scriptPos + 1);
    e.scriptPos += 7;
    skipBlanks();
    e.tintRed = (int32_t)(rgb >> 16);
    e.tintGreen = (int32_t)((rgb >> 8) & 255);
    e.tintBlue = (int32_t)(rgb & 255);
    e.tintOn = 1;
  }
  markWholeScreen();
}

static void cmdNega(int) {
  theEngine->negaMode = readNumber();
  markWholeScreen();
}

static void cmdTal(int) {
  Engine& e = *theEngine;
  hideTextWindow();
  skipBlanks();
  char c = e.scriptText[e.scriptPos];
  if (c != 0 && c != '\n') e.scriptPos++;
  char lower = asciiLower(c);
  int i = lower == 'l' ? 0 : lower == 'c' ? 1 : lower == 'r' ? 2 : -1;
  if (i < 0) {
    char shown[2] = {c, 0};
    scriptErrorf("エラー", "立ち絵の位置%sは使えません（l、c、r）。", shown);
  }
  expectComma();
  e.standImage[i].alpha = std::clamp(readNumber(), 0, 255);
  addDirtyRect(e.standX[i], e.standY[i], (int64_t)e.standX[i] + cellWidth(e.standImage[i]) + 1,
               (int64_t)e.standY[i] + slotHeight(e.standImage[i]) + 1);
  expectComma();
  applyPendingEffect();
}

static void cmdBar(int) {
  Engine& e = *theEngine;
  int32_t id = readGaugeId();
  GaugeEntry g;
  expectComma();
  g.value = readNumber();
  expectComma();
  g.x = readNumber();
  expectComma();
  g.y = readNumber();
  expectComma();
  g.width = readNumber();
  expectComma();
  g.height = readNumber();
  expectComma();
  g.maximum = readNumber();
  expectComma();
  g.color = (int32_t)readLooseColor();
  if (e.gauges[id].x != -1) markGauge(e.gauges[id]);
  e.gauges[id] = g;
  markGauge(g);
}

static void cmdBarclear(int) {
  for (GaugeEntry& g : theEngine->gauges) g.x = -1;
}

static void cmdPrnum(int) {
  Engine& e = *theEngine;
  int32_t id = readNumberDisplayId();
  NumberDisplay d;
  expectComma();
  d.value = readNumber();
  expectComma();
  d.x = readNumber();
  expectComma();
  d.y = readNumber();
  expectComma();
  d.width = readNumber();
  expectComma();
  d.height = readNumber();
  expectComma();
  d.color = (int32_t)readLooseColor();
  if (e.numberDisplays[id].x != -1) markNumber(e.numberDisplays[id]);
  e.numberDisplays[id] = d;
  markNumber(d);
}

static void cmdPrnumclear(int) {
  for (NumberDisplay& d : theEngine->numberDisplays) d.x = -1;
}

static void cmdQuakex(int) { quake(true); }
static void cmdQuakey(int) { quake(false); }

static void cmdBw2a(int) {
  // Only the base name: the pictures are read from the game folder and
  // written into its folder "out", never elsewhere.
  std::string base = fileBaseName(readString().c_str());
  ImageSlot black, white;
  if (!readAs24Bit(base + "_b.bmp", black) || !readAs24Bit(base + "_w.bmp", white)) return;
  int32_t width = black.image.width, height = black.image.height;
  if (white.image.width != width || white.image.height != height) return;

  // The white picture becomes the mask.
  for (int32_t y = 0; y < height; y++) {
    const uint8_t* b = slotRow(black, y);
    uint8_t* w = slotRow(white, y);
    for (int32_t x = 0; x < width; x++, b += 3, w += 3) {
      int32_t m = 0;
      if (!(b[0] == w[0] && b[1] == w[1] && b[2] == w[2])) m = ((w[0] + w[1] + w[2]) - (b[0] + b[1] + b[2])) / 3;
      w[0] = w[1] = w[2] = (uint8_t)m;
    }
  }
  int32_t trim = 0;
  while (trim < width / 2 && columnTransparent(white, trim) && columnTransparent(white, width - 1 - trim)) trim++;
  int32_t top = 0;
  while (top < height && rowTransparent(white, top)) top++;
  int32_t half = width - 2 * trim, rows = height - top;
  if (half <= 0 || rows <= 0) return;  // nothing but transparency

  ImageSlot out;
  recreateSlot(out, 2 * half, rows, 24);
  blitSlot(out, 0, 0, half, rows, black, trim, top);
  blitSlot(out, half, 0, half, rows, white, trim, top);
  platformMakeFolder("out");
  writeBmpFile(out.image, ("out/" + base + ".bmp").c_str());
}

const CommandEntry pictureToolCommands[] = {
    {"monocro", MODE_GAME, "<off>|c", cmdMonocro},
    {"nega", MODE_GAME, "n", cmdNega},
    {"tal", MODE_GAME, "w,n,n[,n[,i]]", cmdTal},
    {"bar", MODE_GAME, "n,n,n,n,n,n,n,x", cmdBar},
    {"barclear", MODE_GAME, "", cmdBarclear},
    {"prnum", MODE_GAME, "n,n,n,n,n,n,x", cmdPrnum},
    {"prnumclear", MODE_GAME, "", cmdPrnumclear},
    {"quakex", MODE_GAME, "n,n", cmdQuakex},
    {"quakey", MODE_GAME, "n,n", cmdQuakey},
    {"bw2a", MODE_BOTH, "s", cmdBw2a},
};
const CommandTable pictureToolCommandTable = commandTable(pictureToolCommands);
