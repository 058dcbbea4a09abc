// The script checker: small games with deliberate mistakes, each found at its
// file and line with the engine's message (or the checker's own where the
// engine has none), and games without mistakes found clean.
#include <unistd.h>

#include <climits>
#include <fstream>
#include <string>
#include <vector>

#include "check/script_check.h"
#include "game_fixture.h"
#include "script/script.h"

namespace {

// Checks the files as a game folder; gives the problems as the report's lines.
std::string checkFiles(const std::vector<GameFile>& files, CheckReport* reportOut = nullptr) {
  // The checker reads whatever folder is current, so the test enters the temporary game folder
  // before the check and returns afterwards. Each failed step returns a short text in place of
  // report lines, so a failure shows up in the caller's string comparison instead of stopping the
  // test.
  TempFolder game;
  game.writeAll(files);
  char here[PATH_MAX];
  if (!getcwd(here, sizeof here)) return "getcwd failed";
  if (chdir(game.path().c_str()) != 0) return "chdir failed";
  CheckReport report = checkGameInCurrentFolder();
  // Returning before the report is used keeps the working directory unchanged for the tests that
  // follow, even when the check found problems.
  if (chdir(here) != 0) return "chdir back failed";
  std::string lines;
  // Each problem becomes "file:line: message\n", such as "0.txt:5: …". A clean game therefore
  // gives the empty string, and a comparison against expected text checks the messages, their
  // count and their order together.
  for (const CheckProblem& p : report.problems) lines += p.file + ":" + std::to_string(p.line) + ": " + p.message + "\n";
  // The whole report is copied out only on request, for tests that also check its counts.
  if (reportOut) *reportOut = report;
  return lines;
}

// One parameterised case. name labels the test and its failure output. script becomes the game's
// 0.txt. problems is the exact text checkFiles must return, "" for a clean game. extraFiles are
// added beside it, such as pictures the script should find.
struct CheckCase {
  std::string name;
  std::string script;  // 0.txt (UTF-8)
  std::string problems;
  std::vector<GameFile> extraFiles = {};
};
// This lets gtest print the case's name when a case fails, instead of the bytes of the whole
// struct.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class ScriptCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(ScriptCheck, FindsEachMistakeAtItsLine) {
  const CheckCase& c = GetParam();
  // 0.txt is placed first and the extra files follow it.
  std::vector<GameFile> files = {sjisFile("0.txt", c.script)};
  files.insert(files.end(), c.extraFiles.begin(), c.extraFiles.end());
  EXPECT_EQ(checkFiles(files), c.problems);
}

const std::string P = kPrelude;

