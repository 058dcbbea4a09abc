// Sound for the media tests: WAV, MIDI and CD image bytes made in code, the
// runner's --audio-out file read back, and where in it there is sound.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "shell_fixture.h"

constexpr int kTestRate = 44100;

// A WAV file of a sine tone: `ms` long, 16-bit, at the rate and channel
// count given, peak `amplitude`.
std::string toneWav(int ms, double frequency, int amplitude = 8000, int rate = kTestRate, int channels = 2);
// The same tone as raw 16-bit little-endian stereo frames at 44.1 kHz (a
// CD track), and as an AIFF file.
std::string toneFrames(int ms, double frequency, int amplitude = 8000);
std::string toneAiff(int ms, double frequency, int amplitude = 8000);
// A standard MIDI file: one piano note of `ms` milliseconds at 120 bpm.
std::string oneNoteMidi(int ms);
// A cue sheet for the BIN file `bin`, one audio track starting at each of
// the given seconds.
std::string cueSheet(const std::string& bin, const std::vector<int>& trackStartSeconds);

// The --audio-out file: its samples (interleaved stereo).
struct Recording {
  int rate = 0, channels = 0, bits = 0;
  std::vector<int16_t> samples;
  // The loudest sample of either channel in [fromMs, toMs).
  int peak(int fromMs, int toMs) const;
  int lengthMs() const;
};
bool readRecording(const std::string& path, Recording& out);

// Spans of sound: runs of milliseconds whose peak passes `threshold`,
// joined across gaps shorter than `joinMs` (a tone's own zero crossings).
struct Span {
  int from, to;  // ms, [from, to)
};
std::vector<Span> soundSpans(const Recording& r, int threshold = 200, int joinMs = 3);
std::string describe(const std::vector<Span>& spans);

// The virtual time of the n-th line of the media log that is `command`
// (n from 0); -1 when there is none.
int commandTime(const std::string& mediaLog, const std::string& command, int n = 0);
// Every time it was sent.
std::vector<int> commandTimes(const std::string& mediaLog, const std::string& command);

// Runs the runner on the folder with --audio-out and --media-log (and the
// extra arguments), each run with its own runtime, configuration and
// temporary folders.
struct MediaRun {
  int status = -1;
  std::string errors;
  Recording sound;
  std::string mediaLog;
};
MediaRun runWithSound(const GameFolder& game, const std::string& extraArguments = "");

// An uncompressed AVI: `frames` pictures of width x height at `fps`, each a
// single colour (0xRRGGBB) from `colours` (frame k takes colours[k]), and,
// when `withSound`, a 440 Hz tone for the whole length (44.1 kHz stereo).
std::string solidColourAvi(int width, int height, int fps, const std::vector<uint32_t>& colours, bool withSound);
