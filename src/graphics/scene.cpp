// The scene: background, standing pictures and sprites.
#include "graphics/graphics.h"
#include "script/script.h"

void resetSceneForGame() {
  // The scene has no layers yet; they arrive with the picture commands.
}

static const CommandEntry graphicsCommands[] = {{nullptr, MODE_BOTH, nullptr}};
const CommandTable graphicsCommandTable = {graphicsCommands, 0};
