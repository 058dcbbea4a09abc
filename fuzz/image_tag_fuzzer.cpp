// Image tags: each input is a tag as a script gives it (":" options ";"
// file, or a bare name), read into a slot the way `lsp`, `ld` and `bg` do,
// then drawn. The game folder holds a.bmp (24-bit), b.bmp (8-bit, 12 x 4)
// and m.bmp for the names to find.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine.h"
#include "fuzz_common.h"
#include "graphics/graphics.h"
#include "platform/headless/headless.h"
#include "shell/process_resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool folderReady = false;
  if (!folderReady) {
    fuzzFreshGameFolder();
    folderReady = true;
  }
  headlessReset();
  discardEngine();
  theEngine = new Engine();
  theEngine->instanceMutex = -1;
  theEngine->screenWidth = 640;
  theEngine->screenHeight = 480;
  std::string tag(reinterpret_cast<const char*>(data), size);
  ImageSlot slot, target;
  recreateSlot(target, 64, 48, 24);
  InGameFolder inside;
  try {
    loadImage(slot, tag.c_str());
    if (slot.present) {
      drawImage(slot, target, nullptr, 3, 2);
      slot.cell = slot.cellCount - 1;
      drawImage(slot, target, nullptr, -5, 40);
    }
  } catch (const HeadlessExit&) {
    // A tag error ends the engine, as it does in a game.
    fuzzFreshGameFolder();  // the shut-down writes "envdata"
  }
  releaseSlot(slot);
  releaseSlot(target);
  discardEngine();
  return 0;
}
