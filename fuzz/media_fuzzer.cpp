// Sound, video and picture files: each input is one file of a small game,
// played or shown by its script as a game would. One source for several
// targets; QR_MEDIA_TARGET (set by fuzz/CMakeLists.txt) picks the row.
//   midi     `play` (looping) then `playonce`: fluidsynth reads the song and
//            the mixer synthesizes it on the virtual clock
//   wave     `wave`, then `waveloop` (timer 1 starts it again each time it
//            ends), then `wavestop`: decoded and mixed as the wave device does
//   mp3      `mp3loop`, then `mp3`, then a stop: the engine's own decoder
//            plug-in (plugins/mp3dec.so), the worker thread, its buffers
//            and the stop request
//   picture  registered with `spi` for its extension; the named library is
//            not there, so the engine's own decoder (plugins/qrimage.so)
//            reads it for a background and a sprite
//   avi      `avi`: ffmpeg's libraries open and decode it, its pictures are
//            drawn on the virtual clock and its sound goes to the mixer
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_common.h"

namespace {

struct MediaTarget {
  const char* name;
  const char* file;  // the input's name in the game folder
  const char* script;
  uint32_t virtualMs;
  size_t longestFile;
  // Inputs that begin so reach a known fault (fuzz/KNOWN_FAULTS.md) and are
  // passed over; null for none.
  const char* knownFaultStart;
};

const MediaTarget kTargets[] = {
    {"midi", "in.mid", "*define\ngame\n*start\nplay \"in.mid\"\nwait 300\nplayonce \"in.mid\"\nwait 200\nplaystop\nend\n",
     600, 1 << 16, nullptr},
    {"wave", "in.wav", "*define\ngame\n*start\nwave \"in.wav\"\nwait 100\nwaveloop \"in.wav\"\nwait 300\nwavestop\nend\n",
     500, 1 << 18, nullptr},
    {"mp3", "in.mp3", "*define\ngame\n*start\nmp3loop \"in.mp3\"\nwait 400\nmp3 \"in.mp3\"\nwait 100\nmp3 \"\"\nend\n", 600,
     1 << 16, nullptr},
    {"picture", "in.png",
     "*define\nspi \"ifpng.spi|png\"\ngame\n*start\nbg \"in.png\",1\nlsp 1,\"in.png\",3,4\nprint 1\nend\n", 200,
     1 << 16, nullptr},
    {"avi", "in.avi", "*define\ngame\n*start\navi \"in.avi\",0\nend\n", 400, 1 << 17, nullptr},
};

const MediaTarget& chosenTarget() {
  for (const MediaTarget& t : kTargets)
    if (strcmp(t.name, QR_MEDIA_TARGET) == 0) return t;
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const MediaTarget& target = chosenTarget();
  if (size > target.longestFile) return -1;  // not added to the corpus
  const char* known = target.knownFaultStart;
  if (known && size >= strlen(known) && memcmp(data, known, strlen(known)) == 0) return -1;
  fuzzRunGameWithFile(target.script, target.file, data, size, target.virtualMs);
  return 0;
}
