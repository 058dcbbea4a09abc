// The engine's own sound-press plug-in on libsndfile: `expand` turns any
// sound file libsndfile reads (FLAC, Ogg Vorbis, AIFF, ...) into a 16-bit
// PCM WAV file at the destination.
#include <sndfile.h>

#include <vector>

#define QR_EXPORT extern "C" __attribute__((visibility("default")))

QR_EXPORT int expand(const char* source, const char* destination) {
  if (!source || !destination) return -1;
  SF_INFO in{};
  SNDFILE* from = sf_open(source, SFM_READ, &in);
  if (!from) return -1;
  SF_INFO out{};
  out.samplerate = in.samplerate;
  out.channels = in.channels;
  out.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* to = sf_format_check(&out) ? sf_open(destination, SFM_WRITE, &out) : nullptr;
  if (!to) {
    sf_close(from);
    return -1;
  }
  std::vector<short> buffer(4096 * (size_t)in.channels);
  sf_count_t got;
  while ((got = sf_readf_short(from, buffer.data(), 4096)) > 0) sf_writef_short(to, buffer.data(), got);
  sf_close(to);
  sf_close(from);
  return 0;
}
