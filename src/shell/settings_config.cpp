// "config.txt": one switch. Each line is read in pieces of at most 255
// characters; a piece that begins with "cdfadeoff" turns the CD fade off.
#include <cstdio>
#include <cstring>

#include "engine.h"
#include "shell/settings.h"

void readConfig() {
  FILE* f = platformOpenFile("config.txt", "rb");
  if (!f) return;
  char piece[256];
  while (fgets(piece, sizeof piece, f))
    if (strncmp(piece, "cdfadeoff", 9) == 0) theEngine->cdFadeOff = 1;
  fclose(f);
}
