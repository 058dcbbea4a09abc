// Files found inside archives made with real archivers, through the bundled
// archive plug-in; the plug-in module table; the `arc` command.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "files/files.h"
#include "platform/headless/headless.h"
#include "shell/process_resources.h"
#include "shell_fixture.h"

namespace {

std::string sjis(const char* utf8) { return platformUtf8ToSjis(utf8); }

// A picture-like payload with every byte value, so a text-mode copy or a
// truncated one shows.
std::string payload(const std::string& tag) {
  std::string bytes = "BM" + tag;
  for (int i = 0; i < 256; i++) bytes.push_back((char)(i * 7 % 256));
  return bytes;
}

// jlha writes names in the encoding it is told.
const std::string kJlhaInShiftJis = "JAVA_TOOL_OPTIONS=-Dlha.encoding=MS932 jlha";
const std::string kJlhaInUtf8 = "JAVA_TOOL_OPTIONS=-Dlha.encoding=UTF-8 jlha";

// A fresh engine (no script) with its temporary folder, working inside a
// game folder.
class ArchiveTest : public ::testing::Test {
 protected:
  GameFolder game;
  char here[4096] = {};

  void SetUp() override {
    discardEngine();
    theEngine = new Engine();
    theEngine->instanceMutex = -1;
    createTempFolder();
    ASSERT_NE(theEngine->tempFolder[0], 0);
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(game.path.c_str()), 0);
  }
  void TearDown() override {
    removeTempFolder();
    ASSERT_EQ(chdir(here), 0);
  }

  void registerArchive(const std::string& entry) {
    theEngine->archiveEntries[theEngine->archiveCount++] = entry;
  }
  // Makes an archive with a real archiver; the names are as the folder holds them.
  void archive(const std::string& command) { ASSERT_EQ(game.shell("LC_ALL=C.UTF-8 " + command), 0) << command; }

  // The extracted copy's bytes, or "(none)" when the name was not found.
  std::string extract(const std::string& name, std::string* copyPath = nullptr) {
    std::string path;
    if (!extractFromArchive(name.c_str(), path)) return "(none)";
    if (copyPath) *copyPath = path;
    std::string bytes;
    if (!platformReadWholeFile(path.c_str(), bytes)) return "(copy missing)";
    return bytes;
  }
};

struct FormatCase {
  const char* archiveName;
  const char* command;
};

class ArchiveFormatTest : public ArchiveTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(ArchiveFormatTest, FindsMembersWhateverTheirSpelling) {
  game.write("cg/Pic01.bmp", payload("pic"));
  game.write("bgm.wav", payload("wave"));
  archive(GetParam().command);
  std::filesystem::remove_all(game.path + "cg");
  std::filesystem::remove(game.path + "bgm.wav");
  registerArchive(std::string(GetParam().archiveName) + "|axzip.spi");

  std::string copy;
  EXPECT_EQ(extract("CG\\pic01.BMP", &copy), payload("pic"));
  // The copy is the requested base name, alone in the temporary folder.
  EXPECT_EQ(copy, std::string(theEngine->tempFolder) + "pic01.BMP");
  EXPECT_EQ(extract("cg/pic01.bmp"), payload("pic"));
  EXPECT_EQ(extract("BGM.WAV"), payload("wave"));
  // A copy left from before, spelt another way, is not taken for the new one.
  std::ofstream(theEngine->tempFolder + std::string("BGM.WAV")) << "stale";
  EXPECT_EQ(extract("BGM.WAV"), payload("wave"));
  EXPECT_EQ(extract("pic01.bmp"), "(none)") << "a member is not found by its base name alone";
  EXPECT_EQ(extract("cg/missing.bmp"), "(none)");
}

INSTANTIATE_TEST_SUITE_P(Formats, ArchiveFormatTest,
                         ::testing::Values(FormatCase{"data.zip", "zip -q -r data.zip cg bgm.wav"},
                                           FormatCase{"data.lzh", "JAVA_TOOL_OPTIONS=-Dlha.encoding=MS932 jlha a data.lzh cg/Pic01.bmp bgm.wav"},
                                           FormatCase{"data.tar", "tar cf data.tar cg bgm.wav"},
                                           FormatCase{"data.tgz", "tar czf data.tgz cg bgm.wav"},
                                           FormatCase{"data.7z", "7z a -bd data.7z cg bgm.wav"}),
                         [](const auto& info) {
                           std::string name = info.param.archiveName;
                           return name.substr(name.find('.') + 1);
                         });

