// Scripts that reach faults already known and being mended elsewhere are
// passed over by the script fuzzer, so that it keeps looking for new ones
// (and CI stays green meanwhile). Each entry goes once its fault is mended;
// fuzz/KNOWN_FAULTS.md says what each one is.
#pragma once
#include <cstddef>
#include <cstdint>

bool hitsKnownFault(const uint8_t* data, size_t size);
