// "envdata": each input is the file as a game folder holds it. The decoder
// reads it; then a small game starts with it, so that the settings it holds
// are applied through the menu's commands and written back at the end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_common.h"
#include "shell/settings.h"

namespace {

const char kScript[] = "*define\ngame\n*start\n\x82\xA0\x82\xA2\x82\xA4\\\nend\n";  // "あいう" in Shift_JIS

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024) return -1;  // the reader looks at the first 289 bytes only
  std::string bytes(reinterpret_cast<const char*>(data), size);
  EnvSettings settings;
  decodeEnvData(bytes, settings);
  const std::string& game = fuzzSetUp();
  fuzzFreshGameFolder();
  fuzzWriteFile(game + "0.txt", reinterpret_cast<const uint8_t*>(kScript), strlen(kScript));
  fuzzWriteFile(game + "envdata", data, size);
  fuzzRunEngine(200);
  return 0;
}
