// The scene: background, standing pictures and sprites, the commands that
// change them, the pending effect of picture commands and the animation of
// multi-cell pictures while the engine waits.
#include <algorithm>
#include <cstring>

#include "ascii_case.h"
#include "graphics/graphics.h"
#include "script/script.h"
#include "text/text.h"

namespace {

// Marks the slot's area from (x, y) to x + cell width + 1 and y + height + 1. The sums are done in
// 64 bits so that a position near the int32 limit does not wrap.
void addSlotArea(const ImageSlot& slot, int32_t x, int32_t y) {
  addDirtyRect(x, y, (int64_t)x + cellWidth(slot) + 1, (int64_t)y + slotHeight(slot) + 1);
}

void addSpriteArea(int n) {
  Engine& e = *theEngine;
  addSlotArea(e.spriteImage[n], e.spriteX[n], e.spriteY[n]);
}

void addStandArea(int i) {
  Engine& e = *theEngine;
  addSlotArea(e.standImage[i], e.standX[i], e.standY[i]);
}

// Only 0 ≤ n < kSpriteCount passes; any other number stops the script with an error.
int32_t readSpriteNumber() {
  int32_t n = readNumber();
  if (n < 0 || n >= kSpriteCount) scriptErrorf("エラー", "スプライト番号%dは範囲外です（0～255）。", (int)n);
  return n;
}

// A sprite that vsp, msp and amsp may change.
int32_t readDefinedSprite() {
  // An empty tag marks an undefined sprite. lsp and lsph set the tag, and csp clears it.
  int32_t n = readSpriteNumber();
  if (theEngine->spriteTag[n].empty()) scriptErrorf("エラー", "定義されていないスプライト%dを使おうとしました。", (int)n);
  return n;
}

// An already empty sprite is left alone, so csp -1 only touches defined ones. The area is marked
// before the release because releasing zeroes the width and height that addSpriteArea reads.
void clearSprite(int n) {
  Engine& e = *theEngine;
  if (e.spriteTag[n].empty()) return;
  e.spriteTag[n].clear();
  if (e.spriteVisible[n]) addSpriteArea(n);
  releaseSlot(e.spriteImage[n]);
}

// The area is marked before the release, for the same reason as in clearSprite.
void clearStand(int i) {
  Engine& e = *theEngine;
  addStandArea(i);
  releaseSlot(e.standImage[i]);
  e.standTag[i].clear();
}

// The old area is marked while the old picture still gives its size. The new area is marked only
// for a visible sprite. An optional fifth argument is stored as the alpha as read, with no
// clamping, unlike msp and amsp.
void loadSprite(bool visible) {
  Engine& e = *theEngine;
  hideTextWindow();
  int32_t n = readSpriteNumber();
  expectComma();
  if (!e.spriteTag[n].empty() && e.spriteVisible[n]) addSpriteArea(n);
  std::string tag = readString();
  expectComma();
  int32_t x = readNumber();
  expectComma();
  int32_t y = readNumber();
  e.spriteTag[n] = tag;
  loadImage(e.spriteImage[n], tag.c_str());
  e.spriteX[n] = x;
  e.spriteY[n] = y;
  if (visible) addSpriteArea(n);
  e.spriteVisible[n] = visible ? 1 : 0;
  if (nextIsComma()) {
    expectComma();
    e.spriteImage[n].alpha = readNumber();
  }
}

void cmdLsp(int) { loadSprite(true); }
void cmdLsph(int) { loadSprite(false); }

// -1 clears every sprite; any other number outside the range is an error.
void cmdCsp(int) {
  hideTextWindow();
  int32_t n = readNumber();
  if (n == -1) {
    for (int i = 0; i < kSpriteCount; i++) clearSprite(i);
    return;
  }
  if (n < 0 || n >= kSpriteCount) scriptErrorf("エラー", "スプライト番号%dは範囲外です（0～255）。", (int)n);
  clearSprite(n);
}

// The flag is stored as given, and the area is marked only when the stored value changes. For
// example, 1 → 1 marks nothing, but 1 → 2 marks the area even though both values show the sprite.
void cmdVsp(int) {
  Engine& e = *theEngine;
  hideTextWindow();
  int32_t n = readDefinedSprite();
  expectComma();
  int32_t flag = readNumber();
  int32_t old = e.spriteVisible[n];
  e.spriteVisible[n] = flag;
  if (flag != old) addSpriteArea(n);
}

// msp adds to the position and amsp replaces it. A visible sprite has both its old and its new
// area marked. The optional last argument changes alpha, clamped to 0..255.
void moveSprite(bool relative) {
  Engine& e = *theEngine;
  hideTextWindow();
  int32_t n = readDefinedSprite();
  expectComma();
  int32_t x = readNumber();
  expectComma();
  int32_t y = readNumber();
  if (e.spriteVisible[n]) addSpriteArea(n);
  // Positions wrap around like the engine's other arithmetic.
  e.spriteX[n] = relative ? (int32_t)((uint32_t)e.spriteX[n] + (uint32_t)x) : x;
  e.spriteY[n] = relative ? (int32_t)((uint32_t)e.spriteY[n] + (uint32_t)y) : y;
  if (e.spriteVisible[n]) addSpriteArea(n);
  if (!nextIsComma()) return;
  expectComma();
  int32_t value = readNumber();
  ImageSlot& slot = e.spriteImage[n];
  if (relative) {
    // An alpha of -1 counts as 255 here: -1 with msp …,-55 gives 200. The 64-bit sum keeps level +
    // value from overflowing before the clamp.
    int64_t level = slot.alpha == -1 ? 255 : slot.alpha;
    slot.alpha = (int32_t)std::clamp<int64_t>(level + value, 0, 255);
  } else {
    slot.alpha = std::clamp(value, 0, 255);
  }
}

void cmdMsp(int) { moveSprite(true); }
void cmdAmsp(int) { moveSprite(false); }

// Marks the old area, loads the picture, places it, marks the new area, then reads the trailing
// effect arguments.
void cmdLd(int) {
  Engine& e = *theEngine;
  hideTextWindow();
  int i = readStandLetter(false);
  addStandArea(i);
  expectComma();
  std::string tag = readString();
  e.standTag[i] = tag;
  ImageSlot& slot = e.standImage[i];
  loadImage(slot, tag.c_str());
  int32_t W = e.screenWidth;
  // Centres at a quarter, half or three quarters of the screen. For W = 640 and a 200-wide cell at
  // r, the centre is 480 and x is 380.
  int32_t centre = i == 0 ? W / 4 : i == 1 ? W / 2 : (W / 4) * 3;
  e.standX[i] = centre - cellWidth(slot) / 2;
  // The picture's bottom sits on standBaseLine, which createScreenSurfaces sets to the screen
  // height.
  e.standY[i] = clampToInt32((int64_t)e.standBaseLine - slotHeight(slot));
  addStandArea(i);
  expectComma();
  applyPendingEffect();
}

void cmdCl(int) {
  hideTextWindow();
  // Letter a gives 3, which clears all three standing pictures.
  int i = readStandLetter(true);
  for (int k = 0; k < 3; k++)
    if (i == k || i == 3) clearStand(k);
  expectComma();
  applyPendingEffect();
}

// The background slot at the screen size, or at the size of its area.
void recreateBackground() {
  Engine& e = *theEngine;
  // backgroundAreaX of -1 means no bgalia area; createScreenSurfaces starts it at -1.
  bool area = e.backgroundAreaX != -1;
  recreateSlot(e.backgroundImage, area ? e.backgroundAreaWidth : e.screenWidth,
               area ? e.backgroundAreaHeight : e.screenHeight, 24);
}

// The tag is kept so rebuildScenePictures can load the picture again.
void loadBackgroundPicture(const std::string& tag) {
  Engine& e = *theEngine;
  e.backgroundTag = tag;
  ImageSlot& bg = e.backgroundImage;
  loadImage(bg, tag.c_str());
  bg.transMode = TRANS_COPY;
  // A picture of another size than the screen (or than the background's
  // area, when one is set) is centred on black.
  bool area = e.backgroundAreaX != -1;
  int32_t W = area ? e.backgroundAreaWidth : e.screenWidth, H = area ? e.backgroundAreaHeight : e.screenHeight;
  int32_t w = cellWidth(bg), h = slotHeight(bg);
  // For an 800x600 screen, a 640x480 picture lands at 80,60. A larger picture gets negative
  // offsets, and blitSlot clips it to its middle.
  if (w == W && h == H) return;
  ImageSlot centred;
  recreateSlot(centred, W, H, 24);
  blitSlot(centred, W / 2 - w / 2, H / 2 - h / 2, w, h, bg, 0, 0);
  recreateSlot(bg, W, H, 24);
  // Both buffers have W x H x 24 layout, so the swap leaves bg with fields and buffer that agree.
  // centred takes the zeroed buffer away when it goes out of scope.
  bg.image.bits.swap(centred.image.bits);
}

// There are three forms: # followed by a colour, the words black or white, or a picture name.
void cmdBg(int) {
  Engine& e = *theEngine;
  hideTextWindow();
  skipBlanks();
  char c = e.scriptText[e.scriptPos];
  if (c == '#') {
    uint32_t rgb = readColor(e.scriptPos + 1);
    recreateBackground();
    // The tag holds # plus up to six more characters, stopping at the end of the text.
    // rebuildScenePictures parses the colour again from tag + 1.
    e.backgroundTag.assign(e.scriptText + e.scriptPos, strnlen(e.scriptText + e.scriptPos, 7));
    e.scriptPos += 7;
    fillSlot(e.backgroundImage, 0, 0, e.backgroundImage.image.width, e.backgroundImage.image.height, rgb);
  } else {
    int32_t start = e.scriptPos;
    // A quote or $ starts a string, so no word is read. Otherwise a word that is not black or
    // white is given back by rewinding to start.
    std::string word = (c == '"' || c == '$') ? std::string() : readToken();
    if (word == "black" || word == "white") {
      recreateBackground();
      e.backgroundTag = word;
      fillSlot(e.backgroundImage, 0, 0, e.backgroundImage.image.width, e.backgroundImage.image.height,
               word == "white" ? 0xFFFFFF : 0);
    } else {
      e.scriptPos = start;
      loadBackgroundPicture(readString());
    }
  }
  // The standing pictures go without marking their areas, because the whole screen is marked just
  // below.
  for (int i = 0; i < 3; i++) {
    e.standTag[i].clear();
    releaseSlot(e.standImage[i]);
  }
  expectComma();
  e.dirtyRect = DirtyRect{0, 0, e.screenWidth - 1, e.screenHeight - 1};
  applyPendingEffect();
}

// A negative width or height becomes 0. A size too large for a picture stops the script before any
// field changes, so the old area stays.
void cmdBgalia(int) {
  Engine& e = *theEngine;
  int32_t x = readNumber();
  expectComma();
  int32_t y = readNumber();
  expectComma();
  int32_t w = readNumber();
  expectComma();
  int32_t h = readNumber();
  w = std::max(w, 0);
  h = std::max(h, 0);
  // The background picture is made at the area's size.
  if (pictureBytes(w, h, 24) < 0) scriptErrorf("エラー", "bgaliaの領域%dx%dは大きすぎます。", (int)w, (int)h);
  e.backgroundAreaX = x;
  e.backgroundAreaY = y;
  e.backgroundAreaWidth = w;
  e.backgroundAreaHeight = h;
}

void cmdHumanz(int) {
  int32_t n = readNumber();
  // Only 0..255 is accepted.
  if (n < 0 || n > 255) scriptErrorf("エラー", "humanz指定が範囲外です。");
  theEngine->humanZ = n;
}

// Runs the effect over everything marked since the last effect.
void cmdPrint(int) { applyPendingEffect(); }


// Each row gives the command name, its mode, the argument pattern and the handler.
const CommandEntry sceneCommands[] = {
    {"bgalia", MODE_DEFINE, "n,n,n,n", cmdBgalia},
    {"humanz", MODE_DEFINE, "n", cmdHumanz},
    {"bg", MODE_GAME, "c,n[,n[,i]]|<black white>,n[,n[,i]]|i,n[,n[,i]]", cmdBg},
    {"ld", MODE_GAME, "w,i,n[,n[,i]]", cmdLd},
    {"cl", MODE_GAME, "W,n[,n[,i]]", cmdCl},
    {"print", MODE_GAME, "n[,n[,i]]", cmdPrint},
    {"lsp", MODE_GAME, "n,i,n,n[,n]", cmdLsp},
    {"lsph", MODE_GAME, "n,i,n,n[,n]", cmdLsph},
    {"csp", MODE_GAME, "n", cmdCsp},
    {"vsp", MODE_GAME, "n,n", cmdVsp},
    {"msp", MODE_GAME, "n,n,n[,n]", cmdMsp},
    {"amsp", MODE_GAME, "n,n,n[,n]", cmdAmsp},
};

}  // namespace

