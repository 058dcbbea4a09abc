// Graphics: surfaces, image loading, composition, effects and the scene.
#pragma once
#include "engine.h"

// Clears the scene and the screen pictures for a new game.
void resetSceneForGame();
