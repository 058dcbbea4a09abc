// Cue-sheet disc images of the game folder, for both backends' CD sources.
#pragma once
#include <string>

// Appends the *.cue files of the current folder (any case of the extension),
// sorted by name, to names[first..capacity); gives the new count.
int listCueImages(std::string* names, int first, int capacity);