TEST_F(ArchiveTest, JapaneseNamesInShiftJisOrUtf8) {
  // "画像/ソース.bmp": the second byte of ソ is a backslash.
  std::string request = sjis("画像\\ソース.bmp");
  ASSERT_NE(request.find("\x83\x5C"), std::string::npos);

  // Shift_JIS names stored as they are.
  game.write(sjis("画像/ソース.bmp"), payload("sjis"));
  archive("zip -q -r sjis.zip " + sjis("画像"));
  std::filesystem::remove_all(game.path + sjis("画像"));
  // UTF-8 names (zip marks them as such; 7z and lzh keep them as the system gives them).
  game.write("画像/ソース.bmp", payload("utf8"));
  archive("zip -q -r utf8.zip 画像");
  archive("7z a -bd utf8.7z 画像");
  archive(kJlhaInUtf8 + " a utf8.lzh 画像/ソース.bmp");
  // Japanese lzh archives hold Shift_JIS names.
  game.write("画像/ソース.bmp", payload("sjis"));
  archive(kJlhaInShiftJis + " a sjis.lzh 画像/ソース.bmp");
  std::filesystem::remove_all(game.path + "画像");

  for (const char* name : {"sjis.zip", "utf8.zip", "utf8.7z", "utf8.lzh", "sjis.lzh"}) {
    SCOPED_TRACE(name);
    theEngine->archiveCount = 0;
    registerArchive(std::string(name) + "|axzip.spi");
    std::string copy;
    EXPECT_EQ(extract(request, &copy), payload(name[0] == 's' ? "sjis" : "utf8"));
    EXPECT_EQ(copy, theEngine->tempFolder + sjis("ソース.bmp"));
    platformDeleteFile(copy.c_str());
  }
}

TEST_F(ArchiveTest, FirstRegisteredArchiveWinsAndPlainFilesComeFirst) {
  game.write("a.txt", "from first");
  archive("zip -q first.zip a.txt");
  game.write("a.txt", "from second");
  game.write("b.txt", "only in second");
  archive("zip -q second.zip a.txt b.txt");
  std::filesystem::remove(game.path + "b.txt");
  game.write("a.txt", "plain");
  registerArchive("missing.zip|axzip.spi");   // no such archive: passed over
  registerArchive("a.txt|axzip.spi");         // not an archive: passed over
  registerArchive("first.zip|axzip.spi");
  registerArchive("second.zip|axzip.spi");

  EXPECT_EQ(extract("a.txt"), "from first");
  EXPECT_EQ(extract("b.txt"), "only in second");

  std::string path;
  bool isCopy = true;
  ASSERT_TRUE(findDataFile("A.TXT", path, isCopy));
  EXPECT_FALSE(isCopy);
  EXPECT_EQ(path, "A.TXT");
  ASSERT_TRUE(findDataFile("b.txt", path, isCopy));
  EXPECT_TRUE(isCopy);
  EXPECT_EQ(path, std::string(theEngine->tempFolder) + "b.txt");
  EXPECT_FALSE(findDataFile("c.txt", path, isCopy));
}

