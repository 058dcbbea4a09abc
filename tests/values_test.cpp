// The value readers: tokens, numbers, strings, labels, colours, commas.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "script/script.h"

namespace {

// Every script here starts with the shared prelude.
const std::string P = kPrelude;
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

class ValueRuns : public testing::TestWithParam<RunCase> {};
// Each RunCase runs its script and compares the dump of nonzero variables; some cases also give
// the text the script shows.
TEST_P(ValueRuns, Run) { expectRun(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Readers, ValueRuns,
    testing::Values(
        RunCase{"BlanksBeforeACommand", P + "  \t mov %0,1\nend\n", "%0=1\n"},
        RunCase{"CommandWordsAreLowerCased", P + "MoV %0,2\nMOV %1,3\nend\n", "%0=2\n%1=3\n"},
        RunCase{"UnderscoreAndDigitsInTokens", "*define\nnumalias _x1,5\ngame\n*start\nmov %0,_X1\nend\n", "%0=5\n"},
        RunCase{"VariableOfAVariable", P + "mov %3,7\nmov %7,42\nmov %0,%%3\nend\n", "%0=42\n%3=7\n%7=42\n"},
        RunCase{"AliasAsVariableNumber", "*define\nnumalias hp,12\ngame\n*start\nmov %hp,5\nmov %0,%hp\nend\n",
                "%0=5\n%12=5\n"},
        RunCase{"EighteenDigitsWrap", P + "mov %0,123456789012345678\nend\n", "%0=-1506741426\n"},
        RunCase{"LiteralsWrapModulo2To32",
                P + "mov %0,4294967295\nmov %1,2147483648\nmov %2,-2147483648\nmov %3,4294967296\nmov %4,000000000000000007\n"
                    "end\n",
                "%0=-1\n%1=-2147483648\n%2=-2147483648\n%4=7\n"},
        RunCase{"Signs", P + "mov %0,+5\nmov %1,-5\nmov %2,- 5\nend\n", "%0=5\n%1=-5\n", "5\n"},
        RunCase{"ASignWithoutDigitsIsZero", P + "mov %0,9\nmov3 %0,-,5,+\nend\n", "%1=5\n"},
        RunCase{"ASignAppliesToLiteralsOnly", P + "mov %1,5\nmov %0,9\nmov %0,-%1\nend\n", "%1=5\n", "５\n"},
        RunCase{"EmptyStringLiteral", P + "mov $0,\"x\"\nmov $0,\"\"\nlen %0,$0\nend\n", ""},
        RunCase{"LiteralOf254Bytes", P + "mov $0,\"" + std::string(254, 'x') + "\"\nlen %0,$0\nend\n",
                "%0=254\n$0=" + std::string(254, 'x') + "\n"},
        RunCase{"FullWidthLiteralOf254Bytes", P + "mov $0,\"" + repeat("字", 127) + "\"\nlen %0,$0\nend\n",
                "%0=254\n$0=" + repeat("字", 127) + "\n"},
        RunCase{"StringVariableAndAlias",
                "*define\nstralias name,\"名前\"\ngame\n*start\nmov $1,name\nmov $2,$1\nmov %0,1\nmov $3,$%0\nend\n",
                "%0=1\n$1=名前\n$2=名前\n$3=名前\n"},
        RunCase{"LabelReaders",
                P + "goto *Next\n*next\ninc %0\ngoto \"*NEXT2\"\n*next2\ninc %0\nmov $0,\"*Third\"\ngoto $0\n*third\ninc %0\n"
                    "end\n",
                "%0=3\n$0=*Third\n"},
        RunCase{"BlanksAroundCommas", P + "mov %0 , 5\nmov3 %1\t,1 ,\t2,3\nmov $0 ,  \"a\"\nend\n",
                "%0=5\n%1=1\n%2=2\n%3=3\n$0=a\n"},
        RunCase{"ArgumentsMayFollowTheCommandWithoutBlanks", P + "mov%0,5\nend\n", "%0=5\n"}),
    caseName<RunCase>);

// The ‸ in each script marks the expected error position; each case also gives the heading and the
// message.
class ValueErrors : public testing::TestWithParam<ErrorCase> {};
TEST_P(ValueErrors, Reported) { expectMarkedError(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Readers, ValueErrors,
    testing::Values(
        ErrorCase{"TokenOf255Bytes", P + std::string(255, 'a') + "‸ b\n", "命令エラー",
                  "長すぎるトークンです:" + std::string(255, 'a')},
        ErrorCase{"TokenOf254BytesIsAnUnknownCommand", P + std::string(254, 'a') + " ‸\n", "構文エラー",
                  "不正な命令\"" + std::string(254, 'a') + "\"です。"},
        ErrorCase{"LongLabelToken", P + "goto *" + std::string(255, 'L') + "‸\n", "命令エラー",
                  "長すぎるトークンです:" + std::string(255, 'l')},
        ErrorCase{"ADigitCannotStartAToken", P + "mov %0,1x‸\n", "構文エラー", "不正な命令\"x\"です。"},
        ErrorCase{"NineteenDigits", P + "mov %0,1234567890123456789‸0\n", "構文エラー",
                  "数字が長すぎます。:1234567890123456789"},
        ErrorCase{"NineteenDigitsWithASign", P + "mov %0,-0000000000000000001‸\n", "構文エラー",
                  "数字が長すぎます。:0000000000000000001"},
        ErrorCase{"UnknownNumericAlias", P + "mov %0,nothing ‸\n", "構文エラー", "数字がくるべきところに数字がありません。"},
        ErrorCase{"NoNumberAtTheLineEnd", P + "mov %0,‸\n", "構文エラー", "数字がくるべきところに数字がありません。"},
        ErrorCase{"AStringWhereANumberIsNeeded", P + "mov %0, ‸\"5\"\n", "構文エラー",
                  "数字がくるべきところに数字がありません。"},
        ErrorCase{"StringAliasIsNotANumber", "*define\nstralias s,\"x\"\ngame\n*start\nmov %0,s‸\n", "構文エラー",
                  "数字がくるべきところに数字がありません。"},
        ErrorCase{"LineEndInAString", P + "mov $0,\"abc‸\ndef\"\n", "構文エラー", "文字列中に改行が有ります。"},
        ErrorCase{"ScriptEndInAString", P + "mov $0,\"abc‸", "構文エラー", "文字列中に改行が有ります。"},
        ErrorCase{"StringOf255Bytes", P + "mov $0,\"" + std::string(255, 's') + "‸\"\n", "構文エラー",
                  "文字列が長すぎます。:" + std::string(255, 's')},
        ErrorCase{"NoStringWhereAStringIsNeeded", P + "mov $0,‸5\n", "構文エラー",
                  "文字列が来るべきところに文字列がありません。"},
        ErrorCase{"UnknownStringAlias", P + "mov $0,nothing\t‸\n", "構文エラー",
                  "文字列が来るべきところに文字列がありません。"},
        ErrorCase{"NumericAliasIsNotAString", "*define\nnumalias n,1\ngame\n*start\nmov $0,n‸\n", "構文エラー",
                  "文字列が来るべきところに文字列がありません。"},
        ErrorCase{"LabelStringWithoutAsterisk", P + "goto \"start\" ‸\n", "実行時エラー",
                  "ラベル名を指定すべきところで文字列が代わりに指定されましたが、文字列の先頭が*ではありません。"},
        ErrorCase{"EmptyLabelString", P + "goto $0‸\n", "実行時エラー",
                  "ラベル名を指定すべきところで文字列が代わりに指定されましたが、文字列の先頭が*ではありません。"},
        ErrorCase{"NoLabel", P + "goto ‸start\n", "構文エラー", "ラベル名が来るべきところにラベル名が来ませんでした。"},
        ErrorCase{"NumberForALabel", P + "gosub ‸5\n", "構文エラー", "ラベル名が来るべきところにラベル名が来ませんでした。"},
        ErrorCase{"MissingComma", P + "mov %0 ‸5\n", "構文エラー", "コンマが必要なところにコンマが有りません。"},
        ErrorCase{"MissingSecondComma", P + "mov3 %0,1,2‸\n", "構文エラー", "コンマが必要なところにコンマが有りません。"},
        ErrorCase{"SemicolonIsNotAComma", P + "mov %0‸;5\n", "構文エラー", "コンマが必要なところにコンマが有りません。"}),
    caseName<ErrorCase>);

// The readers on a prepared text, without running a script.
TEST(ValueReaders, ReadToken) {
  // readToken skips the blanks before and after, and lower-cases the token: "  MoV\t x" ends at 7,
  // on the x.
  prepareEngineText("  MoV\t x");
  EXPECT_EQ(readToken(), "mov");
  EXPECT_EQ(theEngine->scriptPos, 7);
  prepareEngineText("_x1 ");
  EXPECT_EQ(readToken(), "_x1");
  // A digit cannot start a token, so the result is empty and the position stays put.
  prepareEngineText("1x");
  EXPECT_EQ(readToken(), "");
  EXPECT_EQ(theEngine->scriptPos, 0);
  // The leading blanks stay skipped even when no token follows: the read ends at 2, on the %.
  prepareEngineText("  %a");
  EXPECT_EQ(readToken(), "");
  EXPECT_EQ(theEngine->scriptPos, 2);
}

TEST(ValueReaders, ReadNumberStopsAtACommaAfterASign) {
  // A bare sign before a comma reads as 0, and the read stops on the comma.
  prepareEngineText("-,5");
  EXPECT_EQ(readNumber(), 0);
  EXPECT_EQ(theEngine->scriptPos, 1);
  prepareEngineText("+5  x");
  // Trailing blanks are skipped: "+5  x" ends at 4, on the x.
  EXPECT_EQ(readNumber(), 5);
  EXPECT_EQ(theEngine->scriptPos, 4);
}

TEST(ValueReaders, ReadNumberOfAVariableOfAVariable) {
  // %%3 reads numVars[numVars[3]], which is numVars[7] = 42; the trailing blank is skipped and the
  // read stops on the comma.
  prepareEngineText("%%3 ,");
  theEngine->numVars[3] = 7;
  theEngine->numVars[7] = 42;
  EXPECT_EQ(readNumber(), 42);
  EXPECT_EQ(theEngine->scriptPos, 4);
}

TEST(ValueReaders, ReadStringAndLabel) {
  // A quoted label keeps its case after the *, an unquoted one is lower-cased, and an empty
  // literal reads as "".
  prepareEngineText("\"\" \"*Start\" *Start $5");
  EXPECT_EQ(readString(), "");
  EXPECT_EQ(readLabel(), "Start");
  EXPECT_EQ(readLabel(), "start");
  theEngine->strVars[5] = std::string(600, 'v');
  // The length limit applies to literals; a 600-byte variable is returned whole.
  EXPECT_EQ(readString(), std::string(600, 'v'));  // a long variable comes whole
}

TEST(ValueReaders, ReadColor) {
  prepareEngineText("#75fe1b #75FE1B #000000 #ffffff");
  // The argument is the offset just after each '#', 1, 9, 17 and 25; upper and lower-case hex read
  // the same.
  EXPECT_EQ(readColor(1), 0x75FE1Bu);
  EXPECT_EQ(readColor(9), 0x75FE1Bu);
  EXPECT_EQ(readColor(17), 0u);
  EXPECT_EQ(readColor(25), 0xFFFFFFu);
  EXPECT_EQ(theEngine->scriptPos, 0);  // readColor does not move
}

TEST(ValueReaders, ReadColorRejectsANonHexDigit) {
  prepareEngineText("#75fg1b");
  theEngine->scriptPos = 0;
  std::string shown = catchScriptError([] { readColor(1); });
  EXPECT_EQ(shown, errorBox("構文エラー",
                            "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。",
                            "0.txt line:1", ""));
}

TEST(ValueReaders, ReadColorRejectsAShortColour) {
  // A colour cut short by a line end is refused like a bad digit.
  prepareEngineText("#75fe\n");
  std::string shown = catchScriptError([] { readColor(1); });
  EXPECT_NE(shown.find("カラー指定が間違っています。"), std::string::npos);
}

TEST(ValueReaders, ExpectCommaLeavesTheBlanksAfterIt) {
  // expectComma consumes the blanks before the comma and the comma itself, stopping at 3;
  // readNumber then skips the blanks after it.
  prepareEngineText("  ,  5");
  expectComma();
  EXPECT_EQ(theEngine->scriptPos, 3);
  EXPECT_EQ(readNumber(), 5);
}

TEST(ValueReaders, SkipBlanksAndLineEnds) {
  // Spaces, tabs and line feeds are skipped up to the x at 6; a carriage return stops the skip.
  prepareEngineText(" \t\n \n\tx");
  skipBlanksAndLineEnds();
  EXPECT_EQ(theEngine->scriptPos, 6);
  prepareEngineText(" \r\n");
  skipBlanksAndLineEnds();
  EXPECT_EQ(theEngine->scriptPos, 1);  // a CR is not blank
}

}  // namespace