INSTANTIATE_TEST_SUITE_P(
    Mistakes, ScriptCheck,
    testing::Values(
        CheckCase{"UnknownCommand", P + "mov %0,1\nfoo 1,2\nend\n", "0.txt:5: 不正な命令\"foo\"です。\n"},
        CheckCase{"GameCommandInTheDefineBlock", "*define\nselect \"a\",*start\ngame\n*start\nend\n",
                  "0.txt:2: 不正な命令\"select\"です。 (a command of the game block, in the define block)\n"},
        CheckCase{"DefineCommandInTheGame", P + "numalias hp,3\nend\n",
                  "0.txt:4: 不正な命令\"numalias\"です。 (a command of the define block, outside it)\n"},
        CheckCase{"StringWhereANumberBelongs", P + "mov %0, \"三\"\nend\n",
                  "0.txt:4: 数字がくるべきところに数字がありません。\n"},
        CheckCase{"MissingComma", P + "locate 1 2\nend\n", "0.txt:4: コンマが必要なところにコンマが有りません。\n"},
        CheckCase{"NumberWhereAVariableBelongs", P + "inc 5\nend\n", "0.txt:4: incの第一引数は数字変数です。\n"},
        CheckCase{"BadColour", P + "monocro #12zz56\nend\n",
                  "0.txt:4: カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。\n"},
        CheckCase{"WordNotAllowed", P + "systemcall pause\nend\n",
                  "0.txt:4: systemcall: \"pause\" is not one of the words allowed here (rmenu lookback windowerase "
                  "load save reset skip)\n"},
        CheckCase{"StandingPictureLetter", P + "cl x,1\nend\n", "0.txt:4: 立ち絵の位置xは使えません（l、c、r、a）。\n"},
        CheckCase{"JumpsToMissingLabels",
                  P + "goto *nowhere\ngosub *Nowhere2\nif %0 == 1 goto *gone\ntrap *lost\nend\n",
                  "0.txt:4: ラベル*nowhereは存在しません\n0.txt:5: ラベル*nowhere2は存在しません\n"
                  "0.txt:6: ラベル*goneは存在しません\n0.txt:7: ラベル*lostは存在しません\n"},
        CheckCase{"SelectionTargetsOnLaterLines",
                  P + "select \"a\", *start,\n       \"b\", *missing_b\nselgosub \"c\",*missing_c\nend\n",
                  "0.txt:5: ラベル*missing_bは存在しません\n0.txt:6: ラベル*missing_cは存在しません\n"},
        CheckCase{"LabelsInStringsAndVariables", P + "goto \"*START\"\ngoto $1\ngoto \"start\"\nend\n",
                  "0.txt:6: ラベル名を指定すべきところで文字列が代わりに指定されましたが、文字列の先頭が*ではありません。\n"},
        CheckCase{"DuplicateLabels", P + "*a\n*b\n*A\nend\n", "0.txt:6: ラベル*aの多重定義です。\n"},
        CheckCase{"MissingStartAndDefine", "*begin\nend\n",
                  "0.txt:1: ラベル*defineは存在しません\n0.txt:1: ラベル*startは存在しません\n"},
        CheckCase{"SkipPastTheScript", P + "skip 5\nend\n", "0.txt:4: SKIPがスクリプトの範囲を飛び出しました。\n"},
        CheckCase{"SkipBackPastTheScript", P + "skip -9\nend\n", "0.txt:4: SKIPがスクリプトの範囲を飛び出しました。\n"},
        CheckCase{"TextInTheDefineBlock", "*define\nこんにちは\ngame\n*start\nend\n",
                  "0.txt:2: *defineブロックには、表示文はおけません。\n"},
        CheckCase{"BadCondition", P + "if %0 ~ 1 goto *start\nend\n", "0.txt:4: if条件式が間違っています。\n"},
        CheckCase{"FileCheckInTheDefineBlock", "*define\nif fchk \"a.bmp\" goto *start\ngame\n*start\nend\n",
                  "0.txt:2: fchk条件式は、定義ブロックでは使えません。\n"},
        CheckCase{"UnknownAliasInAText", P + "値は%hpです\nend\n", "0.txt:4: 数字がくるべきところに数字がありません。\n"},
        CheckCase{"MissingFiles",
                  P + "bg \"night.bmp\",1\nld c,\":a;girl.bmp\",1\nwave \"se.wav\"\nmp3 \"song.mp3\"\navi \"op.avi\",1\n"
                      "play \"*2\"\nwave \"\"\nbg black,1\nend\n",
                  "0.txt:4: picture \"night.bmp\" is neither in the game folder nor in a registered archive\n"
                  "0.txt:5: picture \"girl.bmp\" is neither in the game folder nor in a registered archive\n"
                  "0.txt:6: file \"se.wav\" is neither in the game folder nor in a registered archive\n"
                  "0.txt:7: file \"song.mp3\" is neither in the game folder nor in a registered archive\n"
                  "0.txt:8: file \"op.avi\" is neither in the game folder nor in a registered archive\n"},
        CheckCase{"FilesFoundAsTheEngineFindsThem",
                  P + "bg \"night.bmp\",1\nlsp 1,\":l/2,100,0;Star.bmp\",0,0\nmp3 \"夜.mp3\"\nend\n", "",
                  {binaryFile("NIGHT.BMP", "x"), binaryFile("star.bmp", "x"), binaryFile("夜.mp3", "x")}},
        CheckCase{"MissingPlugins", "*define\nspi \"nowhere.spi|png\"\narc \"data.sar|nowhere.spi\"\ngame\n*start\nend\n",
                  "0.txt:2: plug-in \"nowhere.spi\" is neither in the game folder nor among the engine's plug-ins\n"
                  "0.txt:3: archive \"data.sar\" is not in the game folder\n"},
        CheckCase{"PluginsFound", "*define\nspi \"mine.spi|png\"\nsoundpressplgin \"qrsoundpress.dll|nwa\"\ngame\n*start\nend\n",
                  "", {binaryFile("mine.so", "x")}},
        CheckCase{"BadImageTag", P + "bg \":a/x;night.bmp\",1\nend\n", "0.txt:4: タグの指定がおかしいです。\n",
                  {binaryFile("night.bmp", "x")}},
        CheckCase{"AliasesFromTheDefineBlock",
                  "*define\nnumalias hp,100\nstralias song,\"bgm.mid\"\ngame\n*start\nmov %hp,hp\nplay song\n"
                  "mov %0,mp\nend\n",
                  "0.txt:7: file \"bgm.mid\" is neither in the game folder nor in a registered archive\n"
                  "0.txt:8: 数字がくるべきところに数字がありません。\n"},
        CheckCase{"SeveralMistakesOnOneLine", P + "mov %0,1:goto *x:foo\nend\n",
                  "0.txt:4: ラベル*xは存在しません\n0.txt:4: 不正な命令\"foo\"です。\n"},
        CheckCase{"EitherKindOfVariable", P + "mov 5,1\nadd %0,\"a\"\nend\n",
                  "0.txt:4: movの第一引数は数字／文字変数です。\n0.txt:5: 数字がくるべきところに数字がありません。\n"},
        CheckCase{"CommandsAfterALabelOnItsLine", P + "*here goto *there\nend\n", "0.txt:4: ラベル*thereは存在しません\n"}),
    caseName<CheckCase>);

