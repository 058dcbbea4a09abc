// Threads for media work, the media event count, and the wave-output calls
// over the mixer. On the headless backend the media threads run in step
// with the virtual clock: the clock waits (mediaSettle) until every media
// thread is waiting for an event or has ended, so a run sounds the same
// every time.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/common/media_backend.h"
#include "platform/common/media_mixer.h"
#include "platform/common/media_threads.h"

namespace {

// Never destroyed: a thread left to end by itself may still use them while
// the process ends.
std::mutex& eventMutex = *new std::mutex;
std::condition_variable& eventChanged = *new std::condition_variable;
uint32_t eventCount = 0;
int busyThreads = 0;    // media threads running (deterministic mode only)
int waitingThreads = 0; // of those, waiting for an event

}  // namespace

struct MediaThread {
  std::thread thread;
  bool ended = false;  // under eventMutex
};

void* platformStartThread(PlatformThreadMain main, void* argument) {
  auto* handle = new MediaThread;
  bool counted = mediaDeterministic();
  {
    std::lock_guard<std::mutex> lock(eventMutex);
    if (counted) busyThreads++;
  }
  handle->thread = std::thread([handle, main, argument, counted] {
    main(argument);
    std::lock_guard<std::mutex> lock(eventMutex);
    handle->ended = true;
    if (counted) busyThreads--;
    eventChanged.notify_all();
  });
  return handle;
}

bool mediaThreadEnded(void* thread) {
  std::lock_guard<std::mutex> lock(eventMutex);
  return static_cast<MediaThread*>(thread)->ended;
}

void mediaFinishThread(void* thread, bool ended) {
  auto* handle = static_cast<MediaThread*>(thread);
  if (ended) {
    handle->thread.join();
    delete handle;
    return;
  }
  // Left to end by itself; its handle is kept (a few bytes) since the
  // thread still writes `ended` when it finishes.
  handle->thread.detach();
}

bool mediaWaitThreadReal(void* thread, uint32_t ms) {
  auto* handle = static_cast<MediaThread*>(thread);
  std::unique_lock<std::mutex> lock(eventMutex);
  return eventChanged.wait_for(lock, std::chrono::milliseconds(ms), [&] { return handle->ended; });
}

uint32_t platformMediaEvents() {
  std::lock_guard<std::mutex> lock(eventMutex);
  return eventCount;
}

void platformWaitMediaEvent(uint32_t seen) {
  std::unique_lock<std::mutex> lock(eventMutex);
  if (eventCount != seen) return;
  if (!mediaDeterministic()) {
    // A device that never gives its buffers back must not hold the thread
    // for ever: the caller looks again after a while.
    eventChanged.wait_for(lock, std::chrono::milliseconds(200), [&] { return eventCount != seen; });
    return;
  }
  waitingThreads++;
  busyThreads--;
  eventChanged.notify_all();
  eventChanged.wait(lock, [&] { return eventCount != seen; });
}

void platformSignalMediaEvent() {
  std::lock_guard<std::mutex> lock(eventMutex);
  eventCount++;
  // The woken threads count as running from now on, so that the clock
  // waits for them to look at what happened.
  busyThreads += waitingThreads;
  waitingThreads = 0;
  eventChanged.notify_all();
}

bool mediaSettle() {
  std::unique_lock<std::mutex> lock(eventMutex);
  return eventChanged.wait_for(lock, std::chrono::seconds(10), [] { return busyThreads <= 0; });
}

int platformWaveOutOpen(int channels, int samplesPerSec, int bitsPerSample, PlatformWaveDone done, void* instance) {
  mediaStartOutput();
  return mixerOpenWaveOut(channels, samplesPerSec, bitsPerSample, done, instance);
}

void platformWaveOutWrite(int device, PlatformWaveBuffer* buffer) { mixerWaveOutWrite(device, buffer); }

void platformWaveOutClose(int device) { mixerClose(device); }
