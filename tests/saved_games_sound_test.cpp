// The sound of a loaded game: what looped at the save point plays again,
// a wave that played once does not.
#include <gtest/gtest.h>

#include "media_fixture.h"

namespace {

int count(const std::string& log, const std::string& command) { return (int)commandTimes(log, command).size(); }

struct SoundCase {
  std::string name;
  std::string waveCommand;
  int waveOpens;  // how often the wave is opened: at its command, and again by the load when it loops
};
inline void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

class SavedGameSound : public testing::TestWithParam<SoundCase> {};

TEST_P(SavedGameSound, TheLoadRestartsWhatLoopedAtTheSavePoint) {
  const SoundCase& c = GetParam();
  GameFolder game;
  game.write("se.wav", toneWav(150, 440));
  game.write("bgm.mid", oneNoteMidi(200));
  game.write("0.txt", toSjis("*define\ngame\n*start\n" + c.waveCommand + " \"se.wav\"\nplay \"bgm.mid\"\n一@\n"
                          "wavestop\nstop\n二@\nend\n"));
  game.write("events", "wait\nsave 1\nclick 1 1\nwait\nload 1\nwait\nclick 1 1\nwait\nclick 1 1\n");
  MediaRun run = runWithSound(game, "--events events");
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(count(run.mediaLog, "open \"se.wav\" type waveaudio alias qrunwave"), c.waveOpens) << run.mediaLog;
  EXPECT_EQ(count(run.mediaLog, "open \"bgm.mid\" type sequencer alias qrunmidi wait"), 2) << run.mediaLog;
}

INSTANTIATE_TEST_SUITE_P(Waves, SavedGameSound,
                         testing::Values(SoundCase{"Looping", "waveloop", 2}, SoundCase{"PlayedOnce", "wave", 1}),
                         caseName<SoundCase>);

}  // namespace