// A game with no mistakes, covering define-block aliases, a selection spread over two lines,
// colon-joined commands, text with %0 and @, and a skip of 1 that lands on end inside the script.
TEST(ScriptCheckGames, CleanGameHasNoProblems) {
  CheckReport report;
  std::string problems = checkFiles(
      {sjisFile("0.txt", "*define\nnumalias hp,3\neffect 2,10,500\ngame\n*start\nbg \"bg.bmp\",2\n"
                         "select \"一\",*one,\n\"二\",*two\n*one\nmov %hp,hp:if %hp > 2 goto *two\n*two\n"
                         "setwindow 8,8,20,4,24,24,0,2,20,1,1,#000000,0,0,639,479\nこんにちは%0@\nskip 1\nend\n"),
       binaryFile("bg.bmp", "x")},
      &report);
  EXPECT_EQ(problems, "");
  // The four labels are *define, *start, *one and *two.
  EXPECT_EQ(report.labelCount, 4);
  EXPECT_TRUE(report.scriptFound);
}

// Problems of several files come in file order, lines counted in each file;
// the single-file forms name their file.
TEST(ScriptCheckGames, NamesTheFileOfEachForm) {
  // The files are written in the order 1.txt, 0.txt, 10.txt, but problems come back as 0, 1, 10,
  // each counting lines from its own start. The *a in 10.txt satisfies "goto *a" in 0.txt, so
  // labels are gathered across all files.
  EXPECT_EQ(checkFiles({sjisFile("1.txt", "goto *nowhere\nend\n"), sjisFile("0.txt", P + "foo\ngoto *a\n"),
                        sjisFile("10.txt", "*a\nbaz\n")}),
            "0.txt:4: 不正な命令\"foo\"です。\n1.txt:1: ラベル*nowhereは存在しません\n10.txt:2: 不正な命令\"baz\"です。\n");
  for (bool keyed : {true, false}) {
    std::string script = toSjis(P + "mov %0,1\nfoo\nend\n");
    std::string name = keyed ? "qrun_sec.dat" : "qrunipt.dat";
    EXPECT_EQ(checkFiles({binaryFile(name, scrambleScript(script, keyed))}), name + ":5: 不正な命令\"foo\"です。\n");
  }
}

// Every row of the command table spells its arguments in shapes the checker
// reads: a typing slip in a row would make it report a fault of its own.
TEST(ScriptCheckGames, EveryCommandRowHasReadableShapes) {
  // Every row of every command table is checked. On failure, the row's name and its argument text
  // are printed.
  for (int t = 0; t < commandTableCount; t++)
    for (int i = 0; i < commandTables[t]->count; i++) {
      const CommandEntry& row = commandTables[t]->entries[i];
      EXPECT_TRUE(argumentShapesReadable(row.arguments)) << row.name << ": " << row.arguments;
    }
}