// Steps one picture's animation; true when its cell changed.
bool stepAnimation(ImageSlot& slot, uint32_t now) {
  // A cellTime of -1 takes the wait from cellTimes for the current cell; a cell outside that list
  // never steps.
  int32_t wait = slot.cellTime;
  if (wait == -1) {
    if (slot.cell < 0 || slot.cell >= (int32_t)slot.cellTimes.size()) return false;
    wait = slot.cellTimes[slot.cell];
  }
  // The elapsed time is an unsigned difference, so it stays right across a tick wrap. The step
  // needs elapsed time strictly above the wait: with last 1000 and wait 100, 1100 does not step
  // but 1101 does.
  if ((int64_t)(uint32_t)(now - slot.lastStepTime) <= (int64_t)wait) return false;
  slot.cell += slot.cellStep;
  if (slot.cell >= slot.cellCount || slot.cell < 0) {
    // Play-once stays on the last cell without updating lastStepTime, and reports no change.
    if (slot.loopMode == 1) {
      slot.cell = slot.cellCount - 1;
      return false;
    }
    if (slot.loopMode == 2) {
      slot.cellStep = -slot.cellStep;
      // Back-and-forth reverses and steps back twice. With 4 cells at cell 3 and step 1, the cell
      // becomes 4, the step -1, and the cell 2.
      slot.cell += 2 * slot.cellStep;
    } else {
      slot.cell = 0;
    }
  }
  slot.lastStepTime = now;
  return true;
}

