// The audio mixer: every sound of the engine is a voice here, mixed into
// 44,100 Hz 16-bit stereo. The SDL backend's audio callback pulls it; the
// headless backend pulls it on the virtual clock. Sounds that must be made
// (MIDI, CD, the sound of a video) are made ahead into each voice's ring by
// mixerFeed, outside the callback, which only copies and adds.
#pragma once
#include <cstdint>
#include <mutex>

#include "platform/platform.h"

constexpr int kMixRate = 44100;
constexpr int kVoiceCapacity = 16;
constexpr int kRingFrames = 16384;
constexpr int kMixChunkFrames = 1024;

// Makes up to `frames` stereo frames into `out`; gives how many were made,
// 0 at the end of the sound.
struct StreamProducer {
  int (*make)(void* state, int16_t* out, int frames);
  void* state;
};

// All voice calls except mixerRender take the audio lock themselves.
// A whole sound in memory, 44.1 kHz stereo frames; the caller keeps the
// frames until mixerClose. -1 when every voice is taken.
int mixerOpenPcm(const int16_t* frames, uint32_t count);
// A made sound. `cdVolume`: the voice follows platformCdVolume.
int mixerOpenStream(StreamProducer producer, bool cdVolume);
// A wave-output device (platformWaveOutOpen).
int mixerOpenWaveOut(int channels, int rate, int bits, PlatformWaveDone done, void* instance);
// Starts or goes on from the current place; `notify`: post the completion
// notice when the sound ends by itself.
void mixerPlay(int voice, bool notify);
void mixerStop(int voice);
// PCM voices only: the next frame to play.
void mixerSeek(int voice, uint32_t frame);
// True while the voice plays and its sound has not ended.
bool mixerPlaying(int voice);
// The frames played since the voice last started from its beginning.
uint64_t mixerPlayedFrames(int voice);
// After this the voice's frames and producer are no longer touched.
void mixerClose(int voice);
// Stream voices: forget what was made ahead (the producer starts again).
// Call with mixerProducerLock held.
void mixerClearStream(int voice);
// Held while a producer runs; take it to change a producer's state.
std::recursive_mutex& mixerProducerLock();

// Wave output.
void mixerWaveOutWrite(int voice, PlatformWaveBuffer* buffer);

// Makes sound ahead so that each stream voice has at least `frames` frames
// ready (or its end).
void mixerFeed(int frames);
// Mixes `frames` frames (at most kMixChunkFrames) into `out`, with the audio
// lock held. Gives true when a wave buffer came back or a voice ended.
bool mixerRender(int16_t* out, int frames);
// Frames until the first voice that posts a notice at its end ends, when
// that is known already; -1 when not.
int64_t mixerFramesUntilNotice();
// Runs the wave-output callbacks of returned buffers (without the audio
// lock) and counts each as a media event.
void mixerDeliverDone();
// Closes every voice (the headless backend between runs).
void mixerCloseAll();
// Voices in use, for the benchmarks and the silence test.
int mixerActiveVoices();