// The program: exit status, the report on standard output and the JSON file.
TEST(ScriptCheckProgram, ReportsAndExitStatus) {
  TempFolder game;
  game.writeSjis("0.txt", P + "goto *nowhere\nend\n");
  // runProgram passes the argument string through a shell inside the game folder, so ">out.txt"
  // captures the program's standard output there.
  ProgramResult bad = runProgram(QR_CHECK_BIN, ". --json report.json >out.txt", game.path());
  // Exit status 1 means the game has problems. The summary line adds label, command and text-line
  // counts after the problem lines.
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(game.read("out.txt"), "0.txt:4: ラベル*nowhereは存在しません\n.: 1 problem (2 labels, 3 commands, 0 text lines)\n");
  // The JSON report adds a "kind" for each problem ("label" here) and records the script form as
  // "numbered" for numbered .txt files.
  EXPECT_EQ(game.read("report.json"),
            "{\n  \"game\": \".\",\n  \"script\": \"numbered\",\n  \"labels\": 2,\n  \"commands\": 3,\n"
            "  \"textLines\": 0,\n  \"problems\": [\n    {\"file\": \"0.txt\", \"line\": 4, \"kind\": \"label\", "
            "\"message\": \"ラベル*nowhereは存在しません\"}\n  ]\n}\n");

  // The same folder is reused: 0.txt is overwritten, and the report.json and out.txt from the
  // first run stay in the folder.
  game.writeSjis("0.txt", P + "end\n");
  ProgramResult good = runProgram(QR_CHECK_BIN, ". >out.txt", game.path());
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(game.read("out.txt"), ".: no problems (2 labels, 2 commands, 0 text lines)\n");
  // envdata is checked as a sample of something the check must not create in the game folder.
  EXPECT_FALSE(game.exists("envdata"));  // nothing is written into the game

  TempFolder empty;
  // Status 2 is expected for a folder holding no script, whether "." is given or no argument at
  // all.
  EXPECT_EQ(runProgram(QR_CHECK_BIN, ". >out.txt", empty.path()).status, 2);
  EXPECT_EQ(runProgram(QR_CHECK_BIN, "", empty.path()).status, 2);
}

TEST(ScriptCheckProgram, TheDemoHasNoProblems) {
  TempFolder scratch;
  // The demo path goes through a shell command line, so it is quoted. The captured output is
  // printed if the status is not 0.
  ProgramResult r = runProgram(QR_CHECK_BIN, shellQuote(QR_DEMO_DIR) + " >out.txt", scratch.path());
  EXPECT_EQ(r.status, 0) << scratch.read("out.txt");
}

}  // namespace

namespace {

// The author's test game: the checker finds every static mistake the game's
// README lists, at its file and line, and reports nothing else.
TEST(ScriptCheckGames, FindsEveryStaticMistakeOfTheAuthorsGame) {
  std::string expected;
  std::ifstream listed(QR_TEST_DATA "/author_game_check.txt");
  ASSERT_TRUE(listed.good());
  // Blank lines and lines starting with '#' in the list file are skipped. Every other line is one
  // expected "file:line".
  for (std::string line; std::getline(listed, line);)
    if (!line.empty() && line[0] != '#') expected += line + "\n";
  char here[PATH_MAX];
  ASSERT_TRUE(getcwd(here, sizeof here));
  // ASSERT stops the test here if the folder is absent, before the working directory has changed.
  ASSERT_EQ(chdir(QR_TEST_DATA "/author_game"), 0);
  CheckReport report = checkGameInCurrentFolder();
  ASSERT_EQ(chdir(here), 0);
  std::string found;
  // Only file and line are compared, not the messages, matching the list's format.
  for (const CheckProblem& p : report.problems) found += p.file + ":" + std::to_string(p.line) + "\n";
  EXPECT_EQ(found, expected);
  EXPECT_EQ(report.labelCount, 100);
}

}  // namespace
