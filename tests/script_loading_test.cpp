// Script loading: the numbered files and the two single-file forms.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "game_fixture.h"
#include "graphics_fixture.h"
#include "script/script.h"

namespace {

// Converts the UTF-8 text to Shift_JIS and scrambles it in the keyed form, which the tests store
// as qrun_sec.dat; maskedFile below makes the masked form stored as qrunipt.dat.
std::string keyedFile(const std::string& utf8) { return scrambleScript(toSjis(utf8), true); }
std::string maskedFile(const std::string& utf8) { return scrambleScript(toSjis(utf8), false); }

// A script of exactly `size` bytes that runs to `end`: a define block, then
// a comment line that fills the rest.
std::string scriptOfSize(size_t size) {
  // The trailing ';' opens a comment line, so the padding bytes never run. `size` must be at least
  // head.size(), or the subtraction below wraps.
  std::string head = kPrelude + "mov %0,1\nend\n;";
  // No LF ends the text, so the loader's own LF makes the loaded text size + 1 bytes.
  std::string text = head + std::string(size - head.size(), 'x');
  return text;
}

const std::string kTooLong = "シナリオが長すぎます。";

}  // namespace

TEST(ScriptLoading, NumberedFilesAreJoinedInOrderWithAnLfAfterEach) {
  // The sum 1 + 10 + 100 = 111 shows all three files ran. b and c end without an LF, yet each
  // still gets one appended.
  std::string a = kPrelude + "mov %0,1\n", b = "add %0,10", c = "add %0,100\nend";
  GameResult r = runGame({sjisFile("0.txt", a), sjisFile("1.txt", b), sjisFile("3.txt", c)});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.messages, "");
  EXPECT_EQ(theEngine->numVars[0], 111);
  EXPECT_EQ(loadedText(), a + "\n" + b + "\n" + c + "\n");
  // An end offset marks where a file's own text ends, just before its LF. For example, with a of N
  // bytes, 1.txt ends at N + 1 + 9, since "add %0,10" is 9 bytes.
  EXPECT_EQ(theEngine->fileEndOffsets[0], (int32_t)a.size());
  EXPECT_EQ(theEngine->fileEndOffsets[1], (int32_t)(a.size() + 1 + b.size()));
  // 2.txt is missing, so its slot holds kAbsentFile while 3.txt's offset keeps counting across the
  // gap.
  EXPECT_EQ(theEngine->fileEndOffsets[2], kAbsentFile);
  EXPECT_EQ(theEngine->fileEndOffsets[3], (int32_t)(a.size() + 1 + b.size() + 1 + c.size()));
  for (int i = 4; i < kScriptFileCount; i++) EXPECT_EQ(theEngine->fileEndOffsets[i], kAbsentFile) << i;
}

TEST(ScriptLoading, NumberedFilesWinOverBothSingleFiles) {
  // The values 1, 2 and 3 identify which form ran: the numbered files, then qrun_sec.dat, then
  // qrunipt.dat, in that precedence.
  GameResult r = runGame({sjisFile("0.txt", kPrelude + "mov %0,1\nend\n"),
                          binaryFile("qrun_sec.dat", keyedFile(kPrelude + "mov %0,2\nend\n")),
                          binaryFile("qrunipt.dat", maskedFile(kPrelude + "mov %0,3\nend\n"))});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(theEngine->numVars[0], 1);
  EXPECT_EQ(theEngine->scriptForm, SCRIPT_NUMBERED);
}

TEST(ScriptLoading, KeyedFileWinsOverMaskedFile) {
  GameResult r = runGame({binaryFile("qrun_sec.dat", keyedFile(kPrelude + "mov %0,2\nend\n")),
                          binaryFile("qrunipt.dat", maskedFile(kPrelude + "mov %0,3\nend\n"))});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(theEngine->numVars[0], 2);
  EXPECT_EQ(theEngine->scriptForm, SCRIPT_KEYED);
}

TEST(ScriptLoading, MaskedFileAlone) {
  std::string plain = kPrelude + "mov $0,\"仮面\"\nend\n";
  GameResult r = runGame({binaryFile("qrunipt.dat", maskedFile(plain))});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(toUtf8(theEngine->strVars[0]), "仮面");
  EXPECT_EQ(loadedText(), toSjis(plain) + "\n");
}

