// The audio mixer. Voices live in a fixed table; their state changes under
// the audio lock, which the audio callback holds while it mixes. Stream
// voices are filled by mixerFeed under the producer lock; their rings are
// single-producer single-consumer, so the callback never waits for a
// producer. Nothing here allocates after start-up.
#include "platform/common/media_mixer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/common/media_backend.h"

namespace {

// FREE marks an unused slot. PCM plays a frame array owned by the caller. STREAM plays a ring
// filled by a producer. WAVEOUT resamples queued buffers.
enum VoiceKind { VOICE_FREE, VOICE_PCM, VOICE_STREAM, VOICE_WAVEOUT };
// The most buffers a wave voice holds at once; mixerWaveOutWrite drops any more.
constexpr int kWaveQueue = 16;

struct Voice {
  int kind = VOICE_FREE;
  bool playing = false;
  // The notice is posted once, when the voice ends; mixerRender then clears the flag.
  bool notify = false;
  bool cdVolume = false;
  // Counts frames mixed at the mix rate; wave voices count output frames, not input frames.
  uint64_t played = 0;
  // PCM
  const int16_t* pcm = nullptr;
  uint32_t pcmFrames = 0, pcmPos = 0;
  // Stream
  StreamProducer producer{nullptr, nullptr};
  // The ring indices are free-running counters: their difference is the number of frames ready,
  // even after they wrap, and a counter modulo kRingFrames is its slot. Only mixerFeed writes to
  // the ring, and only renderStream reads from it.
  int16_t ring[kRingFrames * 2];
  std::atomic<uint32_t> ringWrite{0}, ringRead{0};
  std::atomic<bool> producerDone{false};
  // Wave output: queued buffers, the place in the first, and the buffers
  // played but not yet handed back.
  PlatformWaveBuffer* queue[kWaveQueue];
  int queueHead = 0, queueCount = 0;
  uint32_t offset = 0;
  PlatformWaveBuffer* done[kWaveQueue];
  int doneCount = 0;
  int channels = 2, bits = 16;
  // For example, 22050 Hz into a 44100 Hz mix gives (22050 << 16) / 44100 = 32768, which is half
  // an input frame per output frame.
  uint32_t step = 1 << 16, frac = 0;  // input frames per output frame, 16.16
  // The two input frames the output is interpolated between.
  int32_t prev[2] = {0, 0}, cur[2] = {0, 0};
  bool haveCur = false;
  PlatformWaveDone doneFunction = nullptr;
  void* instance = nullptr;
};

Voice voices[kVoiceCapacity];
// Left gain in the low 16 bits, right gain in the high 16 bits; all ones means full volume.
std::atomic<uint32_t> cdVolume{0xFFFFFFFFu};
std::recursive_mutex producerLock;
// Voices are summed in 32 bits so the total cannot wrap before it is clamped to 16 bits.
int32_t mix[kMixChunkFrames * 2];

// Takes the first free slot and resets every field, because slots are reused. Returns -1 when all
// slots are in use. Callers hold both locks.
int takeVoice(int kind) {
  for (int i = 0; i < kVoiceCapacity; i++) {
    Voice& v = voices[i];
    if (v.kind != VOICE_FREE) continue;
    v.kind = kind;
    v.playing = v.notify = v.cdVolume = false;
    v.played = 0;
    v.pcm = nullptr;
    v.pcmFrames = v.pcmPos = 0;
    v.producer = StreamProducer{nullptr, nullptr};
    v.ringWrite = 0;
    v.ringRead = 0;
    v.producerDone = false;
    v.queueHead = v.queueCount = v.doneCount = 0;
    v.offset = 0;
    v.frac = 0;
    v.prev[0] = v.prev[1] = v.cur[0] = v.cur[1] = 0;
    v.haveCur = false;
    v.doneFunction = nullptr;
    v.instance = nullptr;
    return i;
  }
  return -1;
}

bool valid(int voice) { return voice >= 0 && voice < kVoiceCapacity && voices[voice].kind != VOICE_FREE; }

// Gains are 16.16 fixed point. Adding the top bit maps 0xFFFF to 65536 (unity, which takes the
// fast path in addFrames), 0x8000 to 32769, and 0 to 0.
void gains(const Voice& v, int32_t& left, int32_t& right) {
  left = right = 65536;
  if (!v.cdVolume) return;
  uint32_t volume = cdVolume.load(std::memory_order_relaxed);
  left = (int32_t)(volume & 0xFFFF) + (int32_t)((volume & 0xFFFF) >> 15);
  right = (int32_t)(volume >> 16) + (int32_t)((volume >> 16) >> 15);
}

// Adds n frames of 16-bit stereo at the voice's gain.
void addFrames(const Voice& v, const int16_t* from, int at, int n) {
  int32_t left, right;
  gains(v, left, right);
  int32_t* to = mix + at * 2;
  if (left == 65536 && right == 65536) {
    for (int i = 0; i < n * 2; i++) to[i] += from[i];
    return;
  }
  for (int i = 0; i < n; i++) {
    to[2 * i] += (int32_t)(((int64_t)from[2 * i] * left) >> 16);
    to[2 * i + 1] += (int32_t)(((int64_t)from[2 * i + 1] * right) >> 16);
  }
}

// Returns true when the voice ended now.
bool renderPcm(Voice& v, int frames) {
  uint32_t n = std::min<uint32_t>((uint32_t)frames, v.pcmFrames - v.pcmPos);
  addFrames(v, v.pcm + (size_t)v.pcmPos * 2, 0, (int)n);
  v.pcmPos += n;
  v.played += n;
  if (v.pcmPos < v.pcmFrames) return false;
  v.playing = false;
  return true;
}

// Never waits for the producer: on underrun, the rest of the chunk stays silent and the voice
// keeps playing. It ends only when the producer is done and every frame has been read.
bool renderStream(Voice& v, int frames) {
  int at = 0;
  while (at < frames) {
    uint32_t read = v.ringRead.load(std::memory_order_relaxed);
    uint32_t ready = v.ringWrite.load(std::memory_order_acquire) - read;
    if (ready == 0) {
      if (v.producerDone.load(std::memory_order_acquire) &&
          v.ringWrite.load(std::memory_order_acquire) == read) {
        v.playing = false;
        return true;
      }
      return false;  // not made yet: silence for now
    }
    uint32_t start = read % kRingFrames;
    // Limited by the frames ready, the room left in the chunk and the distance to the end of the
    // ring, so a wrap takes two passes.
    int n = (int)std::min<uint32_t>({ready, (uint32_t)(frames - at), kRingFrames - start});
    addFrames(v, v.ring + (size_t)start * 2, at, n);
    // The release store lets mixerFeed reuse the space only after these frames have been mixed.
    v.ringRead.store(read + (uint32_t)n, std::memory_order_release);
    v.played += (uint64_t)n;
    at += n;
  }
  // The last frame just played: the sound has ended now, not at the next call.
  if (v.producerDone.load(std::memory_order_acquire) &&
      v.ringWrite.load(std::memory_order_acquire) == v.ringRead.load(std::memory_order_relaxed)) {
    v.playing = false;
    return true;
  }
  return false;
}

// The next input frame of a wave-output voice, from its queued buffers;
// false when none is queued. A buffer used up goes to the returned list.
bool nextWaveFrame(Voice& v, int32_t frame[2]) {
  int bytesPerFrame = v.channels * (v.bits / 8);
  while (v.queueCount > 0) {
    PlatformWaveBuffer* b = v.queue[v.queueHead];
    if (v.offset + (uint32_t)bytesPerFrame <= b->length) {
      const uint8_t* p = b->data + v.offset;
      for (int c = 0; c < 2; c++) {
        const uint8_t* s = p + (v.channels == 2 ? c : 0) * (v.bits / 8);
        frame[c] = v.bits == 8 ? ((int32_t)s[0] - 128) << 8 : (int32_t)(int16_t)(s[0] | (s[1] << 8));
      }
      v.offset += (uint32_t)bytesPerFrame;
      return true;
    }
    // Finished (a stray partial frame at its end is dropped).
    v.queueHead = (v.queueHead + 1) % kWaveQueue;
    v.queueCount--;
    v.offset = 0;
    if (v.doneCount < kWaveQueue) v.done[v.doneCount++] = b;
  }
  return false;
}

// Linear interpolation. Each output frame adds step to frac, and each whole 65536 moves to the
// next input frame. With step 32768, outputs fall at prev, at the midpoint, then at the next
// frame. Returns true when a buffer was used up. The voice stays playing when its queue runs dry.
bool renderWaveOut(Voice& v, int frames) {
  int before = v.doneCount;
  int16_t out[kMixChunkFrames * 2];
  int n = 0;
  if (!v.haveCur) v.haveCur = nextWaveFrame(v, v.cur);
  for (; n < frames && v.haveCur; n++) {
    // Halving frac to 15 bits keeps the difference times the fraction within int32.
    int32_t f = (int32_t)(v.frac >> 1);  // 15-bit fraction
    out[2 * n] = (int16_t)(v.prev[0] + (((v.cur[0] - v.prev[0]) * f) >> 15));
    out[2 * n + 1] = (int16_t)(v.prev[1] + (((v.cur[1] - v.prev[1]) * f) >> 15));
    v.frac += v.step;
    while (v.frac >= 65536) {
      v.frac -= 65536;
      v.prev[0] = v.cur[0];
      v.prev[1] = v.cur[1];
      if (!nextWaveFrame(v, v.cur)) {
        v.haveCur = false;
        v.frac = 0;
        break;
      }
    }
  }
  // When input runs out, only n frames are added and the rest of the chunk stays silent.
  addFrames(v, out, 0, n);
  v.played += (uint64_t)n;
  return v.doneCount != before;
}

}  // namespace

