// What a game keeps from one run to the next: the global variables in
// "gloval.sav" and the pictures already shown in "Qrunflog.dat".
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "game_fixture.h"
#include "graphics_fixture.h"
#include "script/script.h"

namespace {

// Produces the little-endian bytes of the value: 5 gives 05 00 00 00, and -1 gives four FF bytes.
std::string le32(int32_t v) {
  std::string s;
  for (int i = 0; i < 4; i++) s.push_back((char)(((uint32_t)v >> (8 * i)) & 0xFF));
  return s;
}

// "gloval.sav" for these values (every other variable 0 and empty).
std::string globalsFile(const std::vector<std::pair<int, int32_t>>& numbers,
                        const std::vector<std::pair<int, std::string>>& texts) {
  std::string bytes;
  // Writes one record per variable from 200 through 4095: four number bytes, the text, then a NUL.
  // With every text empty that is 3896 × 5 = 19480 bytes. When two pairs name the same index, the
  // later one wins.
  for (int i = 200; i < 4096; i++) {
    int32_t value = 0;
    std::string text;
    for (auto& [n, v] : numbers)
      if (n == i) value = v;
    for (auto& [n, t] : texts)
      if (n == i) text = t;
    bytes += le32(value) + text + '\0';
  }
  return bytes;
}

std::string masked(const std::string& name) {
  std::string out;
  // XORs each byte with 0xB7; applying it twice gives the name back.
  for (char c : name) out += (char)((uint8_t)c ^ 0xB7);
  return out;
}

std::vector<std::string> folderEntries(const TempFolder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    names.push_back(entry.path().filename().string());
  // The names are sorted so the comparison does not depend on directory order.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(GlobalVariables, WrittenAtExitWithGlobalonAndReadBeforeTheDefineBlockOfTheNextRun) {
  TempFolder folder;
  // %3 lies below 200 and is not saved, while %4095 is the last variable that is saved.
  GameResult first = runGameIn(folder, {sjisFile("0.txt", "*define\nglobalon\ngame\n*start\n"
                                                          "mov %200,5\nmov $201,\"済み\"\nmov %4095,-1\nmov %3,8\nend\n")});
  ASSERT_EQ(first.status, 0);
  std::string expected = globalsFile({{200, 5}, {4095, -1}}, {{201, toSjis("済み")}});
  EXPECT_EQ(folder.read("gloval.sav"), expected);
  // The two kanji take four Shift_JIS bytes beyond the size of the all-empty file.
  EXPECT_EQ(expected.size(), 19480u + 4u);
  EXPECT_EQ(folderEntries(folder), (std::vector<std::string>{"0.txt", "envdata", "gloval.sav"}))
      << "no temporary file is left";

  // The define block of the next run already sees them.
  runGameIn(folder, {sjisFile("0.txt", "*define\nmov %300,%200\nmov $300,$201\ngame\n*start\nend\n")});
  // This run has no globalon. Its values come from the file read before *define, and the file is
  // left as it was.
  EXPECT_EQ(dumpVariables(), "%200=5\n%300=5\n%4095=-1\n$201=済み\n$300=済み\n");
  EXPECT_EQ(folder.read("gloval.sav"), expected) << "without globalon the file is read but not written";
}

TEST(GlobalVariables, AFirstRunStartsFromZeroAndAnAllZeroFileIs19480Bytes) {
  TempFolder folder;
  runGameIn(folder, {sjisFile("0.txt", "*define\nglobalon\ngame\n*start\nend\n")});
  EXPECT_EQ(dumpVariables(), "");
  EXPECT_EQ(folder.read("gloval.sav"), globalsFile({}, {}));
  EXPECT_EQ(folder.read("gloval.sav").size(), 19480u);
}

TEST(GlobalVariables, AShortFileReadsAsFarAsItGoes) {
  TempFolder folder;
  // The second text has no closing NUL and the file ends right after it, yet both records still
  // load.
  folder.write("gloval.sav", le32(7) + "abc" + '\0' + le32(9) + "de");
  runGameIn(folder, {sjisFile("0.txt", "*define\ngame\n*start\nend\n")});
  EXPECT_EQ(dumpVariables(), "%200=7\n%201=9\n$200=abc\n$201=de\n");
}

TEST(GlobalVariables, ADefineresetKeepsWhatTheRunSetWhenGlobalonIsGiven) {
  // The next pass reads "gloval.sav" again: without globalon nothing of the
  // run reaches it, so this game starts over for ever.
  GameOptions options;
  options.limitMs = 500;
  // Without globalon, %300 starts at 0 again after each definereset and never passes 1, so the 500
  // ms limit ends the run. With globalon, the first pass leaves 1, the next pass raises it to 2,
  // and end is reached.
  GameResult without = runScript("*define\ngame\n*start\ninc %300\nif %300 > 1 end\ndefinereset\n", options);
  EXPECT_EQ(without.status, kExitLimitReached);
  GameResult with = runScript("*define\nglobalon\ngame\n*start\ninc %300\nif %300 > 1 end\ndefinereset\n", options);
  EXPECT_EQ(with.status, 0);
  EXPECT_EQ(dumpVariables(), "%300=2\n");
}

TEST(GlobalVariables, AFailedWriteTellsThePlayerAndKeepsTheOldFile) {
  TempFolder folder;
  // A folder stands where the file goes: the new file cannot replace it.
  std::filesystem::create_directory(folder.file("gloval.sav"));
  GameResult r = runGameIn(folder, {sjisFile("0.txt", "*define\nglobalon\ngame\n*start\nmov %200,1\nend\n")});
  EXPECT_EQ(r.messages, "== 書き込みエラー ==\ngloval.savに書き込めませんでした。前のファイルはそのまま残っています。\n");
  // The folder is left where it stood, and no other file appears beside it.
  EXPECT_TRUE(std::filesystem::is_directory(folder.file("gloval.sav")));
  EXPECT_EQ(folderEntries(folder), (std::vector<std::string>{"0.txt", "envdata", "gloval.sav"}));
}

// The pictures every game shows before its script shows any (the click-wait
// cursors, the text history's arrows), as a run of an empty game logs them.
std::vector<std::string> enginePictures() {
  // The game shows nothing, so the log holds only what the engine shows by itself, in the order it
  // showed it.
  runScript("*define\nfilelog\ngame\n*start\nend\n");
  return std::vector<std::string>(theEngine->fileLog, theEngine->fileLog + theEngine->fileLogCount);
}

std::string logFile(const std::vector<std::string>& names) {
  std::string bytes = std::to_string(names.size()) + "\n";
  // The file is a count line followed by each masked name in double quotes, with nothing between
  // the entries.
  for (const std::string& name : names) bytes += "\"" + masked(name) + "\"";
  return bytes;
}

TEST(FileLog, RecordsEachPictureOnceAndAnswersFchkInTheNextRun) {
  std::vector<std::string> names = enginePictures();
  ASSERT_FALSE(names.empty());
  using graphics_test::Rgb;
  using graphics_test::solidBmp;
  TempFolder folder;
  std::string picture = solidBmp(4, 4, Rgb{1, 2, 3});
  runGameIn(folder, {binaryFile("A.BMP", picture), binaryFile("b.bmp", picture),
                     sjisFile("0.txt", "*define\nfilelog\ngame\n*start\nbg \"a.bmp\",1\nlsp 1,\"b.bmp\",0,0\n"
                                       "lsp 2,\"A.bmp\",0,0\nend\n")});
  // bg logs A.BMP and the first lsp logs B.BMP. The second lsp names A.bmp again in a different
  // case and adds nothing. Names are stored in upper case after the engine's own pictures.
  names.insert(names.end(), {"A.BMP", "B.BMP"});
  std::string log = logFile(names);
  EXPECT_EQ(folder.read("Qrunflog.dat"), log);

  // fchk matches regardless of case. b.BMP was logged and c.bmp was not, and a.bmp was logged so
  // notif skips, which means only %1 is set.
  runGameIn(folder, {sjisFile("0.txt", "*define\nfilelog\ngame\n*start\nif fchk \"b.BMP\" mov %1,1\n"
                                       "if fchk \"c.bmp\" mov %2,1\nnotif fchk \"a.bmp\" mov %3,1\nend\n")});
  EXPECT_EQ(dumpVariables(), "%1=1\n");

  // Without filelog the log is neither read nor written.
  runGameIn(folder, {binaryFile("c.bmp", picture),
                     sjisFile("0.txt", "*define\ngame\n*start\nbg \"c.bmp\",1\nif fchk \"a.bmp\" mov %1,1\nend\n")});
  EXPECT_EQ(dumpVariables(), "");
  EXPECT_EQ(folder.read("Qrunflog.dat"), log);
}

TEST(FileLog, ANameWithTheMaskByteComesBackAndOneThatWouldWriteAQuoteIsLeftOut) {
  TempFolder folder;
  // 0xB7 is written as a NUL; 0x95 would be written as a double quote and
  // end its entry early, spoiling every entry after it.
  std::string withMaskByte = "X\xB7.BMP", withQuoteByte = "\x95\x97.BMP";
  folder.write("Qrunflog.dat", "1\n\"" + masked(withMaskByte) + "\"");
  runGameIn(folder, {sjisFile("0.txt", "*define\nfilelog\ngame\n*start\nend\n")});
  ASSERT_GE(theEngine->fileLogCount, 1);
  EXPECT_EQ(theEngine->fileLog[0], withMaskByte);

  // The entries are set directly, and the save and load run with the working folder switched into
  // the test folder, where Qrunflog.dat is then read.
  theEngine->fileLog[1] = withQuoteByte;
  theEngine->fileLog[2] = "C.BMP";
  theEngine->fileLogCount = 3;
  char* here = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(folder.path().c_str()), 0);
  saveFileLog();
  loadFileLog();
  ASSERT_EQ(chdir(here), 0);
  free(here);
  // The entry holding the quote byte is left out of the saved file and the count drops to 2, so
  // C.BMP moves to index 1 after reloading.
  EXPECT_EQ(folder.read("Qrunflog.dat"), "2\n\"" + masked(withMaskByte) + "\"\"" + masked("C.BMP") + "\"");
  ASSERT_EQ(theEngine->fileLogCount, 2);
  EXPECT_EQ(theEngine->fileLog[1], "C.BMP");
}

