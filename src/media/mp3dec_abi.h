// The calling convention of the MP3 decoder plug-in ("mp3dec"), shared by
// the engine and the bundled decoder. Plain C functions.
#pragma once
#include <cstdint>

// The PCM format of the decoded stream, laid out as the wave-format record
// of the system the engine was designed for (18 bytes, packed).
#pragma pack(push, 1)
struct Mp3WaveFormat {
  uint16_t formatTag;  // 1 = PCM
  uint16_t channels;
  uint32_t samplesPerSec;
  uint32_t avgBytesPerSec;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
  uint16_t extraSize;
};
#pragma pack(pop)
static_assert(sizeof(Mp3WaveFormat) == 18, "the record is 18 bytes");

// Resets the decoder; called at the start of every play pass.
typedef int (*InitMP3Function)();
// Fills the format from the first input chunk (`length` bytes).
typedef int (*GetWaveformatFunction)(Mp3WaveFormat* format, const unsigned char* chunk, int length);
// Decodes: `input` (or null with length 0) is more of the file. Gives 0 when
// a block of *produced bytes (at most `capacity`) was made into `output`
// (call again without input for more), 1 when it needs more input.
typedef int (*DecodeMP3Function)(const unsigned char* input, int inputLength, unsigned char* output, int capacity,
                                 int* produced);
// Releases the decoder at the end of every play pass.
typedef int (*ExitMP3Function)();
