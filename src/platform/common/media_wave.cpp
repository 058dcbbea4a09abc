// Sound files for the wave device: WAV decoded by SDL, other formats by
// libsndfile, all converted to the mixer's 44.1 kHz stereo.
#include <SDL.h>
#include <sndfile.h>

#include "platform/common/media_decode.h"
#include "platform/common/read_file.h"

namespace {

constexpr size_t kLongestSoundFrames = (size_t)kMixRate * 60 * 30;  // half an hour
constexpr size_t kLargestSoundFile = (size_t)512 << 20;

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
  // Read a piece at a time: the memory follows the sound the file really
  // holds, not the length its header claims.
  constexpr sf_count_t kPieceFrames = 65536;
  for (sf_count_t total = 0; ok && total < info.frames;) {
    sf_count_t want = std::min(kPieceFrames, info.frames - total);
    size_t at = samples.size();
    samples.resize(at + (size_t)want * (size_t)info.channels);
    sf_count_t got = std::max<sf_count_t>(sf_readf_short(file, samples.data() + at, want), 0);
    samples.resize(at + (size_t)got * (size_t)info.channels);
    total += got;
    if (got < want) break;
  }
  sf_close(file);
  return ok && convert(AUDIO_S16SYS, info.channels, info.samplerate, (const uint8_t*)samples.data(),
                       samples.size() * 2, frames);
}

// A chunk of a RIFF file that says it is longer than what the file holds is
// cut at the file's end (as much as a damaged or cut-short file really
// has), so that no decoder sizes a buffer by a damaged header.
void clampRiffChunks(std::string& bytes) {
  auto le32 = [&](size_t at) {
    return (uint32_t)(uint8_t)bytes[at] | (uint32_t)(uint8_t)bytes[at + 1] << 8 |
           (uint32_t)(uint8_t)bytes[at + 2] << 16 | (uint32_t)(uint8_t)bytes[at + 3] << 24;
  };
  auto setLe32 = [&](size_t at, uint64_t value) {
    for (int i = 0; i < 4; i++) bytes[at + i] = (char)(uint8_t)(value >> (8 * i));
  };
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0) return;
  uint64_t end = bytes.size();
  if (le32(4) > end - 8) setLe32(4, end - 8);
  for (uint64_t at = 12; at + 8 <= end;) {
    uint64_t length = le32((size_t)at + 4), room = end - (at + 8);
    if (length > room) {
      setLe32((size_t)at + 4, room);
      length = room;
    }
    at += 8 + length + (length & 1);
  }
}

}  // namespace

bool convertToMixFormat(const int16_t* samples, size_t frames, int channels, int rate, std::vector<int16_t>& out) {
  return convert(AUDIO_S16SYS, channels, rate, (const uint8_t*)samples, frames * (size_t)channels * 2, out);
}

bool decodeSoundFile(const std::string& path, std::vector<int16_t>& frames) {
  std::string file;
  if (!readWholeFileAt(path, file, kLargestSoundFile)) return false;
  clampRiffChunks(file);
  SDL_AudioSpec layout;
  Uint8* bytes = nullptr;
  Uint32 size = 0;
  if (SDL_RWops* memory = SDL_RWFromConstMem(file.data(), (int)file.size())) {
    if (SDL_LoadWAV_RW(memory, 1, &layout, &bytes, &size)) {
      bool ok = convert(layout.format, layout.channels, layout.freq, bytes, size, frames);
      SDL_FreeWAV(bytes);
      return ok;
    }
  }
  return decodeWithSndfile(path, frames);
}
