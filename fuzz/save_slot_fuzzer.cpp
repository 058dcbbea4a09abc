// Saved games: each input is a slot file, "save1.dat". A small game runs to
// its first wait, loads the slot there as the right-click menu would, and
// goes on from whatever the file gave it, clicking through every wait.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_common.h"
#include "platform/headless/headless.h"
#include "shell/process_resources.h"
#include "shell/shell.h"

namespace {

// A page of text inside a gosub, over a background, a sprite and a bar: the
// seed in corpus/save_slot was saved at its second wait. "あ" and "い" in
// Shift_JIS.
const char kScript[] =
    "*define\nglobalon\ngame\n*start\nbg \"a.bmp\",1\nlsp 1,\"b.bmp\",10,10\nbar 0,5,0,0,50,5,10,#ff0000\n"
    "mov $3,\"abc\"\ngosub *page\nend\n*page\n\x82\xA0\\\n\x82\xA2@\nreturn\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 300000) return -1;  // well past any state the engine saves
  const std::string& game = fuzzSetUp();
  fuzzFreshGameFolder();
  fuzzWriteFile(game + "0.txt", reinterpret_cast<const uint8_t*>(kScript), strlen(kScript));
  fuzzWriteFile(game + "save1.dat", data, size);
  headlessReset();
  headless.limitMs = 300;
  headless.autoClick = true;
  headless.yieldMicros = 100;  // fewer passes, each taking the save point
  std::string error;
  if (!headlessParseEvents("wait\nload 1\n", error)) abort();
  {
    InGameFolder inside;
    try {
      startEngine();
    } catch (const HeadlessExit&) {
    }
  }
  discardEngine();
  return 0;
}
