// What the shared media code needs from each backend: the audio lock, the
// wake-ups, the completion notices and the media log.
#pragma once
#include <cstdint>

// Keeps the audio callback out while voices change. Recursive.
void mediaLockAudio();
void mediaUnlockAudio();
// Opens the audio output on first use. False when there is none: the
// engine then runs silent (the backend says so once).
bool mediaStartOutput();
// A stream voice wants more sound made ahead of the callback.
void mediaWakeFeeder();
// Posts MSG_MCINOTIFY to the engine; callable from any thread.
void mediaPostNotice(uint32_t code);
// Records a media control string the engine sent.
void mediaLogCommand(const char* sjisCommand);
// True on the headless backend: media threads run in step with the virtual
// clock (see platformWaitMediaEvent).
bool mediaDeterministic();

struct MediaAudioLock {
  MediaAudioLock() { mediaLockAudio(); }
  ~MediaAudioLock() { mediaUnlockAudio(); }
  MediaAudioLock(const MediaAudioLock&) = delete;
  MediaAudioLock& operator=(const MediaAudioLock&) = delete;
};