const CommandTable sceneCommandTable = commandTable(sceneCommands);

// Reads the letter of a standing picture: 0, 1, 2 for l, c, r; 3 for a when allowed.
int readStandLetter(bool allowAll) {
  Engine& e = *theEngine;
  skipBlanks();
  // One character is read, in either case. Reaching the end of the text or line is an error.
  char c = e.scriptText[e.scriptPos];
  if (c == 0 || c == '\n') scriptErrorf("エラー", "立ち絵の位置がありません。");
  e.scriptPos++;
  char lower = asciiLower(c);
  if (lower == 'l') return 0;
  if (lower == 'c') return 1;
  if (lower == 'r') return 2;
  if (lower == 'a' && allowAll) return 3;
  // The offending character, as a string for the error message.
  char shown[2] = {c, 0};
  if (allowAll) scriptErrorf("エラー", "立ち絵の位置%sは使えません（l、c、r、a）。", shown);
  scriptErrorf("エラー", "立ち絵の位置%sは使えません（l、c、r）。", shown);
}


// A comma after the number means the number is used directly as the effect kind, with the given
// duration and optional mask. Without one, the number picks a row of e.effects. The screen is
// composed over the marked area before either effect runs.
void applyPendingEffect() {
  Engine& e = *theEngine;
  int32_t number = readNumber();
  hideTextWindow();
  if (nextIsComma()) {
    expectComma();
    int32_t duration = readNumber();
    std::string mask;
    if (nextIsComma()) {
      expectComma();
      mask = readString();
    }
    composeScreen(&e.dirtyRect);
    runEffect(number, duration, mask, &e.dirtyRect);
    return;
  }
  // With 0 nothing is drawn, and the marked area stays pending for a later command.
  if (number == 0) return;
  composeScreen(&e.dirtyRect);
  if (number < 0 || number >= kEffectCount) {
    // A number outside the table runs kind -1 with no duration or mask.
    runEffect(-1, 0, std::string(), &e.dirtyRect);
    return;
  }
  const EffectDefinition& effect = e.effects[number];
  runEffect(effect.kind, effect.duration, effect.mask, &e.dirtyRect);
}

