// The SDL backend's sound: one SDL audio device pulls the mixer; a media
// thread of ours makes sound ahead for the stream voices, hands played wave
// buffers back and passes completion notices to the window's queue. Without
// an audio device the same thread pulls the mixer in real time, silently.
#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/common/media_backend.h"
#include "platform/common/media_mixer.h"
#include "platform/common/media_threads.h"

namespace {

std::recursive_mutex& audioLock = *new std::recursive_mutex;
std::once_flag started;
SDL_AudioDeviceID device = 0;
SDL_sem* wake = nullptr;
std::atomic<uint32_t> noticesWaiting{0};
std::atomic<bool> eventWanted{false};
constexpr int kAheadFrames = 8192;  // about 190 ms made ahead

void audioCallback(void*, Uint8* stream, int length) {
  int16_t* out = reinterpret_cast<int16_t*>(stream);
  int frames = length / 4;
  std::lock_guard<std::recursive_mutex> lock(audioLock);
  for (int at = 0; at < frames;) {
    int n = std::min(frames - at, kMixChunkFrames);
    mixerRender(out + at * 2, n);
    at += n;
  }
  SDL_SemPost(wake);
}

// The media thread: makes sound ahead, returns wave buffers, and without a
// device plays the mixer into nothing at the pace of the clock.
void mediaThread() {
  int16_t silent[kMixChunkFrames * 2];
  uint32_t last = SDL_GetTicks();
  uint64_t owed = 0;
  for (;;) {
    SDL_SemWaitTimeout(wake, 10);
    mixerFeed(kAheadFrames);
    if (!device) {
      uint32_t now = SDL_GetTicks();
      owed += (uint64_t)(now - last) * kMixRate;
      last = now;
      while (owed >= (uint64_t)kMixChunkFrames * 1000) {
        mixerFeed(kMixChunkFrames);
        std::lock_guard<std::recursive_mutex> lock(audioLock);
        mixerRender(silent, kMixChunkFrames);
        owed -= (uint64_t)kMixChunkFrames * 1000;
      }
    }
    mixerDeliverDone();
    if (noticesWaiting.load() && !eventWanted.exchange(true)) {
      // Wakes a window wait; the notices themselves are taken by the pump.
      SDL_Event event{};
      event.type = SDL_USEREVENT;
      SDL_PushEvent(&event);
    }
  }
}

void start() {
  wake = SDL_CreateSemaphore(0);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{}, have{};
    want.freq = kMixRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = audioCallback;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  }
  if (device)
    SDL_PauseAudioDevice(device, 0);
  else
    fprintf(stderr, "quillrune: no sound device (%s); the game runs silent\n", SDL_GetError());
  std::thread(mediaThread).detach();
}

}  // namespace

void mediaLockAudio() { audioLock.lock(); }
void mediaUnlockAudio() { audioLock.unlock(); }

bool mediaStartOutput() {
  std::call_once(started, start);
  return device != 0;
}

void mediaWakeFeeder() {
  if (wake) SDL_SemPost(wake);
}

void mediaPostNotice(uint32_t) {
  noticesWaiting++;
  mediaWakeFeeder();
}

void mediaLogCommand(const char*) {}
bool mediaDeterministic() { return false; }

void sdlTakeMediaNotices() {
  eventWanted = false;
  for (uint32_t n = noticesWaiting.exchange(0); n > 0; n--)
    platformPostMessage(PlatformMessage{MSG_MCINOTIFY, kMediaNotifySuccessful, 0, 0});
}

bool platformJoinThread(void* thread, uint32_t ms) {
  bool ended = mediaWaitThreadReal(thread, ms);
  mediaFinishThread(thread, ended);
  return ended;
}
