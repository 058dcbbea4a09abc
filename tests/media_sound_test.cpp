// MIDI, wave and CD audio heard through the runner's --audio-out: each
// command starts, loops and stops its sound at the virtual time the media
// log gives for its command string.
#include <gtest/gtest.h>

#include "media_fixture.h"

namespace {

// Also the default window of spanFrom, and the tolerance between a logged command time and the
// start or end of the span it caused.
constexpr int kSlack = 3;  // ms between a command and its first loud sample

// Define lines go before `game`, the statements after *start, and a closing end; for example
// script("wait 200\n") gives "*define\ngame\n*start\nwait 200\nend\n".
std::string script(const std::string& game, const std::string& define = "") {
  return "*define\n" + define + "game\n*start\n" + game + "end\n";
}

// The span that begins at `ms` (within the slack), or null.
const Span* spanFrom(const std::vector<Span>& spans, int ms, int slack = kSlack) {
  // Returns the first span, in order, whose start falls in [ms, ms + slack]; a span that began
  // before `ms` never matches, so sound already playing when the command came is not taken for it.
  for (const Span& s : spans)
    if (s.from >= ms && s.from <= ms + slack) return &s;
  return nullptr;
}

TEST(MediaSound, WavePlaysOnceFromItsCommand) {
  GameFolder game;
  game.write("se.wav", toneWav(300, 440));
  game.write("0.txt", script("wait 200\nwave \"se.wav\"\nwait 1000\n"));
  MediaRun run = runWithSound(game);
  ASSERT_EQ(run.status, 0) << run.errors;
  // Times come from the media log rather than from the script's waits, so the checks do not depend
  // on how long the engine took to reach each line.
  int start = commandTime(run.mediaLog, "play qrunwave");
  // At least 200 because the wait 200 comes before the wave command.
  ASSERT_GE(start, 200);
  EXPECT_GE(commandTime(run.mediaLog, "open \"se.wav\" type waveaudio alias qrunwave"), 200);
  std::vector<Span> spans = soundSpans(run.sound);
  // Exactly one span: the wave plays once and is not started again during the following 1000 ms.
  ASSERT_EQ(spans.size(), 1u) << describe(spans);
  EXPECT_NEAR(spans[0].from, start, kSlack);
  // The 300 ms tone heard for 300 ms give or take 2 ms.
  EXPECT_NEAR(spans[0].to - spans[0].from, 300, 2);
  // The recording keeps 44.1 kHz, stereo, 16-bit whatever the played file's own format.
  EXPECT_EQ(run.sound.rate, 44100);
  EXPECT_EQ(run.sound.channels, 2);
  EXPECT_EQ(run.sound.bits, 16);
  // Silence included: the file runs from the engine's start to its end.
  EXPECT_GE(run.sound.lengthMs(), 1200);
}

TEST(MediaSound, WaveOfAnotherRateAndChannelCountKeepsItsLength) {
  GameFolder game;
  // A mono tone at 22050 Hz, so a wrong rate or channel count in the conversion would stretch or
  // squeeze its 400 ms.
  game.write("mono.wav", toneWav(400, 300, 8000, 22050, 1));
  game.write("0.txt", script("wave \"mono.wav\"\nwait 800\n"));
  MediaRun run = runWithSound(game);
  std::vector<Span> spans = soundSpans(run.sound);
  ASSERT_EQ(spans.size(), 1u) << describe(spans);
  EXPECT_NEAR(spans[0].to - spans[0].from, 400, 3);
  // The tone was made with peak 8000, so a level above 7000 shows that the conversion did not
  // weaken it much.
  EXPECT_GT(run.sound.peak(spans[0].from, spans[0].to), 7000);
}

// Sets the 32-bit little-endian size at `at` of a RIFF file.
std::string withSize(std::string file, size_t at, uint32_t size) {
  // Lowest byte first: a size of 0x01020304 is written as the bytes 04 03 02 01 over the four
  // bytes at `at`.
  const char bytes[4] = {(char)size, (char)(size >> 8), (char)(size >> 16), (char)(size >> 24)};
  return file.replace(at, 4, bytes, 4);
}

TEST(MediaSound, WavesWhoseHeadersClaimMoreThanTheFileHoldPlayWhatItHolds) {
  // Sizes of gigabytes in a file of a few kilobytes (a damaged or cut-short
  // file) must neither make the engine reserve that much nor lose the sound.
  const std::string tone = toneWav(300, 440);  // "RIFF" size at 4, "data" size at 40
  GameFolder game;
  // data.wav has only its data size raised; riff.wav has both the RIFF and data sizes raised, so
  // both ways a header can overstate are tried.
  game.write("data.wav", withSize(tone, 40, 0xC10006E4u));
  game.write("riff.wav", withSize(withSize(tone, 4, 0xFFFFFFF0u), 40, 0xFFFFFFF0u));
  game.write("0.txt", script("wave \"data.wav\"\nwait 600\nwave \"riff.wav\"\nwait 600\n"));
  MediaRun run = runWithSound(game);
  ASSERT_EQ(run.status, 0) << run.errors;
  std::vector<int> starts = commandTimes(run.mediaLog, "play qrunwave");
  // One play per wave command; each span is then compared with its own play time.
  ASSERT_EQ(starts.size(), 2u) << run.mediaLog;
  std::vector<Span> spans = soundSpans(run.sound);
  ASSERT_EQ(spans.size(), 2u) << describe(spans);
  for (int i = 0; i < 2; i++) {
    EXPECT_NEAR(spans[i].from, starts[i], kSlack);
    EXPECT_NEAR(spans[i].to - spans[i].from, 300, 2);
  }
}

TEST(MediaSound, WaveloopStartsAgainWithinATimerTickUntilWavestop) {
  GameFolder game;
  game.write("loop.wav", toneWav(250, 440));
  game.write("0.txt", script("waveloop \"loop.wav\"\nwait 1200\nwavestop\nwait 500\n"));
  MediaRun run = runWithSound(game);
  ASSERT_EQ(run.status, 0) << run.errors;
  int start = commandTime(run.mediaLog, "play qrunwave");
  std::vector<int> stops = commandTimes(run.mediaLog, "stop qrunwave");
  ASSERT_GE(stops.size(), 2u);
  // The second to last stop in the log is taken as the one wavestop sends.
  int stop = stops[stops.size() - 2];  // wavestop; the last is the stop at the end
  std::vector<Span> spans = soundSpans(run.sound);
  // 1200 ms of a 250 ms tone with gaps of at most about 100 ms gives at least three passes.
  ASSERT_GE(spans.size(), 3u) << describe(spans);
  EXPECT_NEAR(spans.front().from, start, kSlack);
  // Every span but the last is checked for full length, because the last one is cut off by
  // wavestop.
  for (size_t i = 0; i + 1 < spans.size(); i++) {
    EXPECT_NEAR(spans[i].to - spans[i].from, 250, 2) << describe(spans);
    // Timer 1 sees the stopped wave within 100 ms and plays it from 0.
    EXPECT_LE(spans[i + 1].from - spans[i].to, 100 + kSlack) << describe(spans);
    // The i-th replay logged as "play qrunwave from 0" must start span i + 1; the first play has
    // no "from 0".
    EXPECT_NEAR(spans[i + 1].from, commandTime(run.mediaLog, "play qrunwave from 0", (int)i), kSlack);
  }
  // The last pass ends at wavestop, not at the end of its 250 ms.
  EXPECT_NEAR(spans.back().to, stop, kSlack);
  // Nothing is heard from 5 ms after the stop to the end of the recording.
  EXPECT_EQ(run.sound.peak(stop + 5, run.sound.lengthMs()), 0);
}

// Commands that end the wave, and one that leaves it alone.
struct StopCase {
  std::string name;
  std::string command;
  // True when the command must leave the wave playing to its full 2000 ms.
  bool waveGoesOn;
};

class WaveStops : public testing::TestWithParam<StopCase> {};

TEST_P(WaveStops, AtTheCommand) {
  GameFolder game;
  game.write("long.wav", toneWav(2000, 440));
  // A 2000 ms wave, with the command under test sent 500 ms into it.
  game.write("0.txt", script("wave \"long.wav\"\nwait 500\n" + GetParam().command + "\nwait 2000\n"));
  MediaRun run = runWithSound(game);
  ASSERT_EQ(run.status, 0) << run.errors;
  std::vector<Span> spans = soundSpans(run.sound);
  ASSERT_EQ(spans.size(), 1u) << describe(spans);
  int length = spans[0].to - spans[0].from;
  // Either the full length or cut at about 500 ms; the wider 5 ms tolerance allows for the command
  // time not being read from the log.
  if (GetParam().waveGoesOn)
    EXPECT_NEAR(length, 2000, 2);
  else
    EXPECT_NEAR(length, 500, 5);
}

// wavestop, wave "" and stop end the wave; playstop and mp3 "" leave it playing.
INSTANTIATE_TEST_SUITE_P(Commands, WaveStops,
                         testing::Values(StopCase{"wavestop", "wavestop", false},
                                         StopCase{"WaveOfNothing", "wave \"\"", false},
                                         StopCase{"stop", "stop", false},
                                         StopCase{"playstop", "playstop", true},
                                         StopCase{"mp3OfNothing", "mp3 \"\"", true}),
                         caseName<StopCase>);

TEST(MediaSound, MidiPlaysOnceOrLoopsUntilStop) {
  GameFolder game;
  game.write("note.mid", oneNoteMidi(300));
  game.write("0.txt", script("playonce \"note.mid\"\nwait 1500\nplay \"note.mid\"\nwait 1500\nstop\nwait 1000\n"));
  MediaRun run = runWithSound(game);
  ASSERT_EQ(run.status, 0) << run.errors;
  int once = commandTime(run.mediaLog, "play qrunmidi", 0);
  int looped = commandTime(run.mediaLog, "play qrunmidi", 1);
  // The second stop line logged for the sequencer is taken as the one the script's stop sends.
  int stop = commandTime(run.mediaLog, "stop qrunmidi wait", 1);
  ASSERT_GT(looped, once);
  // A lower threshold and a wider join than the defaults, so that the quieter rise and release of
  // a synthesized note stay inside one span.
  std::vector<Span> spans = soundSpans(run.sound, 20, 30);
  ASSERT_GE(spans.size(), 3u) << describe(spans);
  // A synthesized note takes a few milliseconds to rise.
  const Span* first = spanFrom(spans, once, 10);
  ASSERT_NE(first, nullptr) << describe(spans);
  // The note, its release, and nothing more until the looped play.
  EXPECT_GE(first->to - first->from, 290);
  EXPECT_LT(first->to, looped);
  // From 50 ms after the first note to the looped play there is silence: playonce does not start
  // the note again.
  EXPECT_EQ(run.sound.peak(first->to + 50, looped), 0);
  // Looped: the sequencer is seen stopped by timer 1 and plays again.
  EXPECT_NE(spanFrom(spans, looped, 10), nullptr) << describe(spans);
  // A third play comes at least 300 ms after the looped one, once the 300 ms note has ended.
  EXPECT_GE(commandTime(run.mediaLog, "play qrunmidi", 2), looped + 300);
  EXPECT_EQ(run.sound.peak(stop + 5, run.sound.lengthMs()), 0);
}

TEST(MediaSound, MissingFilesPlayNothingAndTheScriptGoesOn) {
  GameFolder game;
  // Missing MIDI, wave and mp3 files and a CD track with no disc; the last line checks that the
  // script goes on past them.
  game.write("0.txt", script("playonce \"none.mid\"\nwave \"none.wav\"\nwaveloop \"none.wav\"\nmp3 \"none.mp3\"\n"
                             "play \"*3\"\nmov %1,1\n"));
  MediaRun run = runWithSound(game);
  // A normal end, no error message and no sound anywhere in the recording.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.sound.peak(0, run.sound.lengthMs()), 0);
}

TEST(MediaSound, ResetStopsTheSound) {
  GameFolder game;
  game.write("loop.wav", toneWav(200, 440));
  game.write("note.mid", oneNoteMidi(2000));
  // After reset the script starts again; with %200 already 1 it jumps past the sound commands, so
  // any sound after the reset can only be left over from the first pass.
  game.write("0.txt", script("if %200 == 1 goto *after\nmov %200,1\nwaveloop \"loop.wav\"\nplay \"note.mid\"\n"
                             "wait 500\nreset\n*after\nwait 1000\n"));
  MediaRun run = runWithSound(game);
  ASSERT_EQ(run.status, 0) << run.errors;
  // The sequencer stop sent by reset marks when it happened.
  int reset = commandTime(run.mediaLog, "stop qrunmidi wait");
  ASSERT_GT(reset, 400);
  // Sound was playing in the 100 ms before the reset, so the silence after it is the reset's
  // doing.
  EXPECT_GT(run.sound.peak(reset - 100, reset), 1000);
  EXPECT_EQ(run.sound.peak(reset + 5, run.sound.lengthMs()), 0);
}

TEST(MediaSound, WaveOffInTheMenuStopsALoopAndKeepsNewWavesSilent) {
  GameFolder game;
  game.write("loop.wav", toneWav(200, 440));
  game.write("0.txt", script("waveloop \"loop.wav\"\nwait 1000\nwave \"loop.wav\"\nwait 500\n"));
  game.write("events", "sleep 500\nmenu 40018\n");
  // The events file sends a menu command at 500 ms.
  MediaRun run = runWithSound(game, "--events " + shellQuote(game.path + "events"));
  ASSERT_EQ(run.status, 0) << run.errors;
  // The loop is heard before the menu command.
  EXPECT_GT(run.sound.peak(0, 400), 1000);
  // From 520 ms on there is silence, the wave command at 1000 ms included.
  EXPECT_EQ(run.sound.peak(520, run.sound.lengthMs()), 0);
}

TEST(MediaSound, SoundPressPlugInTurnsAnotherFormatIntoAWave) {
  GameFolder game;
  game.write("se.aif", toneAiff(300, 440));
  // The plug-in line names a converter that does not exist, yet the AIFF is expected to play.
  game.write("0.txt", script("wave \"se.aif\"\nwait 500\nwaveloop \"se.aif\"\nwait 500\nwavestop\n",
                             "soundpressplgin \"NoSuchConverter.dll|AIF\"\n"));
  MediaRun run = runWithSound(game);
  ASSERT_EQ(run.status, 0) << run.errors;
  int first = commandTime(run.mediaLog, "play qrunwave", 0);
  ASSERT_GE(first, 0) << run.mediaLog;
  // The wave opened is the converted file Qruntmp.wav, not se.aif itself.
  EXPECT_NE(run.mediaLog.find("Qruntmp.wav\" type waveaudio alias qrunwave"), std::string::npos);
  std::vector<Span> spans = soundSpans(run.sound);
  // At least one span for the wave and one for the waveloop.
  ASSERT_GE(spans.size(), 2u) << describe(spans);
  EXPECT_NEAR(spans[0].from, first, kSlack);
  EXPECT_NEAR(spans[0].to - spans[0].from, 300, 3);
}

// CD audio from a cue-sheet image of the game folder: track 1 a 300 Hz tone
// of one second, track 2 a 600 Hz tone of one second.
class CdAudio : public testing::Test {
 protected:
  void SetUp() override {
    // Track 2 has peak 6000 against track 1's 8000, so the peak of a span tells which track was
    // played.
    game.write("disc.bin", toneFrames(1000, 300) + toneFrames(1000, 600, 6000));
    // Tracks start at 0 and 1 seconds of the BIN file.
    game.write("disc.cue", cueSheet("disc.bin", {0, 1}));
  }
  GameFolder game;
};

TEST_F(CdAudio, PlayonceOfATrackPlaysItToItsEnd) {
  game.write("0.txt", script("playonce \"*1\"\nwait 2000\n"));
  MediaRun run = runWithSound(game);
  ASSERT_EQ(run.status, 0) << run.errors;
  // "from 1 to 2" ends playback where track 2 begins.
  int start = commandTime(run.mediaLog, "play cdaudio from 1 to 2 notify");
  ASSERT_GE(start, 0) << run.mediaLog;
  std::vector<Span> spans = soundSpans(run.sound);
  ASSERT_EQ(spans.size(), 1u) << describe(spans);
  EXPECT_NEAR(spans[0].from, start, kSlack);
  EXPECT_NEAR(spans[0].to - spans[0].from, 1000, 3);
  // Peak exactly 8000: track 1 and not track 2.
  EXPECT_EQ(run.sound.peak(spans[0].from, spans[0].to), 8000);
}

TEST_F(CdAudio, ATrackPastTheLastPlaysTheLastToTheDiscEnd) {
  game.write("0.txt", script("playonce \"*9\"\nwait 1500\n"));
  MediaRun run = runWithSound(game);
  ASSERT_EQ(run.status, 0) << run.errors;
  // Track 9 does not exist, so the last track is played with no end point.
  int start = commandTime(run.mediaLog, "play cdaudio from 2 notify");
  ASSERT_GE(start, 0) << run.mediaLog;
  std::vector<Span> spans = soundSpans(run.sound);
  ASSERT_EQ(spans.size(), 1u) << describe(spans);
  EXPECT_NEAR(spans[0].to - spans[0].from, 1000, 3);
  // Peak exactly 6000: track 2.
  EXPECT_EQ(run.sound.peak(spans[0].from, spans[0].to), 6000);
}

TEST_F(CdAudio, APlayedTrackLoopsWithoutAFade) {
  // A fade time is set in the define block, so the test also checks that looping does not use it.
  game.write("0.txt", script("play \"*2\"\nwait 2500\nplay \"*2\"\nwait 100\n", "cdfadeout 3000\n"));
  MediaRun run = runWithSound(game);
  ASSERT_EQ(run.status, 0) << run.errors;
  int first = commandTime(run.mediaLog, "play cdaudio from 2 notify", 0);
  int second = commandTime(run.mediaLog, "play cdaudio from 2 notify", 1);
  ASSERT_GE(first, 0) << run.mediaLog;
  EXPECT_NEAR(second, first + 1000, 2);  // the notice replays it at once
  // A join of 5 ms so that the replay at the end of each pass runs on into one span.
  std::vector<Span> spans = soundSpans(run.sound, 200, 5);
  ASSERT_GE(spans.size(), 1u);
  EXPECT_NEAR(spans[0].from, first, kSlack);
  // The sound goes on to at least 2400 ms after the first play, through the replays.
  EXPECT_GE(spans[0].to, first + 2400) << describe(spans);
  // Full level throughout: the replay is not faded.
  EXPECT_EQ(run.sound.peak(first + 1000, first + 1100), 6000);
  // play "*2" while track 2 plays changes nothing: only the notices replay it.
  EXPECT_EQ(commandTimes(run.mediaLog, "play cdaudio from 2 notify").size(), 3u) << run.mediaLog;
}

TEST_F(CdAudio, StopFadesTheTrackOutOverTheFadeTime) {
  game.write("0.txt", script("play \"*1\"\nwait 200\nstop\nwait 500\n", "cdfadeout 600\n"));
  MediaRun run = runWithSound(game);
  ASSERT_EQ(run.status, 0) << run.errors;
  int start = commandTime(run.mediaLog, "play cdaudio from 1 to 2 notify");
  int end = commandTime(run.mediaLog, "stop cdaudio wait");
  ASSERT_GE(start, 0);
  // The fade takes its time (99 steps of fade / 100 ms).
  EXPECT_NEAR(end - start, 200 + 600, 20);
  // The fade begins at the stop command, 200 ms after the play.
  int fadeStart = start + 200;
  // Three 60 ms windows: at the start, the middle and near the end of the 600 ms fade.
  int early = run.sound.peak(fadeStart, fadeStart + 60);
  int middle = run.sound.peak(fadeStart + 270, fadeStart + 330);
  int late = run.sound.peak(fadeStart + 520, fadeStart + 580);
  EXPECT_GT(early, 7000);
  // Halfway through, the level must lie between 40 % and 60 % of the level at the start.
  EXPECT_LT(middle, early * 6 / 10);
  EXPECT_GT(middle, early * 4 / 10);
  // Near the end the level must be below 20 % of the start.
  EXPECT_LT(late, early * 2 / 10);
  EXPECT_EQ(run.sound.peak(end + 5, run.sound.lengthMs()), 0);
}

TEST_F(CdAudio, CdfadeoffInConfigStopsAtOnce) {
  // cdfadeoff in config.txt overrides the fade of 3000 ms set in the define block.
  game.write("config.txt", "cdfadeoff\n");
  game.write("0.txt", script("play \"*1\"\nwait 200\nstop\nwait 500\n", "cdfadeout 3000\n"));
  MediaRun run = runWithSound(game);
  ASSERT_EQ(run.status, 0) << run.errors;
  int start = commandTime(run.mediaLog, "play cdaudio from 1 to 2 notify");
  int end = commandTime(run.mediaLog, "stop cdaudio wait");
  // The stop comes within 3 ms of the 200 ms wait, with no fade time added.
  EXPECT_NEAR(end - start, 200, 3);
  EXPECT_EQ(run.sound.peak(end + 5, run.sound.lengthMs()), 0);
}

TEST(MediaSound, WithoutAnyCdTheCdCommandsAreSilent) {
  GameFolder game;
  game.write("0.txt", script("play \"*1\"\nplay \"*2\"\nstop\nmov %1,1\n"));
  MediaRun run = runWithSound(game);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  // The first open fails twice; CD audio is then given up for the run.
  EXPECT_EQ(commandTime(run.mediaLog, "open cdaudio shareable wait", 1), commandTime(run.mediaLog, "open cdaudio shareable wait", 0));
  // No third open: CD commands after the first are not tried again.
  EXPECT_EQ(commandTime(run.mediaLog, "open cdaudio shareable wait", 2), -1);
}

TEST(MediaSound, Mp3PlaysToItsEndAndLoopsUntilStopped) {
  GameFolder game;
  // A one-second tone in mp3 from the test data folder.
  std::ifstream in(std::string(QR_TEST_DATA) + "/tone_1s.mp3", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // Makes sure the file was read before it is played.
  ASSERT_GT(bytes.str().size(), 1000u);
  game.write("music.mp3", bytes.str());
  game.write("0.txt", script("mp3 \"music.mp3\"\nwait 1600\nmp3loop \"music.mp3\"\nwait 2600\nmp3 \"\"\nwait 1000\n"));
  MediaRun run = runWithSound(game);
  ASSERT_EQ(run.status, 0) << run.errors;
  // A threshold of 300 and a join of 20 ms for decoded mp3, so a single pass comes out as one
  // span.
  std::vector<Span> spans = soundSpans(run.sound, 300, 20);
  // Once: one second of tone (the file's own lead-in aside), then silence.
  ASSERT_GE(spans.size(), 4u) << describe(spans);
  EXPECT_NEAR(spans[0].to - spans[0].from, 1000, 60) << describe(spans);
  // The first pass starts within 80 ms of the beginning of the run.
  EXPECT_LT(spans[0].from, 80);
  EXPECT_LT(spans[1].from, 1700);
  // spans[1] is the first pass of mp3loop, sent at 1600 ms.
  EXPECT_GT(spans[1].from, 1600);
  // Looped: the file again and again, each pass whole.
  EXPECT_LT(spans[2].from - spans[1].to, 150) << describe(spans);
  EXPECT_NEAR(spans[2].to - spans[2].from, 1000, 60) << describe(spans);
  // Stopped at 4200 or so: the queued buffers play out, at most four of them.
  EXPECT_LT(spans.back().to, 1600 + 2600 + 800) << describe(spans);
  EXPECT_EQ(run.sound.peak(1600 + 2600 + 800, run.sound.lengthMs()), 0);
}

TEST(MediaSound, Mp3loopOfAFileWithoutSoundEndsAndTheNextMp3PlaysAtOnce) {
  GameFolder game;
  std::ifstream in(std::string(QR_TEST_DATA) + "/tone_1s.mp3", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  game.write("music.mp3", bytes.str());
  // One file empty and one of 3000 bytes that are not mp3, so neither can give sound.
  game.write("empty.mp3", "");
  game.write("noise.mp3", std::string(3000, '\x5A'));
  game.write("0.txt", script("mp3loop \"empty.mp3\"\nwait 300\nmp3loop \"noise.mp3\"\nwait 300\n"
                             "mp3 \"music.mp3\"\nwait 1500\n"));
  MediaRun run = runWithSound(game);
  ASSERT_EQ(run.status, 0) << run.errors;
  std::vector<Span> spans = soundSpans(run.sound, 300, 20);
  // The only sound is music.mp3.
  ASSERT_EQ(spans.size(), 1u) << describe(spans);
  EXPECT_GT(spans[0].from, 600);
  // music.mp3 begins within 80 ms of its command at 600 ms: the soundless loops do not delay it.
  EXPECT_LT(spans[0].from, 600 + 80);
}

}  // namespace