std::recursive_mutex& mixerProducerLock() { return producerLock; }

// A voice's kind changes with both locks held: the producers look at it
// under the one, the callback under the other.
int mixerOpenPcm(const int16_t* frames, uint32_t count) {
  std::lock_guard<std::recursive_mutex> making(producerLock);
  MediaAudioLock lock;
  int i = takeVoice(VOICE_PCM);
  if (i < 0) return -1;
  // The frames are not copied: they must outlive the voice.
  voices[i].pcm = frames;
  voices[i].pcmFrames = count;
  return i;
}

// A stream voice starts stopped. The feeder is woken so the ring can fill before mixerPlay.
int mixerOpenStream(StreamProducer producer, bool cdVolume) {
  std::lock_guard<std::recursive_mutex> making(producerLock);
  MediaAudioLock lock;
  int i = takeVoice(VOICE_STREAM);
  if (i < 0) return -1;
  voices[i].producer = producer;
  voices[i].cdVolume = cdVolume;
  mediaWakeFeeder();
  return i;
}

int mixerOpenWaveOut(int channels, int rate, int bits, PlatformWaveDone done, void* instance) {
  if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate < 1000 || rate > 384000) return -1;
  std::lock_guard<std::recursive_mutex> making(producerLock);
  MediaAudioLock lock;
  int i = takeVoice(VOICE_WAVEOUT);
  if (i < 0) return -1;
  Voice& v = voices[i];
  v.channels = channels;
  v.bits = bits;
  // The same 16.16 step as in the Voice example.
  v.step = (uint32_t)(((uint64_t)rate << 16) / kMixRate);
  v.doneFunction = done;
  v.instance = instance;
  // Unlike the other kinds, a wave voice plays as soon as it opens.
  v.playing = true;
  return i;
}