TEST(FileLog, DamagedLogsReadAsFarAsTheyGo) {
  std::vector<std::string> own = enginePictures();
  struct Case {
    std::string bytes;
    std::vector<std::string> names;
  };
  // An empty file gives nothing. A count larger than the entries present reads the entries that
  // are there. Junk between entries stops the reading. An unclosed quote still yields its name. A
  // negative count gives nothing. A count too large to fit still reads the entry. Text with no
  // count gives nothing.
  std::vector<Case> cases = {
      {"", {}},
      {"3\n\"" + masked("A") + "\"", {"A"}},
      {"2\r\n\"" + masked("A") + "\"x\"" + masked("B") + "\"", {"A"}},
      {"1\n\"" + masked("OPEN"), {"OPEN"}},
      {"-5\n\"" + masked("A") + "\"", {}},
      {"99999999999999999999\n\"" + masked("A") + "\"", {"A"}},
      {"garbage", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    TempFolder folder;
    folder.write("Qrunflog.dat", c.bytes);
    runGameIn(folder, {sjisFile("0.txt", "*define\nfilelog\ngame\n*start\nend\n")});
    std::vector<std::string> names(theEngine->fileLog, theEngine->fileLog + theEngine->fileLogCount);
    std::vector<std::string> expected = c.names;
    // The engine's own pictures follow whatever the file provided.
    expected.insert(expected.end(), own.begin(), own.end());
    EXPECT_EQ(names, expected);
  }
}

}  // namespace
