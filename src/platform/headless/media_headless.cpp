// The headless backend's sound: the mixer runs on the virtual clock, in
// step with the media threads, and what it plays can be written to a WAV
// file; the media control strings can be written to a log.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include "platform/common/media_backend.h"
#include "platform/common/media_mixer.h"
#include "platform/common/media_threads.h"
#include "platform/headless/headless.h"

namespace {

std::recursive_mutex& audioLock = *new std::recursive_mutex;
uint64_t framesPlayed = 0;   // on the clock since the run began
FILE* audioOut = nullptr;
uint64_t audioOutFrames = 0;
FILE* mediaLog = nullptr;
// Why a file asked for could not be opened or written (an errno value), 0
// while all is well: the runner then ends with the output-failed status.
int audioOutError = 0;
int mediaLogError = 0;

int lastError() { return errno ? errno : EIO; }
bool noticePosted = false;

void writeLe(FILE* f, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; i++) fputc((value >> (8 * i)) & 0xFF, f);
}

void writeWavHeader(FILE* f, uint64_t frames) {
  uint64_t data = frames * 4;
  if (data > 0xFFFFFFFFull - 36) data = 0xFFFFFFFFull - 36;
  fputs("RIFF", f);
  writeLe(f, (uint32_t)(36 + data), 4);
  fputs("WAVEfmt ", f);
  writeLe(f, 16, 4);
  writeLe(f, 1, 2);
  writeLe(f, 2, 2);
  writeLe(f, kMixRate, 4);
  writeLe(f, kMixRate * 4, 4);
  writeLe(f, 4, 2);
  writeLe(f, 16, 2);
  fputs("data", f);
  writeLe(f, (uint32_t)data, 4);
}

// Mixes one chunk: settles the media threads first, then makes and mixes,
// then hands back the wave buffers that have played. A chunk ends where a
// sound with a notice ends, so the notice comes at its time. Gives the
// frames mixed.
int mixChunk(int16_t* out, int frames) {
  mediaSettle();
  // A chunk more than is mixed, so that a sound's end is known before its
  // last frame plays.
  mixerFeed(frames + kMixChunkFrames);
  int64_t untilNotice = mixerFramesUntilNotice();
  if (untilNotice >= 0 && untilNotice < frames) frames = (int)std::max<int64_t>(untilNotice, 1);
  bool happened;
  {
    std::lock_guard<std::recursive_mutex> lock(audioLock);
    happened = mixerRender(out, frames);
  }
  if (happened) mixerDeliverDone();
  return frames;
}

}  // namespace

void mediaLockAudio() { audioLock.lock(); }
void mediaUnlockAudio() { audioLock.unlock(); }
bool mediaStartOutput() { return true; }
void mediaWakeFeeder() {}
bool mediaDeterministic() { return true; }

void mediaPostNotice(uint32_t code) {
  platformPostMessage(PlatformMessage{MSG_MCINOTIFY, code, 0, 0});
  noticePosted = true;
}

// Opens the media log on first use; false when there is none to write.
bool openMediaLog() {
  if (headless.mediaLogPath.empty() || mediaLogError) return false;
  errno = 0;
  if (!mediaLog) mediaLog = fopen(headless.mediaLogPath.c_str(), "wb");
  if (!mediaLog) mediaLogError = lastError();
  return mediaLog != nullptr;
}

// Opens the --audio-out file on first use; it begins at the run's start,
// whenever it is opened.
bool openAudioOut() {
  if (headless.audioOutPath.empty() || audioOutError) return false;
  if (audioOut) return true;
  errno = 0;
  audioOut = fopen(headless.audioOutPath.c_str(), "wb");
  if (!audioOut) {
    audioOutError = lastError();
    return false;
  }
  writeWavHeader(audioOut, 0);
  static const int16_t silence[kMixChunkFrames * 2] = {};
  for (uint64_t left = framesPlayed; left > 0;) {
    size_t k = (size_t)std::min<uint64_t>(left, kMixChunkFrames);
    fwrite(silence, 4, k, audioOut);
    left -= k;
  }
  audioOutFrames = framesPlayed;
  return true;
}

void mediaLogCommand(const char* sjisCommand) {
  if (!openMediaLog()) return;
  fprintf(mediaLog, "%u %s\n", platformTicks(), platformSjisToUtf8(sjisCommand).c_str());
  errno = 0;
  if (fflush(mediaLog) != 0) mediaLogError = lastError();
}

uint64_t headlessMediaRun(uint64_t targetMicros, bool untilNotice) {
  uint64_t target = targetMicros * kMixRate / 1000000;
  noticePosted = false;
  int16_t chunk[kMixChunkFrames * 2];
  while (framesPlayed < target) {
    int n = (int)std::min<uint64_t>(target - framesPlayed, kMixChunkFrames);
    openAudioOut();
    n = mixChunk(chunk, n);
    framesPlayed += (uint64_t)n;
    if (audioOut) {
      fwrite(chunk, 4, (size_t)n, audioOut);
      audioOutFrames += (uint64_t)n;
    }
    if (untilNotice && noticePosted) {
      uint64_t reached = (framesPlayed * 1000000 + kMixRate - 1) / kMixRate;
      return std::min(reached, targetMicros);
    }
  }
  return targetMicros;
}

HeadlessMediaFiles headlessFinishMedia() {
  // Files asked for are written even when nothing played or was sent.
  if (openAudioOut()) {
    errno = 0;
    bool written = !ferror(audioOut) && fseek(audioOut, 0, SEEK_SET) == 0;
    writeWavHeader(audioOut, audioOutFrames);
    if (fclose(audioOut) != 0 || !written) audioOutError = lastError();
    audioOut = nullptr;
  }
  if (openMediaLog()) {
    errno = 0;
    if (fclose(mediaLog) != 0) mediaLogError = lastError();
  }
  mediaLog = nullptr;
  HeadlessMediaFiles result{audioOutError, mediaLogError};
  headless.audioOutPath.clear();
  headless.mediaLogPath.clear();
  audioOutError = mediaLogError = 0;
  audioOutFrames = 0;
  return result;
}

void headlessRestartMediaClock() {
  headlessFinishMedia();
  framesPlayed = 0;
}

bool platformJoinThread(void* thread, uint32_t ms) {
  // While the engine runs, waiting lets virtual time pass (the stream's
  // last buffers play); between runs the mixer plays on off the clock.
  int16_t chunk[kMixChunkFrames * 2];
  uint64_t budget = (uint64_t)ms * kMixRate / 1000;
  for (uint64_t spent = 0;; spent += 441) {
    mediaSettle();
    if (mediaThreadEnded(thread)) {
      mediaFinishThread(thread, true);
      return true;
    }
    if (spent >= budget) break;
    if (headless.engineRunning)
      headlessAdvanceWithoutLimit(10000);
    else
      for (int k = 0; k < 441;) k += mixChunk(chunk, 147);
  }
  mediaFinishThread(thread, false);
  return false;
}