// When `slot` next changes cell, or false when it never will (one cell, or
// a play-once animation at its last cell).
bool nextStepTime(const ImageSlot& slot, uint32_t* when) {
  // The time matches stepAnimation's strict test: last 1000 and wait 100 give 1101. A negative
  // wait counts as 0.
  if (slot.cellCount < 2) return false;
  int32_t wait = slot.cellTime;
  if (wait == -1) {
    if (slot.cell < 0 || slot.cell >= (int32_t)slot.cellTimes.size()) return false;
    wait = slot.cellTimes[slot.cell];
  }
  int32_t next = slot.cell + slot.cellStep;
  if (slot.loopMode == 1 && (next >= slot.cellCount || next < 0)) return false;
  *when = slot.lastStepTime + (uint32_t)std::max<int32_t>(wait, 0) + 1;
  return true;
}

// Starts from now + 0x3FFFFFFF as a limit. Times are compared by signed difference so a tick wrap
// is handled. It considers the same pictures that animateScene steps.
uint32_t nextAnimationTime(uint32_t now) {
  Engine& e = *theEngine;
  uint32_t soonest = now + 0x3FFFFFFFu;
  auto consider = [&](const ImageSlot& slot) {
    uint32_t when;
    if (nextStepTime(slot, &when) && (int32_t)(when - soonest) < 0) soonest = when;
  };
  for (int n = 0; n < kSpriteCount; n++)
    if (!e.spriteTag[n].empty() && e.spriteVisible[n]) consider(e.spriteImage[n]);
  for (int i = 0; i < 3; i++)
    if (!e.standTag[i].empty()) consider(e.standImage[i]);
  return soonest;
}

