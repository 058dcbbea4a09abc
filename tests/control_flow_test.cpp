// Jumps, subroutines and conditions.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "script/script.h"

namespace {

const std::string P = kPrelude;

// Every case runs through expectRun, which compares the case's expected variables and any expected
// text.
class ControlRuns : public testing::TestWithParam<RunCase> {};
TEST_P(ControlRuns, Run) { expectRun(GetParam()); }

std::vector<RunCase> controlCases() {
  // skip N moves N lines from the skip's line, so skip 1 is the next line and skip 0 goes on after
  // the colon. In SkipForward, skip 2 passes inc %0 and runs inc %1, and skip 1 then runs inc %2.
  // A skip after a colon also drops the rest of its line. In AThousandNestedGosubs, the gosub runs
  // while %0 <= 1000, so 1000 calls nest. GosubOverflow allows one more and overflows. AndChains
  // shows that a single & works like &&.
  return {
      RunCase{"Goto", P + "goto *over\nmov %0,1\n*over\nmov %1,1\nend\n", "%1=1\n"},
      RunCase{"SkipForward", P + "skip 2\ninc %0\ninc %1\nskip 1\ninc %2\nend\n", "%1=1\n%2=1\n"},
      RunCase{"SkipZeroContinuesOnTheLine", P + "skip 0 : inc %0\nskip 0\ninc %1\nend\n", "%0=1\n%1=1\n"},
      RunCase{"SkipFromTheMiddleOfALine", P + "skip 1 : inc %0\ninc %1\nend\n", "%1=1\n"},
      RunCase{"SkipMinusOneLoops", P + "inc %0\nif %0 < 5 skip -1\nend\n", "%0=5\n"},
      RunCase{"SkipMinusTwo", P + "inc %0\ninc %1\nif %0 < 3 skip -2\nend\n", "%0=3\n%1=3\n"},
      RunCase{"SkipBackFromTheMiddleOfALine", P + "inc %0\nif %0 < 3 skip -1 : inc %5\nend\n", "%0=3\n"},
      RunCase{"SkipBackToTheFirstLine",
              "inc %0\ngoto *main\n*define\ngame\n*start\nskip -5\n*main\nif %0 < 3 goto *start\nend\n", "%0=3\n"},
      RunCase{"SkipBackToAnEmptyFirstLine",
              "\ninc %0\ngoto *main\n*define\ngame\n*start\nskip -6\n*main\nif %0 < 3 goto *start\nend\n", "%0=3\n"},
      RunCase{"SkipMinusOneOnTheSecondLine", "inc %0\n*start if %0 < 3 skip -1\nend\n*define\ngame\n", "%0=1\n"},
      RunCase{"SkipCountsEmptyAndCommentLines", P + "skip 3\n\n;c\ninc %0\nend\n", "%0=1\n"},
      RunCase{"SkipByAVariable", P + "mov %9,2\nskip %9\ninc %0\ninc %1\nend\n", "%1=1\n%9=2\n"},
      RunCase{"GosubAndReturn", P + "gosub *sub : mov %1,1\nmov %2,%0\nend\n*sub\nmov %0,5\nreturn\n",
              "%0=5\n%1=1\n%2=5\n"},
      RunCase{"ReturnSkipsTheRestOfItsLine", P + "gosub *sub\nend\n*sub\nreturn : mov %0,1\n", ""},
      RunCase{"NestedGosubs",
              P + "gosub *a\nmov %3,%0\nend\n*a\ninc %0\ngosub *b : inc %0\nreturn\n*b\nmov %1,%0\ngosub *c\nreturn\n"
                  "*c\ninc %2\nreturn\n",
              "%0=2\n%1=1\n%2=1\n%3=2\n"},
      RunCase{"GosubByAString", P + "mov $0,\"*SUB\"\ngosub $0\nend\n*sub\ninc %0\nreturn\n", "%0=1\n$0=*SUB\n"},
      RunCase{"AThousandNestedGosubs", P + "*sub\ninc %0\nif %0 <= 1000 gosub *sub\nend\n", "%0=1001\n"},
      RunCase{"Comparisons",
              P + "mov %0,5\n"
                  "if %0 == 5 mov %10,1\nif %0 = 5 mov %11,1\nif %0 != 4 mov %12,1\nif %0 <> 4 mov %13,1\n"
                  "if %0 >= 5 mov %14,1\nif %0 > 4 mov %15,1\nif %0 <= 5 mov %16,1\nif %0 < 6 mov %17,1\n"
                  "if %0 == 4 mov %20,1\nif %0 = 4 mov %21,1\nif %0 != 5 mov %22,1\nif %0 <> 5 mov %23,1\n"
                  "if %0 >= 6 mov %24,1\nif %0 > 5 mov %25,1\nif %0 <= 4 mov %26,1\nif %0 < 5 mov %27,1\n"
                  "notif %0 == 5 mov %30,1\nnotif %0 == 4 mov %31,1\nif -1 < 0 mov %32,1\n"
                  "if 2147483647 > -2147483648 mov %33,1\nif %0==5 mov %34,1\nif 5 == %0 mov %35,1\n"
                  "if\t%0\t>=\t5\tmov %36,1\nend\n",
              "%0=5\n%10=1\n%11=1\n%12=1\n%13=1\n%14=1\n%15=1\n%16=1\n%17=1\n%31=1\n%32=1\n%33=1\n%34=1\n%35=1\n%36=1\n"},
      RunCase{"AndChains",
              P + "mov %0,5\n"
                  "if %0 == 5 && %1 == 0 mov %40,1\n"
                  "if %0 == 5 && %1 == 1 mov %41,1\n"
                  "if %0 == 4 && %9999 == 0 mov %42,1\n"
                  "notif %0 == 4 && %1 == 1 mov %43,1\n"
                  "notif %0 == 5 && %9999 == 1 mov %44,1\n"
                  "notif %0 == 4 && %1 == 0 mov %45,1\n"
                  "if %0 == 5 & %1 == 0 mov %46,1\n"
                  "if %0 == 5 && %1 == 0 && %2 == 0 mov %47,1\n"
                  "if %0 == 5&&%1 == 0&&%2 == 1 mov %48,1\n"
                  "end\n",
              "%0=5\n%40=1\n%43=1\n%46=1\n%47=1\n"},
      RunCase{"TheRestOfTheLine",
              P + "mov %0,5\nif %0 == 5 mov %1,1 : mov %2,1\nif %0 == 4 mov %3,1 : mov %4,1\nmov %5,1\n"
                  "if %0 == 5 見える%0\nif %0 == 4 見えない\nif %0 == 5 goto *there\nmov %6,1\n*there\nend\n",
              "%0=5\n%1=1\n%2=1\n%5=1\n", "見える５\n"},
      RunCase{"FileChecks",
              P + "if fchk \"pic.bmp\" mov %0,1\nnotif fchk \"pic.bmp\" mov %1,1\nmov $0,\"x.bmp\"\n"
                  "if fchk $0 mov %2,1\nif %1 == 1 && fchk \"pic.bmp\" mov %3,1\nend\n",
              "%1=1\n$0=x.bmp\n"},
      RunCase{"AnAliasWithACapitalF", "*define\nnumalias flag,1\ngame\n*start\nif Flag == 1 mov %0,1\nend\n", "%0=1\n"},
      RunCase{"ConditionsInTheDefineBlock", "*define\nmov %200,1\nif %200 == 1 mov %201,1\ngame\n*start\nend\n",
              "%200=1\n%201=1\n"},
      RunCase{"AFalseConditionOnTheLastLine", P + "goto *main\n*done\nend\n*main\nif 1 == 0 mov %0,1\ngoto *done\n", ""},
  };
}

// caseName<RunCase> serves as gtest's name generator, so each test is named after its case.
INSTANTIATE_TEST_SUITE_P(Control, ControlRuns, testing::ValuesIn(controlCases()), caseName<RunCase>);

class ControlErrors : public testing::TestWithParam<ErrorCase> {};
// ‸ in each script marks where expectMarkedError expects the error to be reported.
TEST_P(ControlErrors, Reported) { expectMarkedError(GetParam()); }

// SkipFarBack uses the lowest 32-bit value. A lowercase f starting a condition is an if-condition
// error, even for the defined alias flag. A capital F is read as a number or alias instead, as
// AnAliasWithACapitalF and AnUpperCaseFIsANumber show.
INSTANTIATE_TEST_SUITE_P(
    Control, ControlErrors,
    testing::Values(
        ErrorCase{"SkipBeforeTheFirstLine", P + "skip -4‸\n", "構文エラー", "SKIPがスクリプトの範囲を飛び出しました。"},
        ErrorCase{"SkipBeforeAnEmptyFirstLine", "\n" + P + "skip -5‸\n", "構文エラー",
                  "SKIPがスクリプトの範囲を飛び出しました。"},
        ErrorCase{"SkipFarBack", P + "skip -2147483648‸\n", "構文エラー", "SKIPがスクリプトの範囲を飛び出しました。"},
        ErrorCase{"ReturnWithoutGosub", P + "return‸\n", "スタックエラー", "returnとgosub文が正しく対応していません。"},
        ErrorCase{"ReturnOnceTooOften", P + "gosub *sub\nreturn ‸\n*sub\nreturn\n", "スタックエラー",
                  "returnとgosub文が正しく対応していません。"},
        ErrorCase{"GosubOverflow", P + "*sub\ninc %0\nif %0 <= 1001 gosub ‸*sub\n", "スタックエラー",
                  "gosub文のせいでスタックが溢れました。"},
        ErrorCase{"UnknownOperator", P + "if %0 ‸# 1 end\n", "エラー", "if条件式が間違っています。"},
        ErrorCase{"BangWithoutEquals", P + "if %0 ‸! 1 end\n", "エラー", "if条件式が間違っています。"},
        ErrorCase{"NoOperator", P + "if %0 ‸\n", "エラー", "if条件式が間違っています。"},
        ErrorCase{"NoOperatorBeforeACommand", P + "notif 1 ‸mov %0,1\n", "エラー", "if条件式が間違っています。"},
        ErrorCase{"AWordStartingWithF", P + "if found ‸== 1 end\n", "エラー", "if条件式が間違っています。"},
        ErrorCase{"AnAliasStartingWithF", "*define\nnumalias flag,1\ngame\n*start\nif flag ‸== 1 end\n", "エラー",
                  "if条件式が間違っています。"},
        ErrorCase{"FileCheckInTheDefineBlock", "*define\nif fchk ‸\"a.bmp\" game\n", "エラー",
                  "fchk条件式は、定義ブロックでは使えません。"},
        ErrorCase{"SecondConditionBroken", P + "if 1 == 1 && 2 =‸> 2 end\n", "構文エラー",
                  "数字がくるべきところに数字がありません。"},
        ErrorCase{"AnUpperCaseFIsANumber", P + "if Fchk ‸\"a.bmp\" end\n", "構文エラー",
                  "数字がくるべきところに数字がありません。"}),
    caseName<ErrorCase>);

TEST(ControlFlow, SkipPastTheLastLine) {
  GameResult r = runScript(P + "skip 3\n");
  EXPECT_EQ(r.messages, errorBox("構文エラー", "SKIPがスクリプトの範囲を飛び出しました。", "0.txt line:6",
                                 "\n|skip 3\n|\n>"));
}

// 0.txt ends in skip 2 with no newline, so the count goes on into 1.txt. skip 2 passes inc %9 and
// runs mov %0,1, so %9 stays 0.
TEST(ControlFlow, SkipAcrossFiles) {
  GameResult r = runGame({sjisFile("0.txt", P + "skip 2"), sjisFile("1.txt", "inc %9\nmov %0,1\nend")});
  EXPECT_EQ(r.messages, "");
  EXPECT_EQ(dumpVariables(), "%0=1\n");
}

// The run stops inside *sub with one entry on the call stack. That entry is the byte offset of the
// colon after the spaces, so return resumes at the rest of the gosub's line.
TEST(ControlFlow, GosubReturnsToTheStackedPosition) {
  GameResult r = runScript(P + "gosub *sub   : inc %1\nend\n*sub\nmov %0,callDepth\nreturn\n");
  // No alias callDepth: the subroutine itself fails, with one entry on the stack.
  EXPECT_EQ(theEngine->callDepth, 1);
  // The expected offset is counted in the Shift-JIS bytes from toSjis, the form whose offsets the
  // call stack holds.
  std::string script = toSjis(P + "gosub *sub   : inc %1\n");
  EXPECT_EQ(theEngine->callStack[0], (int32_t)script.find(':'));
  EXPECT_NE(r.messages.find("数字がくるべきところに数字がありません。"), std::string::npos);
}

// Two log entries are written directly and fileLogCount is set to match. Lookups ignore letter
// case, including a backslashed path, and an empty name is never found.
TEST(ControlFlow, FileLogLookupIgnoresCase) {
  prepareEngineText("");
  theEngine->fileLog[0] = "PIC.BMP";
  theEngine->fileLog[1] = "CG\\EV01.BMP";
  theEngine->fileLogCount = 2;
  EXPECT_TRUE(fileLogContains("pic.bmp"));
  EXPECT_TRUE(fileLogContains("Pic.Bmp"));
  EXPECT_TRUE(fileLogContains("cg\\ev01.bmp"));
  EXPECT_FALSE(fileLogContains("pic.png"));
  EXPECT_FALSE(fileLogContains(""));
}

}  // namespace