void mixerPlay(int voice, bool notify) {
  MediaAudioLock lock;
  if (!valid(voice)) return;
  voices[voice].playing = true;
  voices[voice].notify = notify;
  mediaWakeFeeder();
}

void mixerStop(int voice) {
  MediaAudioLock lock;
  if (valid(voice)) voices[voice].playing = false;
}

void mixerSeek(int voice, uint32_t frame) {
  MediaAudioLock lock;
  if (!valid(voice) || voices[voice].kind != VOICE_PCM) return;
  // The position is clamped to the end; the played count resets only on a seek to 0.
  voices[voice].pcmPos = std::min(frame, voices[voice].pcmFrames);
  if (frame == 0) voices[voice].played = 0;
}

bool mixerPlaying(int voice) {
  MediaAudioLock lock;
  return valid(voice) && voices[voice].playing;
}

uint64_t mixerPlayedFrames(int voice) {
  MediaAudioLock lock;
  return valid(voice) ? voices[voice].played : 0;
}

void mixerClose(int voice) {
  std::lock_guard<std::recursive_mutex> making(producerLock);
  MediaAudioLock lock;
  if (!valid(voice)) return;
  // Done under the producer lock, so once this returns mixerFeed never calls this voice's producer
  // again.
  voices[voice].kind = VOICE_FREE;
  voices[voice].playing = false;
}

void mixerClearStream(int voice) {
  MediaAudioLock lock;
  if (!valid(voice) || voices[voice].kind != VOICE_STREAM) return;
  // Drops the buffered frames. Clearing producerDone lets mixerFeed ask the producer again, for
  // example after a rewind.
  voices[voice].ringRead.store(voices[voice].ringWrite.load());
  voices[voice].producerDone = false;
  voices[voice].played = 0;
  mediaWakeFeeder();
}

void mixerWaveOutWrite(int voice, PlatformWaveBuffer* buffer) {
  MediaAudioLock lock;
  if (!valid(voice) || voices[voice].kind != VOICE_WAVEOUT || !buffer) return;
  Voice& v = voices[voice];
  if (v.queueCount >= kWaveQueue) return;
  v.queue[(v.queueHead + v.queueCount) % kWaveQueue] = buffer;
  v.queueCount++;
}