void animateScene() {
  Engine& e = *theEngine;
  // One tick value for all pictures keeps them stepping together.
  uint32_t now = platformTicks();
  bool changed = false;
  for (int n = 0; n < kSpriteCount; n++) {
    // Waiting input stops the sprite loop early; the remaining sprites step on a later call, while
    // the stands still step.
    if (platformInputWaiting()) break;
    ImageSlot& slot = e.spriteImage[n];
    if (e.spriteTag[n].empty() || !e.spriteVisible[n] || slot.cellCount < 2) continue;
    if (!stepAnimation(slot, now)) continue;
    addSpriteArea(n);
    changed = true;
  }
  for (int i = 0; i < 3; i++) {
    ImageSlot& slot = e.standImage[i];
    if (e.standTag[i].empty() || slot.cellCount < 2) continue;
    if (!stepAnimation(slot, now)) continue;
    addStandArea(i);
    changed = true;
  }
  // The screen is redrawn only when some cell changed, with effect kind 1 and no duration over the
  // marked areas.
  if (!changed) return;
  composeScreen(&e.dirtyRect);
  runEffect(1, 0, std::string(), &e.dirtyRect);
}

void resetSceneForGame() {
  Engine& e = *theEngine;
  int32_t W = e.screenWidth, H = e.screenHeight;
  ImageSlot* screens[] = {&e.screenImage, &e.composeImage, &e.effectWorkImage, &e.textColorImage};
  for (ImageSlot* s : screens) fillSlot(*s, 0, 0, W, H, 0);
  // The new picture is zero-filled, which is black; the tag "black" below names it, so
  // rebuildScenePictures makes the same picture.
  recreateSlot(e.backgroundImage, W, H, 24);
  paintWindowFromScreen();
  e.backgroundTag = "black";
  for (int i = 0; i < 3; i++) {
    e.standTag[i].clear();
    releaseSlot(e.standImage[i]);
    e.standX[i] = e.standY[i] = 0;
  }
  for (int n = 0; n < kSpriteCount; n++) {
    e.spriteTag[n].clear();
    releaseSlot(e.spriteImage[n]);
    e.spriteX[n] = e.spriteY[n] = 0;
    e.spriteVisible[n] = 0;
  }
  // An x of -1 marks a gauge or number display as unused, as in createScreenSurfaces.
  for (GaugeEntry& g : e.gauges) g.x = -1;
  for (NumberDisplay& d : e.numberDisplays) d.x = -1;
  e.tintOn = 0;
  e.negaMode = 0;
  e.dirtyRect = DirtyRect{0, 0, 0, 0};
  e.windowEraseView = 0;
}

// Reloads every picture from its tag, through the same three background forms as bg. Positions and
// visibility are left as they are; stands and sprites with empty tags are released.
void rebuildScenePictures() {
  Engine& e = *theEngine;
  std::string tag = e.backgroundTag;
  if (tag[0] == '#') {
    recreateBackground();
    fillSlot(e.backgroundImage, 0, 0, e.backgroundImage.image.width, e.backgroundImage.image.height,
             parseColor(tag.c_str() + 1));
  } else if (tag == "black" || tag == "white") {
    recreateBackground();
    fillSlot(e.backgroundImage, 0, 0, e.backgroundImage.image.width, e.backgroundImage.image.height,
             tag == "white" ? 0xFFFFFF : 0);
  } else {
    loadBackgroundPicture(tag);
  }
  for (int i = 0; i < 3; i++) {
    if (!e.standTag[i].empty())
      loadImage(e.standImage[i], e.standTag[i].c_str());
    else
      releaseSlot(e.standImage[i]);
  }
  for (int n = 0; n < kSpriteCount; n++) {
    if (!e.spriteTag[n].empty())
      loadImage(e.spriteImage[n], e.spriteTag[n].c_str());
    else
      releaseSlot(e.spriteImage[n]);
  }
}
