#include "fuzz_common.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "shell/process_resources.h"
#include "shell/shell.h"

namespace {

std::string root;  // the private folder, with a trailing '/'

std::string makeFolder(const char* name) {
  std::string path = root + name;
  std::filesystem::create_directories(path);
  return path;
}

void putLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; i++) out.push_back((uint8_t)(value >> (8 * i)));
}

// A BMP file of w x h pixels: 24-bit with a diagonal pattern, or 8-bit with
// a grey palette.
std::vector<uint8_t> smallBmp(int w, int h, int bits) {
  int stride = ((w * bits + 31) / 32) * 4;
  uint32_t paletteBytes = bits == 8 ? 1024 : 0;
  uint32_t offset = 54 + paletteBytes, imageBytes = (uint32_t)(stride * h);
  std::vector<uint8_t> out = {'B', 'M'};
  putLe(out, offset + imageBytes, 4);
  putLe(out, 0, 4);
  putLe(out, offset, 4);
  putLe(out, 40, 4);
  putLe(out, (uint32_t)w, 4);
  putLe(out, (uint32_t)h, 4);
  putLe(out, 1, 2);
  putLe(out, (uint32_t)bits, 2);
  for (int i = 0; i < 6; i++) putLe(out, 0, 4);
  for (uint32_t i = 0; i < paletteBytes / 4; i++) putLe(out, i * 0x010101u, 4);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < stride; x++) out.push_back((uint8_t)((x + y) * 37));
  return out;
}

}  // namespace

const std::string& fuzzSetUp() {
  static std::string game;
  if (!game.empty()) return game;
  // In memory where possible: the engine syncs the files it replaces.
  const char* base = getenv("TMPDIR");
  if (access("/dev/shm", W_OK | X_OK) == 0) base = "/dev/shm";
  std::string pattern = std::string(base && *base == '/' ? base : "/tmp") + "/qrfuzz.XXXXXX";
  if (!mkdtemp(pattern.data())) {
    perror("mkdtemp");
    abort();
  }
  root = pattern + "/";
  setenv("XDG_RUNTIME_DIR", makeFolder("runtime").c_str(), 1);
  setenv("XDG_CONFIG_HOME", makeFolder("config").c_str(), 1);
  setenv("TMPDIR", makeFolder("tmp").c_str(), 1);
  game = makeFolder("game") + "/";
  // The folder goes with the process.
  atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  });
  headless.echoMessages = false;
  // The engine unloads its plug-ins with each engine it lets go of; the
  // fuzzer keeps coverage counters inside them, so they must stay mapped:
  // a reference of the fuzzer's own keeps every bundled plug-in loaded.
  for (const char* plugin : {"qrimage.so", "qrarchive.so", "qrsoundpress.so", "mp3dec.so"})
    platformLoadLibrary((platformPluginFolder() + plugin).c_str());
  return game;
}

InGameFolder::InGameFolder() {
  const std::string& game = fuzzSetUp();
  char here[4096];
  if (!getcwd(here, sizeof here) || chdir(game.c_str()) != 0) {
    perror("chdir");
    abort();
  }
  previous_ = here;
}

InGameFolder::~InGameFolder() {
  if (chdir(previous_.c_str()) != 0) {
    perror("chdir");
    abort();
  }
}

void fuzzFreshGameFolder() {
  const std::string& game = fuzzSetUp();
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(game, ignored))
    std::filesystem::remove_all(entry.path(), ignored);
  static const std::vector<uint8_t> picture = smallBmp(8, 6, 24), cells = smallBmp(12, 4, 8),
                                    mask = smallBmp(16, 16, 8);
  fuzzWriteFile(game + "a.bmp", picture.data(), picture.size());
  fuzzWriteFile(game + "b.bmp", cells.data(), cells.size());
  fuzzWriteFile(game + "m.bmp", mask.data(), mask.size());
}

std::string fuzzScratchFile(const char* name) {
  fuzzSetUp();
  return root + name;
}

void fuzzWriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) {
    perror(path.c_str());
    abort();
  }
  if (size) fwrite(data, 1, size, f);
  fclose(f);
}

void fuzzRunEngine(uint32_t limitMs) {
  fuzzSetUp();
  headlessReset();
  headless.limitMs = limitMs;
  headless.autoClick = true;
  // Each pass of the interpreter takes the save point while a page is
  // empty; under the fuzzer's instrumentation 300,000 of them would take
  // longer than an input may, so a yield costs more virtual time here.
  headless.yieldMicros = 100;
  InGameFolder inside;
  try {
    startEngine();
  } catch (const HeadlessExit&) {
  }
  discardEngine();
}

void fuzzRunGameWithFile(const char* script, const char* name, const uint8_t* data, size_t size, uint32_t limitMs) {
  const std::string& game = fuzzSetUp();
  fuzzFreshGameFolder();
  fuzzWriteFile(game + "0.txt", reinterpret_cast<const uint8_t*>(script), strlen(script));
  fuzzWriteFile(game + name, data, size);
  fuzzRunEngine(limitMs);
}
