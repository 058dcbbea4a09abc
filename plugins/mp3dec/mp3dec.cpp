// The engine's own MP3 decoder plug-in ("mp3dec") on libmpg123, with the
// four functions the engine's MP3 stream calls. The decoder is fed the file
// a chunk at a time and always gives 16-bit PCM in the format announced by
// GetWaveformat (mpg123 converts when a stream changes its format).
#include <mpg123.h>

#include <cstring>

#include "media/mp3dec_abi.h"

#define QR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

mpg123_handle* decoder = nullptr;
bool started = false;

mpg123_handle* newFeedDecoder() {
  if (!started) {
    mpg123_init();
    started = true;
  }
  int error = 0;
  mpg123_handle* handle = mpg123_new(nullptr, &error);
  if (!handle) return nullptr;
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  if (mpg123_open_feed(handle) != MPG123_OK) {
    mpg123_delete(handle);
    return nullptr;
  }
  return handle;
}

}  // namespace

QR_EXPORT int InitMP3() {
  if (decoder) mpg123_delete(decoder);
  decoder = newFeedDecoder();
  return decoder ? 0 : -1;
}

QR_EXPORT int GetWaveformat(Mp3WaveFormat* format, const unsigned char* chunk, int length) {
  long rate = 44100;
  int channels = 2;
  // A second decoder looks at the first chunk for the stream's format.
  if (mpg123_handle* probe = newFeedDecoder()) {
    if (chunk && length > 0) mpg123_feed(probe, chunk, (size_t)length);
    unsigned char scratch[16384];
    for (int i = 0; i < 8; i++) {
      size_t done = 0;
      int result = mpg123_read(probe, scratch, sizeof scratch, &done);
      if (result == MPG123_NEW_FORMAT) {
        long r;
        int c, encoding;
        if (mpg123_getformat(probe, &r, &c, &encoding) == MPG123_OK && r > 0 && (c == 1 || c == 2)) {
          rate = r;
          channels = c;
        }
        break;
      }
      if (result != MPG123_OK) break;
    }
    mpg123_delete(probe);
  }
  if (decoder) {
    mpg123_format_none(decoder);
    mpg123_format(decoder, rate, channels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16);
  }
  if (format) {
    format->formatTag = 1;
    format->channels = (uint16_t)channels;
    format->samplesPerSec = (uint32_t)rate;
    format->bitsPerSample = 16;
    format->blockAlign = (uint16_t)(channels * 2);
    format->avgBytesPerSec = (uint32_t)rate * format->blockAlign;
    format->extraSize = 0;
  }
  return 0;
}

QR_EXPORT int decodeMP3(const unsigned char* input, int inputLength, unsigned char* output, int capacity,
                        int* produced) {
  if (produced) *produced = 0;
  if (!decoder || !output || capacity <= 0) return 1;
  if (input && inputLength > 0) mpg123_feed(decoder, input, (size_t)inputLength);
  for (int i = 0; i < 4; i++) {
    size_t done = 0;
    int result = mpg123_read(decoder, output, (size_t)capacity, &done);
    if (done > 0) {
      if (produced) *produced = (int)done;
      return 0;
    }
    if (result != MPG123_NEW_FORMAT) break;
  }
  // Needs more input, or the data is damaged: more input either way, so a
  // damaged file simply runs out.
  return 1;
}

QR_EXPORT int ExitMP3() {
  if (decoder) mpg123_delete(decoder);
  decoder = nullptr;
  return 0;
}
