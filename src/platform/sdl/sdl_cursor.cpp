// Mouse cursors from cursor files: the picture through SDL2_image, the hot
// spot from the file's own directory of images.
#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/common/read_file.h"
#include "platform/platform.h"

namespace {

std::vector<SDL_Cursor*> cursors;  // cursor n is entry n - 1; null once freed
SDL_Cursor* arrow = nullptr;

uint16_t le16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }

// The hot spot of the directory entry that has the picture's size (the
// loader takes the largest image); the first entry's when none has.
void readHotSpot(const std::string& bytes, int width, int height, int* x, int* y) {
  *x = *y = 0;
  if (bytes.size() < 6) return;
  const uint8_t* data = (const uint8_t*)bytes.data();
  int count = le16(data + 4);
  for (int i = 0; i < count && 6 + 16 * (size_t)(i + 1) <= bytes.size(); i++) {
    const uint8_t* entry = data + 6 + 16 * i;
    int entryWidth = entry[0] ? entry[0] : 256, entryHeight = entry[1] ? entry[1] : 256;
    if (i == 0 || (entryWidth == width && entryHeight == height)) {
      *x = le16(entry + 4);
      *y = le16(entry + 6);
    }
  }
  if (*x >= width) *x = width - 1;
  if (*y >= height) *y = height - 1;
}

}  // namespace

int platformLoadCursor(const char* name) {
  std::string path;
  if (!platformResolvePath(name, path)) return 0;
  SDL_Surface* picture = IMG_Load(path.c_str());
  if (!picture) return 0;
  int hotX, hotY;
  std::string bytes;
  readWholeFileAt(path, bytes);
  readHotSpot(bytes, picture->w, picture->h, &hotX, &hotY);
  SDL_Cursor* cursor = SDL_CreateColorCursor(picture, hotX, hotY);
  SDL_FreeSurface(picture);
  if (!cursor) return 0;
  cursors.push_back(cursor);
  return (int)cursors.size();
}

void platformFreeCursor(int cursor) {
  if (cursor <= 0 || (size_t)cursor > cursors.size() || !cursors[cursor - 1]) return;
  if (SDL_GetCursor() == cursors[cursor - 1]) platformSetCursor(0);
  SDL_FreeCursor(cursors[cursor - 1]);
  cursors[cursor - 1] = nullptr;
}

void platformSetCursor(int cursor) {
  SDL_Cursor* wanted = nullptr;
  if (cursor > 0 && (size_t)cursor <= cursors.size()) wanted = cursors[cursor - 1];
  if (!wanted) {
    if (!arrow) arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    wanted = arrow;
  }
  if (wanted && SDL_GetCursor() != wanted) SDL_SetCursor(wanted);
}
