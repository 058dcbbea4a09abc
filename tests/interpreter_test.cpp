// The interpreter loop, text lines and command dispatch.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "script/script.h"

namespace {

// Scripts built on P put their statements after it, in the game block, so the lines and context in
// error boxes include the prelude's own lines.
const std::string P = kPrelude;
// A text window of one-pixel-wide cells, so that very long lines fit a page.
const std::string kWideWindow = "setwindow 0,0,620,50,1,8,0,0,0,0,0,#999999,0,0,639,479\n";
// Concatenates n copies of s; an n of zero or less gives an empty string.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

// Each RunCase holds a name, the script, the expected dump of set variables as name=value lines,
// and, when given, the text lines the game should show; expectRun checks all of them.
class InterpreterRuns : public testing::TestWithParam<RunCase> {};
TEST_P(InterpreterRuns, Run) { expectRun(GetParam()); }

// A %% reads the variable numbered by another, so with %5=42 and %42=7, %%n shows ７. A blank
// before a variable stays but blanks after it are dropped. A % stays literal when the byte two
// before it is '!', so !w%0 keeps it but 1!%0 shows ５. A text line keeps its colons, so テキスト:end
// does not end the game.
std::vector<RunCase> interpreterCases() {
  // long300 is loaded in two pieces, 200 then 100 bytes, by mov and add. <$0|$0|%0> then expands
  // to two copies plus the number, over 600 bytes; the 1000-byte case doubles 250 twice the same
  // way.
  std::string long300(300, 'x');
  return {
      RunCase{"ColonSeparatesStatements", P + "mov %0,1:mov %1,2 : mov %2,3\nend\n", "%0=1\n%1=2\n%2=3\n"},
      RunCase{"BlanksColonsAndEmptyLines", P + "\n  \t\n:: :\n\t mov %0,1 ::\n\nend\n", "%0=1\n"},
      RunCase{"CommentLines", P + "; mov %0,1\n;\nmov %1,1 ; mov %2,1\nmov %3,1;mov %4,1\nend\n", "%1=1\n%3=1\n"},
      RunCase{"ATextLineKeepsColonsAndCommands", P + "テキスト:end\nmov %0,1\nend\n", "%0=1\n", "テキスト:end\n"},
      RunCase{"TextLinesStartWithAnyOtherByte", P + "123\n#12345678\n「かぎ」\n(x)\nend\n", "",
              "123\n#12345678\n「かぎ」\n(x)\n"},
      RunCase{"NumbersInFullWidthDigits",
              P + "mov %0,-25\n%0 点\nmov %0,0\n%0点\nmov %0,1200\n%0点\nmov %0,-2147483648\n%0\nmov %0,2147483647\n[%0]\n"
                  "mov %0,7\nend\n",
              "%0=7\n", "－２５点\n０点\n１２００点\n－２１４７４８３６４８\n[２１４７４８３６４７]\n"},
      RunCase{"BangTwoBytesBeforeKeepsThePercent", P + "mov %0,5\n!w%0\n待つ!s%0です\n1!%0\n!!%0\nend\n", "%0=5\n",
              "!w%0\n待つ!s%0です\n1!５\n!!%0\n"},
      RunCase{"StringVariablesInText", P + "mov $0,\"太郎\"\n$0 さん\n「$0」\n$1空\nend\n", "$0=太郎\n",
              "太郎さん\n「太郎」\n空\n"},
      RunCase{"VariablesOfVariablesAndAliasesInText",
              "*define\nnumalias n,5\ngame\n*start\nmov %5,42\nmov %42,7\nmov $5,\"五\"\nmov $42,\"四二\"\n値は%n です\n%%n\n$%n $n\nend\n",
              "%5=42\n%42=7\n$5=五\n$42=四二\n", "値は４２です\n７\n四二五\n"},
      RunCase{"ABlankBeforeAVariableStays", P + "mov %0,1\n値 %0 b\nend\n", "%0=1\n", "値 １b\n"},
      RunCase{"TextLineLongerThan528Bytes",
              P + kWideWindow + "mov $0,\"" + long300.substr(0, 200) + "\"\nadd $0,\"" + long300.substr(200) + "\"\nmov %0,-1234567890\n<$0|$0|%0>\nend\n",
              "%0=-1234567890\n$0=" + long300 + "\n",
              "<" + long300 + "|" + long300 + "|－１２３４５６７８９０>\n"},
      RunCase{"AStringVariableLongerThan256BytesInText",
              P + kWideWindow + "mov $0,\"" + std::string(250, 'y') + "\"\nadd $0,$0\nadd $0,$0\n[$0]\nend\n",
              "$0=" + std::string(1000, 'y') + "\n", "[" + std::string(1000, 'y') + "]\n"},
      RunCase{"ALongLiteralTextLine", P + kWideWindow + repeat("字", 1000) + "\nend\n", "", repeat("字", 1000) + "\n"},
      RunCase{"CommandWordsAnyCase", P + "MOV %0,1\nInc %0\nEND\n", "%0=2\n"},
      RunCase{"EndInTheDefineBlock", "*define\nmov %0,1\nend\ngame\n*start\nmov %0,2\nend\n", "%0=1\n"},
      RunCase{"GameEndsTheDefineRun", "*define\nmov %200,1\ngame\nzap\n*start\nmov %201,%200\nend\n", "%200=1\n%201=1\n"},
      RunCase{"ResetClearsLocalsAndKeepsGlobals",
              P + "inc %200\ninc %0\nadd $0,\"a\"\nadd $200,\"b\"\nmov %199,%200\nif %200 < 3 reset\nend\n",
              "%0=1\n%199=3\n%200=3\n$0=a\n$200=bbb\n"},
      // A new pass reads the global variables from "gloval.sav" again: these
      // games keep them there with globalon.
      RunCase{"DefineresetRunsTheStartUpAgain",
              "*define\nglobalon\nnumalias n,7\nstralias s,\"x\"\nintlimit 201,0,1\ngame\n*start\nmov %0,n\ninc %300\n"
              "mov %1,%300\nif %300 < 3 definereset\nmov %201,5\nend\n",
              "%0=7\n%1=3\n%201=1\n%300=3\n"},
      RunCase{"DefineresetInTheDefineBlock",
              "*define\nglobalon\ninc %300\nif %300 < 2 definereset\nmov %301,%300\ngame\n*start\nend\n",
              "%300=2\n%301=2\n"},
      RunCase{"DefineresetStopsTheCurrentLineAtTheNextPass",
              "*define\nglobalon\ngame\n*start\ninc %300\nif %300 == 1 definereset : mov %301,9\nend\n", "%300=2\n"},
  };
}

INSTANTIATE_TEST_SUITE_P(Interpreter, InterpreterRuns, testing::ValuesIn(interpreterCases()), caseName<RunCase>);

// Each ErrorCase holds a name, a script with ‸ where the error should be reported, the error box
// title and the message.
class InterpreterErrors : public testing::TestWithParam<ErrorCase> {};
TEST_P(InterpreterErrors, Reported) { expectMarkedError(GetParam()); }

// A command allowed in only one block is rejected in the other as unknown, and its name is quoted
// in lower case even when written GAME. Any text in the define block, even a leading digit or text
// after a command, is a define-block error.
INSTANTIATE_TEST_SUITE_P(
    Interpreter, InterpreterErrors,
    testing::Values(
        ErrorCase{"UnknownCommand", P + "mov %0,1\nzap ‸1,2\n", "構文エラー", "不正な命令\"zap\"です。"},
        ErrorCase{"UnknownCommandInTheDefineBlock", "*define\nzap‸\ngame\n", "構文エラー", "不正な命令\"zap\"です。"},
        ErrorCase{"SelectInTheDefineBlock", "*define\nselect ‸\"a\",*a\ngame\n", "構文エラー", "不正な命令\"select\"です。"},
        ErrorCase{"ResetInTheDefineBlock", "*define\nreset‸\ngame\n", "構文エラー", "不正な命令\"reset\"です。"},
        ErrorCase{"GameInTheGameBlock", P + "GAME‸\n", "構文エラー", "不正な命令\"game\"です。"},
        ErrorCase{"NumaliasInTheGameBlock", P + "numalias ‸hp,1\n", "構文エラー", "不正な命令\"numalias\"です。"},
        ErrorCase{"TextInTheDefineBlock", "*define\nmov %0,1\n‸こんにちは\ngame\n", "定義ブロックエラー",
                  "*defineブロックには、表示文はおけません。"},
        ErrorCase{"TextAfterACommandInTheDefineBlock", "*define\nmov %0,1 ‸あ\ngame\n", "定義ブロックエラー",
                  "*defineブロックには、表示文はおけません。"},
        ErrorCase{"DigitInTheDefineBlock", "*define\n‸5\ngame\n", "定義ブロックエラー",
                  "*defineブロックには、表示文はおけません。"},
        ErrorCase{"NumberInATextLineThatIsNoNumber", P + "値は%‸\n", "構文エラー",
                  "数字がくるべきところに数字がありません。"},
        ErrorCase{"StringInATextLineThatIsNoString", P + "名前は$nothing ‸です\n", "構文エラー",
                  "数字がくるべきところに数字がありません。"}),
    caseName<ErrorCase>);

// Without a final end the interpreter runs past the last line: the statement before still takes
// effect, then a script error is shown with the closing lines of 0.txt and a > where the script
// ran out.
TEST(Interpreter, RunningOffTheEndOfTheScript) {
  GameResult r = runScript(P + "mov %0,1");
  EXPECT_EQ(theEngine->numVars[0], 1);
  EXPECT_EQ(r.messages,
            errorBox("スクリプトエラー", "ファイルの終端に達しました。", "0.txt line:5", "\n|*start\n|mov %0,1\n>"));
  EXPECT_EQ(r.status, EXIT_SCRIPT_ERROR);
}

TEST(Interpreter, RunningOffTheEndInTheDefineBlock) {
  GameResult r = runScript("*define\nmov %0,1\n");
  EXPECT_EQ(r.messages,
            errorBox("スクリプトエラー", "ファイルの終端に達しました。", "0.txt line:4", "\n|mov %0,1\n|\n>"));
}

// goto *start loops with no end; the 50 ms limit stops it with kExitLimitReached and no message,
// and over 100 passes show the loop ran at full speed until then.
TEST(Interpreter, AScriptThatNeverEndsReachesTheLimit) {
  GameOptions options;
  options.limitMs = 50;
  GameResult r = runScript(P + "inc %0\ngoto *start\n", options);
  EXPECT_EQ(r.status, kExitLimitReached);
  EXPECT_EQ(r.messages, "");
  EXPECT_GT(theEngine->numVars[0], 100);
}

TEST(Interpreter, AResetLoopReachesTheLimitAtTheGameLoopsPace) {
  // Each reset goes through the game loop, which pauses 5 ms: a script that
  // does nothing but reset lets time pass like any other.
  GameOptions options;
  options.limitMs = 215;
  GameResult r = runScript(P + "inc %200\nreset\n", options);
  EXPECT_EQ(r.status, kExitLimitReached);
  EXPECT_EQ(r.messages, "");
  // About 40 resets are expected; the lower bound leaves room for pauses that run long.
  EXPECT_GE(theEngine->numVars[200], 35);
  EXPECT_LE(theEngine->numVars[200], 41);  // 200 ms after start-up, at 5 ms a reset
}

TEST(Interpreter, ADefineresetLoopInTheDefineBlockReachesTheLimitAtTheRestartsPace) {
  // A define block that restarts the engine at once pauses 10 ms a restart:
  // a game that restarts forever lets time pass instead of spinning. The
  // count of passes is kept in "gloval.sav" from one pass to the next.
  GameOptions options;
  // About 200 ms of restarts at 10 ms each gives 20 passes, hence the bounds of 18 to 22 below.
  options.limitMs = 215;
  GameResult r = runScript("*define\nglobalon\ninc %300\ndefinereset\ngame\n*start\nend\n", options);
  EXPECT_EQ(r.status, kExitLimitReached);
  EXPECT_EQ(r.messages, "");
  EXPECT_GE(theEngine->numVars[300], 18);
  EXPECT_LE(theEngine->numVars[300], 22);
}

// The first pass sets %200 to 1, gosubs into *sub and resets with one address stacked. The second
// pass returns at once; the stack error shows reset left nothing behind.
TEST(Interpreter, ResetEmptiesTheGosubStack) {
  ErrorOutcome o = runMarked(P + "inc %200\nif %200 == 2 return‸\ngosub *sub\n*sub\nreset\n", "スタックエラー",
                             "returnとgosub文が正しく対応していません。");
  EXPECT_EQ(o.actual, o.expected);
  EXPECT_EQ(theEngine->callDepth, 0);
}

// After a normal end the engine holds its start-up state: no calls stacked, no trap label, no
// pending reset, the define block marked done and the default faces.
TEST(Interpreter, TheGameStartsWithTheScreenAndTextReset) {
  GameResult r = runScript(P + "テキスト\nend\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(theEngine->callDepth, 0);
  EXPECT_EQ(theEngine->trapLabel, "");
  EXPECT_EQ(theEngine->resetPending, 0);
  EXPECT_EQ(theEngine->defineBlockDone, 1);
  EXPECT_EQ(toUtf8(theEngine->fontFace), "ＭＳ ゴシック");
  EXPECT_EQ(toUtf8(theEngine->menuFontFace), "ＭＳ ゴシック");
}

}  // namespace