TEST_F(ArchiveTest, MemberClimbingOutOfTheFolderIsWrittenUnderItsBaseName) {
  // tmp/quillrune-XXXXXX/../../escape.txt would be the game folder itself.
  std::filesystem::create_directories(game.path + "tmp");
  removeTempFolder();
  std::string oldTmp = getenv("TMPDIR") ? getenv("TMPDIR") : "";
  setenv("TMPDIR", (game.path + "tmp").c_str(), 1);
  createTempFolder();
  if (oldTmp.empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", oldTmp.c_str(), 1);
  ASSERT_EQ(std::string(theEngine->tempFolder).rfind(game.path + "tmp/", 0), 0u);

  game.write("escape.txt", "climber");
  archive("tar cf evil.tar --transform='s,^,../../,' escape.txt");
  std::filesystem::remove(game.path + "escape.txt");
  registerArchive("evil.tar|axzip.spi");

  std::string copy;
  EXPECT_EQ(extract("..\\..\\escape.txt", &copy), "climber");
  EXPECT_EQ(copy, std::string(theEngine->tempFolder) + "escape.txt");
  EXPECT_FALSE(game.exists("escape.txt"));
  EXPECT_FALSE(game.exists("tmp/escape.txt"));
}

TEST_F(ArchiveTest, AMemberLargerThanAnyFileTheEngineReadsIsNotUnpacked) {
  // A sparse member of 600 MB takes a few bytes in the archive; unpacked or
  // gone past, it would be 600 MB of zeros. The members before it are found;
  // the archive is damaged from there on, so those after it are not.
  game.write("first.txt", "before");
  game.write("last.txt", "after");
  ASSERT_EQ(game.shell("truncate -s 600M big.bin"), 0);
  archive("tar cSzf data.tgz first.txt big.bin last.txt");
  for (const char* name : {"first.txt", "big.bin", "last.txt"}) std::filesystem::remove(game.path + name);
  registerArchive("data.tgz|axzip.spi");

  EXPECT_EQ(extract("first.txt"), "before");
  EXPECT_EQ(extract("big.bin"), "(none)");
  EXPECT_EQ(extract("last.txt"), "(none)");
  EXPECT_FALSE(std::filesystem::exists(std::string(theEngine->tempFolder) + "big.bin"));
}

TEST_F(ArchiveTest, WindowsPluginInTheGameFolderIsServedByTheBundledOne) {
  game.write("a.txt", "inside");
  archive("zip -q data.zip a.txt");
  std::filesystem::remove(game.path + "a.txt");
  game.write("AXZIP.SPI", std::string("MZ\x90\0\3\0\0\0", 8) + std::string(500, '\0'));
  registerArchive("data.zip|axzip.spi");

  EXPECT_EQ(extract("a.txt"), "inside");
  EXPECT_EQ(theEngine->pluginNames[0], "axzip.spi");
  EXPECT_NE(theEngine->pluginModules[0], nullptr);
  EXPECT_TRUE(theEngine->pluginNames[1].empty()) << "the second lookup finds the same slot";
}

TEST_F(ArchiveTest, PluginTable) {
  Engine& e = *theEngine;
  // A name no kind stands in for stays in its slot without a library.
  EXPECT_EQ(findOrLoadPlugin("nothing.dll", PLUGIN_ANY), nullptr);
  EXPECT_EQ(findOrLoadPlugin("nothing.dll", PLUGIN_ANY), nullptr);
  EXPECT_TRUE(e.pluginNames[1].empty());
  // The same name as another kind is not served by the archive stand-in.
  void* archiveModule = findOrLoadPlugin("shared.dll", PLUGIN_ARCHIVE);
  EXPECT_NE(archiveModule, nullptr);
  EXPECT_NE(findOrLoadPlugin("shared.dll", PLUGIN_IMAGE), archiveModule);
  EXPECT_EQ(findOrLoadPlugin("shared.dll", PLUGIN_ARCHIVE), archiveModule);
  // A full table loads nothing more, and archives behind it are skipped.
  for (int i = 0; i < kPluginCapacity; i++)
    if (e.pluginNames[i].empty()) e.pluginNames[i] = "filler" + std::to_string(i);
  EXPECT_EQ(findOrLoadPlugin("axzip.spi", PLUGIN_ARCHIVE), nullptr);
  game.write("a.txt", "inside");
  archive("zip -q data.zip a.txt");
  std::filesystem::remove(game.path + "a.txt");
  registerArchive("data.zip|axzip.spi");
  EXPECT_EQ(extract("a.txt"), "(none)");
  registerArchive("data.zip|shared.dll");
  EXPECT_EQ(extract("a.txt"), "inside");
}

TEST_F(ArchiveTest, NothingRegisteredOrNoTemporaryFolder) {
  char path[kArchivePathSize] = "a.txt";
  EXPECT_EQ(extractFromArchive(path), 0);
  game.write("a.txt", "inside");
  archive("zip -q data.zip a.txt");
  registerArchive("data.zip|axzip.spi");
  removeTempFolder();
  EXPECT_EQ(extractFromArchive(path), 0);
  EXPECT_STREQ(path, "a.txt");
}

TEST(ArcCommand, RegistersInLowerCaseInTheDefineBlock) {
  GameFolder game;
  // The second byte of ア (0x83 0x41) looks like 'A' and keeps its value.
  std::string japanese = sjis("ア.ZIP");
  game.write("0.txt", endingScript("arc \"Data.ZIP|AxZip.SPI\"\narc \"" + japanese + "|X.SPI\"\n"));
  EXPECT_EQ(game.run(), 0);
  ASSERT_EQ(theEngine->archiveCount, 2);
  EXPECT_EQ(theEngine->archiveEntries[0], "data.zip|axzip.spi");
  EXPECT_EQ(theEngine->archiveEntries[1], sjis("ア.zip") + "|x.spi");
}

TEST(ArcCommand, FiftyFirstEntryIsAnError) {
  GameFolder game;
  std::string define;
  for (int i = 0; i < 51; i++) define += "arc \"a" + std::to_string(i) + ".zip|axzip.spi\"\n";
  game.write("0.txt", endingScript(define));
  EXPECT_EQ(game.run(), EXIT_SCRIPT_ERROR);
  EXPECT_NE(headless.messageLog.find("== エラー ==\nSPI設定が多すぎます。"), std::string::npos) << headless.messageLog;
  EXPECT_EQ(theEngine->archiveCount, 50);
}

TEST(ArcCommand, OnlyInTheDefineBlock) {
  GameFolder game;
  game.write("0.txt", "*define\ngame\n*start\narc \"a.zip|b.spi\"\nend\n");
  EXPECT_EQ(game.run(), EXIT_SCRIPT_ERROR);
  EXPECT_NE(headless.messageLog.find("arc"), std::string::npos) << headless.messageLog;
  EXPECT_EQ(theEngine->archiveCount, 0);
}

}  // namespace
