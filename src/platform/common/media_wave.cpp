// Sound files for the wave device: WAV decoded by SDL, other formats by
// libsndfile, all converted to the mixer's 44.1 kHz stereo.
#include <SDL.h>
#include <sndfile.h>

#include "platform/common/media_decode.h"

namespace {

constexpr size_t kLongestSoundFrames = (size_t)kMixRate * 60 * 30;  // half an hour

// Linear interpolation to the mixer's rate; the sound keeps its length.
void resample(std::vector<int16_t>& frames, int rate) {
  if (rate == kMixRate || frames.size() < 4) return;
  size_t in = frames.size() / 2;
  size_t count = (size_t)(((uint64_t)in * kMixRate + (uint64_t)rate - 1) / (uint64_t)rate);
  std::vector<int16_t> out(count * 2);
  for (size_t i = 0; i < count; i++) {
    uint64_t at = (uint64_t)i * (uint64_t)rate;  // in units of 1/kMixRate input frames
    size_t k = (size_t)(at / kMixRate);
    int32_t f = (int32_t)(at % kMixRate);
    size_t next = std::min(k + 1, in - 1);
    for (int c = 0; c < 2; c++) {
      int32_t a = frames[k * 2 + c], b = frames[next * 2 + c];
      out[i * 2 + c] = (int16_t)(a + (int32_t)((int64_t)(b - a) * f / kMixRate));
    }
  }
  frames.swap(out);
}

// Any SDL sample format and channel count to 16-bit stereo at the same rate
// (SDL), then to the mixer's rate (ours).
bool convert(SDL_AudioFormat format, int channels, int rate, const uint8_t* bytes, size_t size,
             std::vector<int16_t>& out) {
  out.clear();
  if (channels < 1 || channels > 8 || rate < 1000 || rate > 384000) return false;
  size_t inFrameBytes = (size_t)SDL_AUDIO_BITSIZE(format) / 8 * (size_t)channels;
  if (inFrameBytes == 0 || (uint64_t)(size / inFrameBytes) * kMixRate / (uint64_t)rate > kLongestSoundFrames)
    return false;
  if (format == AUDIO_S16SYS && channels == 2) {
    out.assign((const int16_t*)bytes, (const int16_t*)bytes + size / 4 * 2);
    resample(out, rate);
    return true;
  }
  SDL_AudioStream* stream = SDL_NewAudioStream(format, (Uint8)channels, rate, AUDIO_S16SYS, 2, rate);
  if (!stream) return false;
  bool ok = true;
  for (size_t at = 0; ok && at < size;) {
    size_t piece = std::min<size_t>(size - at, 1 << 20);
    piece -= piece % inFrameBytes;
    if (piece == 0) break;
    ok = SDL_AudioStreamPut(stream, bytes + at, (int)piece) == 0;
    at += piece;
  }
  if (ok) ok = SDL_AudioStreamFlush(stream) == 0;
  if (ok) {
    out.resize((size_t)SDL_AudioStreamAvailable(stream) / 2);
    int got = SDL_AudioStreamGet(stream, out.data(), (int)(out.size() * 2));
    out.resize(got > 0 ? (size_t)got / 4 * 2 : 0);
  }
  SDL_FreeAudioStream(stream);
  if (ok) resample(out, rate);
  return ok;
}

bool decodeWithSndfile(const std::string& path, std::vector<int16_t>& frames) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return false;
  bool ok = info.channels >= 1 && info.channels <= 8 && info.frames >= 0 &&
            (uint64_t)info.frames <= kLongestSoundFrames;
  std::vector<int16_t> samples;
  if (ok) {
    samples.resize((size_t)info.frames * (size_t)info.channels);
    sf_count_t got = sf_readf_short(file, samples.data(), info.frames);
    samples.resize((size_t)std::max<sf_count_t>(got, 0) * (size_t)info.channels);
  }
  sf_close(file);
  return ok && convert(AUDIO_S16SYS, info.channels, info.samplerate, (const uint8_t*)samples.data(),
                       samples.size() * 2, frames);
}

}  // namespace

bool convertToMixFormat(const int16_t* samples, size_t frames, int channels, int rate, std::vector<int16_t>& out) {
  return convert(AUDIO_S16SYS, channels, rate, (const uint8_t*)samples, frames * (size_t)channels * 2, out);
}

bool decodeSoundFile(const std::string& path, std::vector<int16_t>& frames) {
  SDL_AudioSpec spec;
  Uint8* bytes = nullptr;
  Uint32 size = 0;
  if (SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb")) {
    if (SDL_LoadWAV_RW(file, 1, &spec, &bytes, &size)) {
      bool ok = convert(spec.format, spec.channels, spec.freq, bytes, size, frames);
      SDL_FreeWAV(bytes);
      return ok;
    }
  }
  return decodeWithSndfile(path, frames);
}
