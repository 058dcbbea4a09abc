// Helpers for the graphics tests: a temporary game folder, BMP files made
// in memory, a game run in-process on the headless backend, and an engine
// set up by hand for calling the drawing code directly.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "shell/process_resources.h"
#include "graphics/graphics.h"
#include "platform/common/read_file.h"
#include "platform/headless/headless.h"
#include "shell/shell.h"

namespace graphics_test {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << (int)c.r << "," << (int)c.g << "," << (int)c.b << ")";
}

inline void putLe(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; i++) s.push_back((char)((v >> (8 * i)) & 0xFF));
}

// A BMP file: header fields, palette and rows as given.
inline std::string bmpFile(int32_t width, int32_t height, int bitCount, const std::string& palette,
                           const std::string& rows, uint32_t compression = 0, uint32_t colorsUsed = 0) {
  std::string s = "BM";
  putLe(s, (uint32_t)(54 + palette.size() + rows.size()), 4);
  putLe(s, 0, 4);
  putLe(s, (uint32_t)(54 + palette.size()), 4);
  putLe(s, 40, 4);
  putLe(s, (uint32_t)width, 4);
  putLe(s, (uint32_t)height, 4);
  putLe(s, 1, 2);
  putLe(s, (uint32_t)bitCount, 2);
  putLe(s, compression, 4);
  putLe(s, (uint32_t)rows.size(), 4);
  putLe(s, 0, 4);
  putLe(s, 0, 4);
  putLe(s, colorsUsed, 4);
  putLe(s, 0, 4);
  return s + palette + rows;
}

// A 24-bit bottom-up BMP whose pixel (x, y), y from the top, is colour(x, y).
inline std::string bmp24(int32_t width, int32_t height, const std::function<Rgb(int, int)>& colour) {
  int32_t stride = dibStride(width, 24);
  std::string rows((size_t)stride * height, '\0');
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      Rgb c = colour(x, y);
      size_t at = (size_t)(height - 1 - y) * stride + 3 * x;
      rows[at] = (char)c.b, rows[at + 1] = (char)c.g, rows[at + 2] = (char)c.r;
    }
  return bmpFile(width, height, 24, "", rows);
}

inline std::string solidBmp(int32_t width, int32_t height, Rgb c) {
  return bmp24(width, height, [c](int, int) { return c; });
}

// An 8-bit BMP with the given palette colours and pixel indices index(x, y).
inline std::string bmp8(int32_t width, int32_t height, const std::vector<Rgb>& colours,
                        const std::function<int(int, int)>& index) {
  std::string palette;
  for (const Rgb& c : colours) {
    palette.push_back((char)c.b);
    palette.push_back((char)c.g);
    palette.push_back((char)c.r);
    palette.push_back(0);
  }
  int32_t stride = dibStride(width, 8);
  std::string rows((size_t)stride * height, '\0');
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) rows[(size_t)(height - 1 - y) * stride + x] = (char)index(x, y);
  return bmpFile(width, height, 8, palette, rows, 0, (uint32_t)colours.size());
}

// Pixel (x, y), y from the top, of a W x H 24-bit bottom-up picture.
inline Rgb pixelOf(const uint8_t* bits, int width, int height, int x, int y) {
  const uint8_t* p = bits + (size_t)(height - 1 - y) * dibStride(width, 24) + 3 * x;
  return Rgb{p[2], p[1], p[0]};
}

inline Rgb windowPixel(int x, int y) {
  return pixelOf(headless.picture.data(), headless.width, headless.height, x, y);
}

inline Rgb slotPixel(ImageSlot& slot, int x, int y) {
  return pixelOf(slot.image.bits.data(), slot.image.width, slot.image.height, x, y);
}

// A temporary game folder; removed with everything in it at the end.
class GameFolder {
 public:
  GameFolder() {
    char pattern[] = "/tmp/qr-graphics-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~GameFolder() {
    std::string command = "rm -rf '" + path_ + "'";
    if (system(command.c_str()) != 0) fprintf(stderr, "cannot remove %s\n", path_.c_str());
  }
  const std::string& path() const { return path_; }

  void write(const std::string& name, const std::string& bytes) const {
    FILE* f = fopen((path_ + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  bool exists(const std::string& name) const { return access((path_ + "/" + name).c_str(), F_OK) == 0; }
  std::string read(const std::string& name) const {
    std::string out;
    readWholeFileAt(path_ + "/" + name, out);
    return out;
  }

  // Writes 0.txt from UTF-8 text (converted to Shift_JIS).
  void script(const std::string& utf8) const { write("0.txt", platformUtf8ToSjis(utf8)); }

  // Runs the game in this folder (or in a folder inside it); gives the exit
  // status. Events use the runner's event syntax.
  int run(const std::string& events = "", uint32_t limitMs = 600000, bool autoClick = false,
          const std::string& subfolder = "") const {
    char* here = getcwd(nullptr, 0);
    int status = -1;
    if (chdir((subfolder.empty() ? path_ : path_ + "/" + subfolder).c_str()) == 0) {
      headlessReset();
      headless.echoMessages = false;
      headless.limitMs = limitMs;
      headless.autoClick = autoClick;
      std::string error;
      if (!headlessParseEvents(events, error)) ADD_FAILURE() << error;
      try {
        startEngine();
      } catch (const HeadlessExit& exit) {
        status = exit.status;
      }
      if (chdir(here) != 0) perror("chdir");
    }
    free(here);
    return status;
  }

 private:
  std::string path_;
};

// A script with an empty define block around the given game part.
inline std::string game(const std::string& defineLines, const std::string& startLines) {
  return "*define\n" + defineLines + "game\n*start\n" + startLines + "end\n";
}

// An engine made by hand, its screen surfaces ready, for calling the
// graphics code directly (no script runs).
inline void setUpEngine(int width = 640, int height = 480) {
  headlessReset();
  headless.echoMessages = false;
  discardEngine();  // lets go of what an earlier run held (its instance lock)
  theEngine = new Engine();
  theEngine->screenWidth = width;
  theEngine->screenHeight = height;
  platformCreateWindow(width, height);
  createScreenSurfaces();
  resetSceneForGame();
}

// A test that runs inside a fresh game folder with a fresh engine.
class InGameFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    here_ = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(folder_.path().c_str()), 0);
    setUpEngine();
  }
  void TearDown() override {
    if (chdir(here_) != 0) perror("chdir");
    free(here_);
  }
  GameFolder folder_;
  char* here_ = nullptr;
};

}  // namespace graphics_test