// Reading stops at 99.txt: 100.txt holds a second *start and an unknown command, either of which
// would raise an error.
TEST(ScriptLoading, Number100IsNeverRead) {
  std::vector<GameFile> files = {sjisFile("0.txt", kPrelude)};
  for (int i = 1; i < 99; i++) files.push_back(sjisFile(std::to_string(i) + ".txt", ""));
  files.push_back(sjisFile("99.txt", "mov %0,99\nend"));
  files.push_back(sjisFile("100.txt", "*start\nzap\n"));  // a duplicate label if it were read
  GameResult r = runGame(files);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.messages, "");
  EXPECT_EQ(theEngine->numVars[0], 99);
  std::string text = loadedText();
  // The sum counts kPrelude and its LF from 0.txt, one LF for each of the 98 empty files 1–98,
  // then 99.txt's 13 bytes plus its LF.
  EXPECT_EQ(text.size(), kPrelude.size() + 1 + 98 + 14);
  EXPECT_EQ(text.substr(text.size() - 14), "mov %0,99\nend\n");
  // 99.txt's text ends just before the final appended LF.
  EXPECT_EQ(theEngine->fileEndOffsets[99], (int32_t)text.size() - 1);
}

TEST(ScriptLoading, AnEmptyFileContributesOneLf) {
  GameResult r = runGame({sjisFile("0.txt", kPrelude), sjisFile("4.txt", "mov %0,4"), sjisFile("5.txt", ""),
                          sjisFile("6.txt", "end")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(loadedText(), kPrelude + "\nmov %0,4\n\nend\n");
  // An empty file's end offset sits one past the previous file's, which is the position of its own
  // appended LF.
  EXPECT_EQ(theEngine->fileEndOffsets[5], theEngine->fileEndOffsets[4] + 1);
  EXPECT_EQ(theEngine->scriptText[theEngine->fileEndOffsets[5]], '\n');
}

TEST(ScriptLoading, OneByteScript) {
  GameResult r = runGame({sjisFile("0.txt", "a")});
  // The loaded text is the byte, the appended LF and a terminating NUL.
  EXPECT_EQ(std::string(theEngine->scriptText, 3), std::string("a\n\0", 3));
  EXPECT_EQ(theEngine->fileEndOffsets[0], 1);
  // No label define: the first jump reports it.
  EXPECT_EQ(r.messages, errorBox("ラベルエラー", "ラベル*defineは存在しません", "0.txt line:2", "a\n>"));
  EXPECT_EQ(r.status, EXIT_SCRIPT_ERROR);
}

TEST(ScriptLoading, NoScriptAtAll) {
  GameResult r = runGame({sjisFile("readme.txt", "not a script")});
  EXPECT_EQ(loadedText(), "");
  EXPECT_EQ(r.messages, errorBox("ラベルエラー", "ラベル*defineは存在しません", "0.txt line:1", ""));
}

TEST(ScriptLoading, WithoutZeroTxtTheOtherNumberedFilesAreStillRead) {
  // With neither 0.txt nor a single file the loader still reads the
  // numbered files, and runs whichever of them exist.
  GameResult r = runGame({sjisFile("1.txt", kPrelude + "mov %0,1\nzap\n")});
  EXPECT_EQ(theEngine->fileEndOffsets[0], kAbsentFile);
  EXPECT_EQ(theEngine->numVars[0], 1);
  EXPECT_EQ(r.messages, errorBox("構文エラー", "不正な命令\"zap\"です。", "1.txt line:5",
                                 "\n|*start\n|mov %0,1\n>zap"));
}

TEST(ScriptLoading, TextFilesTurnCrLfIntoLfAndStopAtCtrlZ) {
  // Each CR LF becomes LF, and the 0x1a byte ends the file's text, so the zap after it is never
  // loaded; the last LF in the expected text is the appended one.
  std::string file = "*define\r\ngame\r\n*start\r\nmov %0,5\r\nend\r\n\x1azap\r\n";
  GameResult r = runGame({binaryFile("0.txt", file)});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.messages, "");
  EXPECT_EQ(theEngine->numVars[0], 5);
  EXPECT_EQ(loadedText(), kPrelude + "mov %0,5\nend\n\n");
}

TEST(ScriptLoading, ALoneCrStaysInATextFile) {
  // A CR not followed by an LF is kept, both mid-file and as the file's last byte, before which
  // the appended LF goes.
  GameResult r = runGame({binaryFile("0.txt", kPrelude + "\r\n\rX\nend\r")});
  EXPECT_EQ(loadedText(), kPrelude + "\n\rX\nend\r\n");
  // The CR starts a text line.
  EXPECT_EQ(r.transcript, "\rX\n");
  EXPECT_EQ(r.status, 0);
}

TEST(ScriptLoading, SingleFilesKeepCrBeforeLf) {
  // The scrambled forms skip CR LF conversion, so the CR stays at the end of *define.
  std::string plain = "*define\r\ngame\r\n";
  for (bool keyed : {true, false}) {
    std::string name = keyed ? "qrun_sec.dat" : "qrunipt.dat";
    GameResult r = runGame({binaryFile(name, scrambleScript(plain, keyed))});
    EXPECT_EQ(loadedText(), plain + "\n") << name;
    // The label define continues at the CR, which the define block meets as
    // a text line.
    EXPECT_EQ(r.messages, errorBox("定義ブロックエラー", "*defineブロックには、表示文はおけません。",
                                   name + " line:1", "*define"))
        << name;
  }
}

TEST(ScriptLoading, KeyRestartsAtTheStartOfTheFileNotOfEachLine) {
  // Each pad shifts every later line by one more byte relative to the start of the file; the text
  // must come back whole for every shift.
  for (std::string pad : {"", "x", "xx", "xxx", "xxxx"}) {
    std::string plain = kPrelude + "mov %0,7\n;" + pad + "\nmov $0,\"鍵\"\nend\n";
    GameResult r = runGame({binaryFile("qrun_sec.dat", keyedFile(plain))});
    EXPECT_EQ(r.status, 0) << plain.size();
    EXPECT_EQ(r.messages, "") << plain.size();
    EXPECT_EQ(loadedText(), toSjis(plain) + "\n") << plain.size();
    EXPECT_EQ(theEngine->numVars[0], 7);
    EXPECT_EQ(toUtf8(theEngine->strVars[0]), "鍵");
  }
}

TEST(ScriptLoading, SingleFilesLeaveTheFileTableAlone) {
  GameResult r = runGame({binaryFile("qrunipt.dat", maskedFile(kPrelude + "end\n"))});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(theEngine->scriptForm, SCRIPT_MASKED);
  // Single-file loads leave every offset at 0 rather than kAbsentFile.
  for (int i = 0; i < kScriptFileCount; i++) EXPECT_EQ(theEngine->fileEndOffsets[i], 0) << i;
}

TEST(ScriptLoading, Mode800SwitchesTheScreen) {
  // Only the first eight bytes matter: anything after ";mode800" on the line, even a letter joined
  // to it, still switches to 800 x 600.
  for (std::string first : {";mode800", ";mode800 and more on the line", ";mode800x"}) {
    GameResult r = runScript(first + "\n" + kPrelude + "end\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(theEngine->screenWidth, 800) << first;
    EXPECT_EQ(theEngine->screenHeight, 600) << first;
    EXPECT_EQ(headless.width, 800) << first;
    EXPECT_EQ(headless.height, 600) << first;
  }
}

TEST(ScriptLoading, Mode800InTheSingleFileForms) {
  std::string plain = ";mode800\n" + kPrelude + "end\n";
  GameResult keyed = runGame({binaryFile("qrun_sec.dat", keyedFile(plain))});
  EXPECT_EQ(keyed.status, 0);
  EXPECT_EQ(theEngine->screenWidth, 800);
  GameResult masked = runGame({binaryFile("qrunipt.dat", maskedFile(plain))});
  EXPECT_EQ(masked.status, 0);
  EXPECT_EQ(theEngine->screenWidth, 800);
}

TEST(ScriptLoading, OnlyTheExactFirstBytesSwitch) {
  // Each case fails the exact byte match: upper case, leading space or tab, a UTF-8 byte-order
  // mark, a shorter word, or a leading newline. The screen stays at 640 x 480.
  for (std::string first : {";MODE800", " ;mode800", "\t;mode800", "\xEF\xBB\xBF;mode800", ";mode80", "\n;mode800"}) {
    GameResult r = runGame({binaryFile("0.txt", first + "\n" + kPrelude + "end\n")});
    EXPECT_EQ(r.status, 0) << first;
    EXPECT_EQ(r.messages, "") << first;
    EXPECT_EQ(theEngine->screenWidth, 640) << first;
    EXPECT_EQ(theEngine->screenHeight, 480) << first;
    EXPECT_EQ(headless.width, 640) << first;
  }
}

TEST(ScriptLoading, AScriptJustUnderTheCapacityLoads) {
  // 5,242,878 bytes and the LF: one byte below the capacity.
  GameResult r = runGame({sjisFile("0.txt", scriptOfSize(kScriptCapacity - 2))});
  EXPECT_EQ(r.messages, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(theEngine->numVars[0], 1);
  // The offset equals the file's length, since the appended LF comes after it.
  EXPECT_EQ(theEngine->fileEndOffsets[0], kScriptCapacity - 2);
}

TEST(ScriptLoading, AScriptThatReachesTheCapacityIsTooLong) {
  // This case reaches the capacity: kScriptCapacity - 1 bytes plus the LF equal it, and that is
  // rejected.
  GameResult r = runGame({sjisFile("0.txt", scriptOfSize(kScriptCapacity - 1))});
  EXPECT_EQ(r.messages, errorBox("エラー", kTooLong, "0.txt line:1", ""));
  EXPECT_EQ(r.status, EXIT_SCRIPT_ERROR);
}

TEST(ScriptLoading, AFileFarOverTheCapacityIsTooLong) {
  GameResult r = runGame({sjisFile("0.txt", scriptOfSize(kScriptCapacity + 300000))});
  EXPECT_EQ(r.messages, errorBox("エラー", kTooLong, "0.txt line:1", ""));
}

TEST(ScriptLoading, TheCapacityCountsEveryFileAndItsLf) {
  // Here 0.txt is kScriptCapacity / 2 - 1 bytes, and with its LF it is half the capacity.
  std::string first = scriptOfSize(kScriptCapacity / 2 - 1);  // with its LF: half the capacity
  // 1.txt plus its LF is half the capacity less one, so the total stays one byte under and loads.
  GameResult fits = runGame({sjisFile("0.txt", first), sjisFile("1.txt", std::string(kScriptCapacity / 2 - 2, ';'))});
  EXPECT_EQ(fits.messages, "");
  EXPECT_EQ(fits.status, 0);
  GameResult full = runGame({sjisFile("0.txt", first), sjisFile("1.txt", std::string(kScriptCapacity / 2 - 1, ';'))});
  EXPECT_EQ(full.messages, errorBox("エラー", kTooLong, "0.txt line:1", ""));
  // 2.txt is never run: the overflow is reported before any command executes.
  GameResult later = runGame({sjisFile("0.txt", first), sjisFile("1.txt", std::string(kScriptCapacity / 2 - 1, ';')),
                              sjisFile("2.txt", "zap")});
  EXPECT_EQ(later.messages, errorBox("エラー", kTooLong, "0.txt line:1", ""));
}

TEST(ScriptLoading, CrLfPairsDoNotCountTowardsTheCapacity) {
  // Two bytes on disk per line end, one in the text.
  std::string text = scriptOfSize(kScriptCapacity - 2);
  // Inserting a CR before every LF makes the file on disk larger than the fitting size, while the
  // converted text stays kScriptCapacity - 1 bytes with its LF.
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  GameResult r = runGame({binaryFile("0.txt", crlf)});
  EXPECT_EQ(r.messages, "");
  EXPECT_EQ(r.status, 0);
}

TEST(ScriptLoading, SingleFilesHaveTheSameCapacity) {
  for (bool keyed : {true, false}) {
    std::string name = keyed ? "qrun_sec.dat" : "qrunipt.dat";
    // The same three sizes as the numbered case: one under the capacity fits, the capacity itself
    // fails, and far over fails, in both scrambled forms.
    GameResult fits = runGame({binaryFile(name, scrambleScript(scriptOfSize(kScriptCapacity - 2), keyed))});
    EXPECT_EQ(fits.messages, "") << name;
    EXPECT_EQ(fits.status, 0) << name;
    EXPECT_EQ(theEngine->numVars[0], 1) << name;
    GameResult full = runGame({binaryFile(name, scrambleScript(scriptOfSize(kScriptCapacity - 1), keyed))});
    EXPECT_EQ(full.messages, errorBox("エラー", kTooLong, name + " line:1", "")) << name;
    GameResult over = runGame({binaryFile(name, scrambleScript(scriptOfSize(kScriptCapacity + 100000), keyed))});
    EXPECT_EQ(over.messages, errorBox("エラー", kTooLong, name + " line:1", "")) << name;
  }
}

TEST(ScriptLoading, ACrLfPairSplitAcrossReadBlocks) {
  // The CR is the last byte of the first 64 KiB, its LF the first of the next.
  std::string head = "*define\r\ngame\r\n*start\r\nmov %0,1\r\nend\r\n;";
  // The head plus padding is 65535 bytes, so the CR lands at index 65535 and its LF starts the
  // next block.
  std::string file = head + std::string(65535 - head.size(), 'c') + "\r\n;next\r\n";
  ASSERT_EQ(file[65535], '\r');
  GameResult r = runGame({binaryFile("0.txt", file)});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(loadedText().find('\r'), std::string::npos);
  // Seven CRs are dropped: five in the head, one after the padding and one after ";next"; the
  // appended LF adds one byte.
  EXPECT_EQ(loadedText().size(), file.size() - 7 + 1);
}

TEST(ScriptLoading, CtrlZIsAnOrdinaryByteInTheSingleFileForms) {
  // The 0x1a sits inside a comment line; mov %1,1 after it must still run, as dumpVariables shows.
  std::string plain = kPrelude + "mov %0,1\n;\x1a\nmov %1,1\nend\n";
  GameResult r = runGame({binaryFile("qrunipt.dat", scrambleScript(plain, false))});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(loadedText(), plain + "\n");
  EXPECT_EQ(dumpVariables(), "%0=1\n%1=1\n");
}

TEST(ScriptLoading, NumberedFileNamesIgnoreCase) {
  GameResult r = runGame({sjisFile("0.TXT", kPrelude + "mov %0,1\nend\n")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(theEngine->numVars[0], 1);
}

TEST(ScriptLoading, ScriptFilesAreFoundByTheirNumberWhateverTheirCase) {
  GameResult r = runGame({sjisFile("0.TXT", kPrelude + "add %0,1\n"), sjisFile("1.Txt", "add %0,10\n"),
                          sjisFile("02.txt", "add %0,100\n"), sjisFile("5.TXT", "add %0,5000\n"),
                          sjisFile("5.txt", "add %0,1000\n"), sjisFile("9.txt.bak", "add %0,9\n"),
                          sjisFile("99.TXT", "end\n")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.messages, "");
  // 02.txt is not matched as number 2, and 9.txt.bak is ignored. Between 5.TXT and 5.txt the
  // exactly spelt one is taken, hence 1 + 10 + 1000.
  EXPECT_EQ(theEngine->numVars[0], 1011);  // 02.txt is not 2.txt; 5.txt is spelt as asked
  std::string plain = kPrelude + "mov %0,2\nend\n";
  // The single-file names match regardless of case too, and the keyed file still wins over the
  // masked one.
  r = runGame({binaryFile("QRUNIPT.DAT", scrambleScript(plain, false)), binaryFile("Qrun_Sec.dat", scrambleScript(plain, true))});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(theEngine->scriptForm, SCRIPT_KEYED);
  EXPECT_EQ(theEngine->numVars[0], 2);
}

TEST(ScriptLoading, ARestartReadsTheGameFolderAFewTimesNotOncePerScriptNumber) {
  // Every engine pass loads the script again. The folder is read whole once
  // for the script files, not once for each of the 100 numbers that is
  // missing: a folder of thousands of pictures made a restart loop crawl.
  graphics_test::GameFolder folder;
  // globalon keeps %200 across passes; definereset restarts the engine while %200 < 10, giving ten
  // passes and ten script loads.
  folder.script("*define\nglobalon\ngame\n*start\ninc %200\nif %200 < 10 definereset\nend\n");
  // Non-blocking, so the read loop below ends once the queued events run out.
  int watcher = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watcher, 0);
  // Closes are watched too: the kernel merges events that repeat one another
  // back to back, and an open, then a close, then an open do not.
  ASSERT_GE(inotify_add_watch(watcher, folder.path().c_str(), IN_OPEN | IN_CLOSE_NOWRITE), 0);
  EXPECT_EQ(folder.run(), 0);
  int folderReads = 0;
  alignas(inotify_event) char buffer[65536];
  for (ssize_t got; (got = read(watcher, buffer, sizeof buffer)) > 0;)
    for (char* p = buffer; p < buffer + got; p += sizeof(inotify_event) + ((inotify_event*)p)->len) {
      const inotify_event* event = (const inotify_event*)p;
      // An event on the watched folder itself carries no name, so its len is 0; opens of files
      // inside carry their names and are not counted.
      if ((event->mask & IN_OPEN) && (event->mask & IN_ISDIR) && event->len == 0) folderReads++;  // the folder itself
    }
  close(watcher);
  EXPECT_EQ(theEngine->numVars[200], 10);
  // A few a pass remain, for the default pictures a new game folder lacks
  // (the click cursors and lookback arrows; a missing name is looked for in
  // any case), against more than a hundred a pass before.
  EXPECT_LE(folderReads, 10 * 12) << "reads of the game folder in 10 passes";
}
