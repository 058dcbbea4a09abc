// The script: each input is the whole 0.txt of a game folder that also
// holds three small pictures (a.bmp, b.bmp, m.bmp). A fresh engine loads
// and runs it on the headless backend, every wait clicked through, for a few
// hundred milliseconds of virtual time.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_common.h"
#include "known_faults.h"

namespace {

constexpr uint32_t kVirtualMs = 300;
constexpr size_t kLongestScript = 8192;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kLongestScript || hitsKnownFault(data, size)) return -1;  // not added to the corpus
  fuzzFreshGameFolder();
  fuzzWriteFile(fuzzSetUp() + "0.txt", data, size);
  fuzzRunEngine(kVirtualMs);
  return 0;
}