// Tops up each stream ring to `target` frames ready, with target capped at the ring size, asking
// at most kMixChunkFrames per call. A producer returning 0 or less is marked done and is not asked
// again until mixerClearStream.
void mixerFeed(int frames) {
  std::lock_guard<std::recursive_mutex> making(producerLock);
  uint32_t target = (uint32_t)std::min(frames, kRingFrames);
  for (Voice& v : voices) {
    if (v.kind != VOICE_STREAM || v.producerDone.load(std::memory_order_relaxed)) continue;
    for (;;) {
      uint32_t write = v.ringWrite.load(std::memory_order_relaxed);
      uint32_t ready = write - v.ringRead.load(std::memory_order_acquire);
      if (ready >= target) break;
      uint32_t start = write % kRingFrames;
      int room = (int)std::min<uint32_t>(kRingFrames - ready, kRingFrames - start);
      int n = v.producer.make(v.producer.state, v.ring + (size_t)start * 2, std::min(room, kMixChunkFrames));
      if (n <= 0) {
        v.producerDone.store(true, std::memory_order_release);
        break;
      }
      v.ringWrite.store(write + (uint32_t)n, std::memory_order_release);
    }
  }
}

// Chunks are capped at kMixChunkFrames because mix holds no more. Returns true when a voice ended
// or a wave buffer was used up.
bool mixerRender(int16_t* out, int frames) {
  frames = std::min(frames, kMixChunkFrames);
  memset(mix, 0, sizeof(int32_t) * 2 * (size_t)frames);
  bool happened = false;
  for (Voice& v : voices) {
    if (v.kind == VOICE_FREE || !v.playing) continue;
    bool ended = false;
    if (v.kind == VOICE_PCM) ended = renderPcm(v, frames);
    if (v.kind == VOICE_STREAM) ended = renderStream(v, frames);
    // Wave voices never end here; only their returned buffers count as events.
    if (v.kind == VOICE_WAVEOUT) happened = renderWaveOut(v, frames) || happened;
    if (ended) {
      happened = true;
      if (v.notify) mediaPostNotice(kMediaNotifySuccessful);
      v.notify = false;
    }
  }
  for (int i = 0; i < frames * 2; i++) out[i] = (int16_t)std::clamp(mix[i], -32768, 32767);
  return happened;
}

// Frames until the soonest notifying voice ends. A PCM voice counts its remaining frames. A stream
// voice counts only once its producer is done, as the frames left in its ring. Returns -1 when no
// voice gives a count.
int64_t mixerFramesUntilNotice() {
  MediaAudioLock lock;
  int64_t soonest = -1;
  for (const Voice& v : voices) {
    if (v.kind == VOICE_FREE || !v.playing || !v.notify) continue;
    int64_t left = -1;
    if (v.kind == VOICE_PCM) left = v.pcmFrames - v.pcmPos;
    if (v.kind == VOICE_STREAM && v.producerDone.load(std::memory_order_acquire))
      left = v.ringWrite.load(std::memory_order_acquire) - v.ringRead.load(std::memory_order_relaxed);
    if (left >= 0 && (soonest < 0 || left < soonest)) soonest = left;
  }
  return soonest;
}

// Buffers are collected under the audio lock, but the callbacks run after it is released, so they
// never hold up the audio callback. The event is signalled once per buffer.
void mixerDeliverDone() {
  struct Returned {
    PlatformWaveDone function;
    int device;
    void* instance;
    PlatformWaveBuffer* buffer;
  };
  // Large enough for every done list of every voice.
  Returned returned[kVoiceCapacity * kWaveQueue];
  int count = 0;
  {
    MediaAudioLock lock;
    for (int i = 0; i < kVoiceCapacity; i++) {
      Voice& v = voices[i];
      if (v.kind != VOICE_WAVEOUT) continue;
      for (int k = 0; k < v.doneCount; k++) returned[count++] = {v.doneFunction, i, v.instance, v.done[k]};
      v.doneCount = 0;
    }
  }
  for (int i = 0; i < count; i++) {
    if (returned[i].function) returned[i].function(returned[i].device, returned[i].instance, returned[i].buffer);
    platformSignalMediaEvent();
  }
}

void mixerCloseAll() {
  for (int i = 0; i < kVoiceCapacity; i++) mixerClose(i);
}

int mixerActiveVoices() {
  MediaAudioLock lock;
  int n = 0;
  for (const Voice& v : voices) n += v.kind != VOICE_FREE;
  return n;
}

// Packed the same way as the cdVolume variable above.
uint32_t platformCdVolume() { return cdVolume.load(); }

void platformSetCdVolume(uint32_t volume) { cdVolume.store(volume); }
