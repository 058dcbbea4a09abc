// "envdata" and "config.txt": what a run writes, what a pass applies, and
// damaged files that must leave the defaults alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/headless/headless.h"
#include "script/engine_text.h"
#include "shell/process_resources.h"
#include "shell/settings.h"
#include "shell_fixture.h"

namespace {

// Builds envdata images as four little-endian integers, a NUL-ended face name, one more integer
// and a NUL-ended drive, then checks them in two ways. Either a whole game runs in a GameFolder
// and the file it leaves is compared byte for byte, or readEnvData, writeEnvData and readConfig
// are called on a fresh engine. In that second case, the commands posted to the headless queue and
// the engine's text fields are inspected. The EnvDataRead fixture makes the game folder the
// working directory, so these calls find their files by bare name.
std::string sjis(const char* utf8) { return platformUtf8ToSjis(utf8); }

// The cast to uint32_t makes the shifts logical, so 1 gives bytes 01 00 00 00 and -1 gives four
// 0xFF bytes.
std::string le(int32_t value) {
  std::string out;
  for (int i = 0; i < 4; i++) out.push_back((char)(((uint32_t)value >> (8 * i)) & 0xFF));
  return out;
}

std::string envdata(int full, int wave, int speed, int page, const std::string& face, int cd, const std::string& drive) {
  return le(full) + le(wave) + le(speed) + le(page) + face + '\0' + le(cd) + drive + '\0';
}

// Sorted because directory_iterator yields entries in no set order.
std::vector<std::string> folderEntries(const GameFolder& game) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(game.path)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(EnvDataRun, DefaultRunWritesThirtyFiveBytes) {
  GameFolder game;
  game.write("0.txt", endingScript());
  EXPECT_EQ(game.run(), 0);
  std::string written = game.read("envdata");
  // 35 = 16 integer bytes + 13 Shift_JIS bytes of the face (six full-width characters of two bytes
  // and one space) + 1 NUL + 4 + an empty drive + 1 NUL.
  EXPECT_EQ(written.size(), 35u);
  EXPECT_EQ(written, envdata(0, 1, 1, 0, sjis("ＭＳ ゴシック"), 1, ""));
  EXPECT_EQ(folderEntries(game), (std::vector<std::string>{"0.txt", "envdata"})) << "no temporary file is left";
}

struct RoundTripCase {
  const char* name;
  std::string stored;
  const char* startBlock;  // something that handles the posted menu commands
};

class EnvDataRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// The stored file is applied at start, the start block handles the commands it posts, and the file
// written at the end must equal what was stored.
TEST_P(EnvDataRoundTrip, SettingsSurviveARun) {
  GameFolder game;
  game.write("envdata", GetParam().stored);
  game.write("0.txt", std::string("*define\ngame\n*start\n") + GetParam().startBlock + "\nend\n");
  EXPECT_EQ(game.run(), 0);
  EXPECT_EQ(game.read("envdata"), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, EnvDataRoundTrip,
    ::testing::Values(RoundTripCase{"EverythingChanged", envdata(0, 0, 2, 1, "TestFace", 0, "Q:\\"), "menu_window"},
                      RoundTripCase{"FullScreenSlow", envdata(1, 1, 0, 0, "", 1, "D:\\"), "menu_full"},
                      RoundTripCase{"LongestFields", envdata(0, 1, 1, 0, std::string(255, 'f'), 1, "ABCDEFGHIJK"),
                                    "menu_window"}),
    [](const auto& info) { return std::string(info.param.name); });

// readEnvData on a fresh engine: the commands it posts, in order, and the
// texts it sets.
class EnvDataRead : public ::testing::Test {
 protected:
  GameFolder game;
  // Holds the directory that SetUp leaves, so that TearDown can return to it.
  char here[4096] = {};

  // fontNames[3] within a fontCount of 5 lets a stored "FaceThree" match an enumerated font.
  // headlessReset empties the queue, so postedCommands sees only what the test's own call posts.
  void SetUp() override {
    discardEngine();
    theEngine = new Engine();
    theEngine->instanceMutex = -1;
    snprintf(theEngine->defaultFontFace, sizeof theEngine->defaultFontFace, "%s", engineText("ＭＳ ゴシック"));
    snprintf(theEngine->fontFace, sizeof theEngine->fontFace, "Before");
    snprintf(theEngine->fontNames[3], sizeof theEngine->fontNames[3], "FaceThree");
    theEngine->fontCount = 5;
    headlessReset();
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(game.path.c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(here), 0); }

  // Keeps only MSG_COMMAND word parameters, in queue order.
  std::vector<uint32_t> postedCommands() {
    std::vector<uint32_t> ids;
    for (const PlatformMessage& m : headless.queue)
      if (m.id == MSG_COMMAND) ids.push_back(m.wParam);
    return ids;
  }
};

// Compared with the Empty case's 40018, 40022 and 40014, the extra 40002, 40007 and 40004 follow
// from the nonzero full-screen and page fields and the default face.
TEST_F(EnvDataRead, PostsTheMenuCommandsInOrder) {
  game.write("envdata", envdata(1, 0, 0, 1, sjis("ＭＳ ゴシック"), 0, "D:\\"));
  readEnvData();
  EXPECT_EQ(postedCommands(), (std::vector<uint32_t>{40002, 40018, 40022, 40007, 40014, 40004}));
  EXPECT_STREQ(theEngine->cdDrive, "D:\\");
  EXPECT_EQ(theEngine->fontFace, sjis("ＭＳ ゴシック"));
}

// The face matches fontNames[3], so 40016 is followed by the bare index 3 as its own command.
TEST_F(EnvDataRead, EnumeratedFaceIsChosenByItsNumber) {
  game.write("envdata", envdata(0, 1, 2, 0, "FaceThree", 1, ""));
  readEnvData();
  EXPECT_EQ(postedCommands(), (std::vector<uint32_t>{40016, 3}));
  EXPECT_STREQ(theEngine->menuFontFace, "FaceThree");
}

TEST_F(EnvDataRead, FaceNotInstalledStillReachesTheTextWindow) {
  game.write("envdata", envdata(0, 1, 1, 0, "GoneFace", 1, ""));
  readEnvData();
  EXPECT_EQ(postedCommands(), (std::vector<uint32_t>{40015}));
  EXPECT_STREQ(theEngine->fontFace, "GoneFace");
}

struct DamagedCase {
  const char* name;
  std::string bytes;
  bool applied;                     // false: the file is ignored
  std::vector<uint32_t> commands;   // posted when applied
};

class EnvDataDamaged : public EnvDataRead, public ::testing::WithParamInterface<DamagedCase> {};

// strnlen below the buffer size means a NUL lies inside the buffer.
TEST_P(EnvDataDamaged, NeverCrashesAndKeepsTheFieldsBounded) {
  game.write("envdata", GetParam().bytes);
  readEnvData();
  EXPECT_EQ(postedCommands(), GetParam().commands);
  if (!GetParam().applied) {
    EXPECT_STREQ(theEngine->fontFace, "Before");
    EXPECT_STREQ(theEngine->cdDrive, "");
  }
  EXPECT_LT(strnlen(theEngine->cdDrive, sizeof theEngine->cdDrive), sizeof theEngine->cdDrive);
  EXPECT_LT(strnlen(theEngine->fontFace, sizeof theEngine->fontFace), sizeof theEngine->fontFace);
}

// Limits are shown by pairs. A 255-byte face and an 11-byte drive round-trip above, while 256 and
// 12 bytes get the whole file ignored. In CutInsideTheFace, cd is missing and reads as 0, giving
// 40022. Speed 1 posts nothing, and the face "Fa" posts 40015.
INSTANTIATE_TEST_SUITE_P(
    Files, EnvDataDamaged,
    ::testing::Values(
        // Missing integers count as 0: WAVE and CD off, slow text.
        DamagedCase{"Empty", "", true, {40018, 40022, 40014}},
        DamagedCase{"CutInsideAnInteger", le(0) + le(1) + "\x02\x00", true, {40022, 40014}},
        DamagedCase{"CutInsideTheFace", le(0) + le(1) + le(1) + le(0) + "Fa", true, {40022, 40015}},
        DamagedCase{"SpeedOutOfRange", envdata(0, 1, 7, 0, "", 1, ""), true, {}},
        DamagedCase{"FaceOf256Bytes", envdata(0, 1, 1, 0, std::string(256, 'f'), 1, ""), false, {}},
        DamagedCase{"FaceWithoutEnd", le(0) + le(1) + le(1) + le(0) + std::string(5000, 'f'), false, {}},
        DamagedCase{"DriveOf12Bytes", envdata(0, 1, 1, 0, "", 1, "ABCDEFGHIJKL"), false, {}},
        DamagedCase{"DriveWithoutEnd", le(0) + le(1) + le(1) + le(0) + '\0' + le(1) + std::string(40, 'd'), false, {}},
        DamagedCase{"TrailingBytesIgnored", envdata(0, 1, 1, 0, "", 1, "") + std::string(40, 'd'), true, {40015}},
        DamagedCase{"AllOnes", std::string(100000, '\xFF'), false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EnvDataRead, MissingFileChangesNothing) {
  readEnvData();
  EXPECT_TRUE(postedCommands().empty());
  EXPECT_STREQ(theEngine->fontFace, "Before");
}

// The 22 bytes written must replace all 500 old ones, so the file is truncated, not overwritten in
// place.
TEST_F(EnvDataRead, WritingReplacesTheFileWhole) {
  game.write("envdata", std::string(500, 'x'));
  theEngine->waveEnabled = 1;
  writeEnvData();
  EXPECT_EQ(game.read("envdata"), envdata(0, 1, 0, 0, "", 0, ""));
  EXPECT_EQ(folderEntries(game), (std::vector<std::string>{"envdata"}));
  // A folder in the way: nothing is written, nothing is left behind.
  std::filesystem::remove(game.path + "envdata");
  // With a directory in the way the write fails, and the single entry proves no temporary file
  // stays behind.
  std::filesystem::create_directory(game.path + "envdata");
  writeEnvData();
  EXPECT_TRUE(std::filesystem::is_directory(game.path + "envdata"));
  EXPECT_EQ(folderEntries(game), (std::vector<std::string>{"envdata"}));
}

struct ConfigCase {
  const char* name;
  std::string text;
  int fadeOff;
};

class ConfigFile : public EnvDataRead, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ConfigFile, OnlyCdfadeoffAtTheStartOfAPieceCounts) {
  game.write("config.txt", GetParam().text);
  readConfig();
  EXPECT_EQ(theEngine->cdFadeOff, GetParam().fadeOff);
}

// With 254 x's the first 255-character piece ends on the "c", so "dfadeoff" starts the next piece
// and nothing matches.
INSTANTIATE_TEST_SUITE_P(
    Lines, ConfigFile,
    ::testing::Values(ConfigCase{"Alone", "cdfadeoff\n", 1}, ConfigCase{"WindowsLineEnd", "x\r\ncdfadeoff\r\n", 1},
                      ConfigCase{"FollowedByMore", "cdfadeoffnow", 1}, ConfigCase{"Capitals", "CDFADEOFF\n", 0},
                      ConfigCase{"Indented", " cdfadeoff\n", 0}, ConfigCase{"Cut", "cdfadeof\n", 0},
                      // A 255-character piece ends; the rest of the line is the next piece.
                      ConfigCase{"SecondPieceOfALongLine", std::string(255, 'x') + "cdfadeoff\n", 1},
                      ConfigCase{"InsideALongPiece", std::string(254, 'x') + "cdfadeoff\n", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Without config.txt, cdFadeOff keeps the fresh engine's 0.
TEST_F(EnvDataRead, ConfigFileIsOptional) {
  readConfig();
  EXPECT_EQ(theEngine->cdFadeOff, 0);
}

}  // namespace
