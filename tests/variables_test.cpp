// Variables, aliases, bounds and arithmetic.
#include <gtest/gtest.h>

#include <set>

#include "game_fixture.h"
#include "script/script.h"

namespace {

// Cases built on P run their statements after the fixture's shared prelude, so only the text after
// it differs between cases.
const std::string P = kPrelude;
// The define text must end in a newline because "game" is appended directly after it; for example
// defineThen("numalias hp,100\n", "end\n") yields "*define\nnumalias hp,100\ngame\n*start\nend\n".
std::string defineThen(const std::string& define, const std::string& game) {
  return "*define\n" + define + "game\n*start\n" + game;
}

// Each RunCase pairs a script with the variable dump expected after it. The dumps list numeric
// variables first, then strings, and leave out any variable left at zero or empty.
class Arithmetic : public testing::TestWithParam<RunCase> {};
// Each case is handed whole to expectRun from the fixture.
TEST_P(Arithmetic, Run) { expectRun(GetParam()); }

// Several expectations rest on that omission. 65536*65536 is 2^32 and keeps no low bits, so %1 is
// absent from MulKeepsTheLow32Bits, while 100000*100000 = 10^10, minus 2*2^32, gives 1410065408.
// The results of 6 mod 3, 5 mod -1 and the smallest integer mod -1 are all 0, so those variables
// are missing too.
std::vector<RunCase> arithmeticCases() {
  // Under intlimit 1,0,3, div 2 by -1 gives -2, clamped to 0, so %16 is absent, and mov3 clamps
  // only its first target, leaving %2 and %3 at 9. In IntlimitTakesANumberNotAVariable, "intlimit
  // %3,0,1" uses the value of %3, 20, as the variable number, so %20 becomes 1 while %3 keeps 9.
  // 4294967297 is 2^32+1 and wraps to variable 1, and 128 bytes doubled seven times gives exactly
  // the 16384-byte limit.
  return {
        RunCase{"MovNumberAndString", P + "mov %0,5\nmov $0,\"文字\"\nmov %4095,-1\nmov $4095,\"末\"\nend\n",
                "%0=5\n%4095=-1\n$0=文字\n$4095=末\n"},
        RunCase{"MovReplacesAString", P + "mov $0,\"long text\"\nmov $0,\"s\"\nend\n", "$0=s\n"},
        RunCase{"AddNegative", P + "mov %0,5\nadd %0,-7\nend\n", "%0=-2\n"},
        RunCase{"AddWraps", P + "mov %0,2147483647\nadd %0,1\nend\n", "%0=-2147483648\n"},
        RunCase{"SubWraps", P + "mov %0,-2147483648\nsub %0,1\nmov %1,3\nsub %1,10\nend\n", "%0=2147483647\n%1=-7\n"},
        RunCase{"MulKeepsTheLow32Bits",
                P + "mov %0,100000\nmul %0,100000\nmov %1,65536\nmul %1,65536\nmov %2,-3\nmul %2,7\nend\n",
                "%0=1410065408\n%2=-21\n"},
        RunCase{"DivTruncatesTowardZero", P + "mov %0,-7\ndiv %0,2\nmov %1,7\ndiv %1,-2\nmov %2,7\ndiv %2,2\nend\n",
                "%0=-3\n%1=-3\n%2=3\n"},
        RunCase{"ModHasTheSignOfTheDividend", P + "mov %0,-7\nmod %0,2\nmov %1,7\nmod %1,-2\nmov %2,6\nmod %2,3\nend\n",
                "%0=-1\n%1=1\n"},
        RunCase{"SmallestIntegerByMinusOne",
                P + "mov %0,-2147483648\ndiv %0,-1\nmov %1,-2147483648\nmod %1,-1\nmov %2,5\ndiv %2,-1\nmov %3,5\nmod "
                    "%3,-1\nend\n",
                "%0=-2147483648\n%2=-5\n"},
        RunCase{"IncAndDecWrap", P + "mov %0,2147483647\ninc %0\nmov %1,-2147483648\ndec %1\ninc %2\ndec %3\nend\n",
                "%0=-2147483648\n%1=2147483647\n%2=1\n%3=-1\n"},
        RunCase{"Mov3ReadsEachValueAfterTheOneBefore", P + "mov3 %0,1,%0,%1\nend\n", "%0=1\n%1=1\n%2=1\n"},
        RunCase{"Mov4To10",
                P + "mov4 %0,1,2,3,4\nmov5 %10,1,2,3,4,5\nmov6 %20,1,2,3,4,5,6\nmov7 %30,1,2,3,4,5,6,7\n"
                    "mov8 %40,1,2,3,4,5,6,7,8\nmov9 %50,1,2,3,4,5,6,7,8,9\nmov10 %60,1,2,3,4,5,6,7,8,9,10\nend\n",
                "%0=1\n%1=2\n%2=3\n%3=4\n%10=1\n%11=2\n%12=3\n%13=4\n%14=5\n%20=1\n%21=2\n%22=3\n%23=4\n%24=5\n%25=6\n"
                "%30=1\n%31=2\n%32=3\n%33=4\n%34=5\n%35=6\n%36=7\n%40=1\n%41=2\n%42=3\n%43=4\n%44=5\n%45=6\n%46=7\n"
                "%47=8\n%50=1\n%51=2\n%52=3\n%53=4\n%54=5\n%55=6\n%56=7\n%57=8\n%58=9\n%60=1\n%61=2\n%62=3\n%63=4\n"
                "%64=5\n%65=6\n%66=7\n%67=8\n%68=9\n%69=10\n"},
        RunCase{"Mov10UpToTheLastVariable", P + "mov10 %4086,1,2,3,4,5,6,7,8,9,10\nend\n",
                "%4086=1\n%4087=2\n%4088=3\n%4089=4\n%4090=5\n%4091=6\n%4092=7\n%4093=8\n%4094=9\n%4095=10\n"},
        RunCase{"MovNWithAVariableTarget", P + "mov %0,10\nmov3 %%0,7,8,9\nend\n", "%0=10\n%10=7\n%11=8\n%12=9\n"},
        RunCase{"AddStrings",
                P + "add $0,\"abc\"\nmov $1,$0\nadd $0,\"def\"\nlen %0,$0\nlen %1,\"全角\"\nlen %2,\"a全\"\nend\n",
                "%0=6\n%1=4\n%2=3\n$0=abcdef\n$1=abc\n"},
        RunCase{"AddAStringToItself", P + "mov $0,\"ab\"\nadd $0,$0\nend\n", "$0=abab\n"},
        RunCase{"Cmp",
                P + "cmp %0,\"a\",\"b\"\ncmp %1,\"b\",\"a\"\nmov %2,9\ncmp %2,\"same\",\"same\"\ncmp %3,\"\",\"a\"\n"
                    "cmp %4,\"ab\",\"a\"\ncmp %5,\"あ\",\"a\"\ncmp %6,\"A\",\"a\"\nend\n",
                "%0=-1\n%1=1\n%3=-1\n%4=1\n%5=1\n%6=-1\n"},
        RunCase{"RndOfZeroIsZero", P + "mov %0,9\nrnd %0,0\nend\n", ""},
        RunCase{"RndOfOneIsZero", P + "mov %0,9\nrnd %0,1\nend\n", ""},
        RunCase{"Rnd2OfOneValue", P + "rnd2 %0,5,5\nrnd2 %1,-3,-3\nend\n", "%0=5\n%1=-3\n"},
        RunCase{"Rnd2OfAnEmptyRangeGivesItsStart", P + "rnd2 %0,5,4\nrnd2 %1,-3,-4\nend\n", "%0=5\n%1=-3\n"},
        RunCase{"NumericAlias", defineThen("numalias hp,100\nnumalias big,hp\n", "mov %0,hp\nmov %1,big\nend\n"),
                "%0=100\n%1=100\n"},
        RunCase{"AliasValueIsFixedWhenDefined",
                defineThen("mov %5,3\nnumalias three,%5\nmov %5,4\n", "mov %0,three\nend\n"), "%0=3\n"},
        RunCase{"StringAlias", defineThen("stralias title,\"題名\"\n", "mov $0,title\nadd $0,title\nend\n"),
                "$0=題名題名\n"},
        RunCase{"AliasKindsHaveSeparateNames", defineThen("numalias x,1\nstralias x,\"y\"\n", "mov %0,x\nmov $0,x\nend\n"),
                "%0=1\n$0=y\n"},
        RunCase{"IntlimitClampsArithmetic", defineThen("intlimit 10,0,100\n", "mov %10,250\nmov %0,%10\nsub %10,500\nend\n"),
                "%0=100\n"},
        RunCase{"IntlimitDoesNotRunAfterLen",
                defineThen("intlimit 10,0,5\nintlimit 11,0,5\n", "len %10,\"123456789\"\ncmp %11,\"a\",\"b\"\nend\n"),
                "%10=9\n%11=-1\n"},
        RunCase{"IntlimitAppliesToEveryVariableAfterAnyArithmetic",
                defineThen("intlimit 10,0,5\n", "len %10,\"123456789\"\ninc %0\nend\n"), "%0=1\n%10=5\n"},
        RunCase{"IntlimitWithMaxMinusOneHasNoBounds", defineThen("intlimit 5,0,-1\n", "mov %5,-50\nend\n"), "%5=-50\n"},
        RunCase{"IntlimitWithMinAboveMaxGivesMin", defineThen("intlimit 6,50,10\n", "mov %6,0\nmov %7,%6\nmov %6,100\nend\n"),
                "%6=50\n%7=50\n"},
        RunCase{"IntlimitTakesANumberNotAVariable",
                defineThen("mov %3,20\nnumalias slot,21\nintlimit %3,0,1\nintlimit slot,0,2\n",
                           "mov %20,9\nmov %21,9\nmov %3,9\nend\n"),
                "%3=9\n%20=1\n%21=2\n"},
        RunCase{"IntlimitAfterEveryArithmeticCommand",
                defineThen("intlimit 1,0,3\n",
                           "mov %1,9\nmov %11,%1\nmov3 %1,9,9,9\nmov %12,%1\nadd %1,9\nmov %13,%1\nsub %1,-9\nmov %14,%1\n"
                           "mul %1,9\nmov %15,%1\nmov %1,2\ndiv %1,-1\nmov %16,%1\nmov %1,2\nmod %1,5\nmov %17,%1\n"
                           "mov %1,3\ninc %1\nmov %18,%1\nmov %1,0\ndec %1\nmov %19,%1\nrnd2 %1,7,7\nmov %20,%1\n"
                           "rnd2 %1,-7,-7\nmov %21,%1\nend\n"),
                "%2=9\n%3=9\n%11=3\n%12=3\n%13=3\n%14=3\n%15=3\n%17=2\n%18=3\n%20=3\n"},
        RunCase{"AVariableNumberLiteralWrapsLikeAnyLiteral", P + "mov %4294967297,1\nend\n", "%1=1\n"},
        RunCase{"TheLastLocalVariable", P + "mov %199,1\nmov $199,\"x\"\nend\n", "%199=1\n$199=x\n"},
        RunCase{"AStringLongerThanTheReaderBuffer",
                P + "mov $0,\"" + std::string(200, 'a') + "\"\nadd $0,$0\nadd $0,$0\nmov $1,$0\nlen %0,$1\nadd $1,\"!\"\n"
                    "cmp %1,$0,$1\nend\n",
                "%0=800\n%1=-1\n$0=" + std::string(800, 'a') + "\n$1=" + std::string(800, 'a') + "!\n"},
        RunCase{"AStringGrownToItsLongest",
                P + "mov $0,\"" + std::string(128, 'a') + "\"\nmov %1,0\n*grow\nadd $0,$0\ninc %1\n"
                    "if %1 < 7 goto *grow\nlen %0,$0\nadd $0,\"\"\nend\n",
                "%0=16384\n%1=7\n$0=" + std::string(16384, 'a') + "\n"}};
}

// caseName from the fixture turns each case into a test name, so names must be unique among the
// cases.
INSTANTIATE_TEST_SUITE_P(Variables, Arithmetic, testing::ValuesIn(arithmeticCases()), caseName<RunCase>);

// Each ErrorCase gives a script with a ‸ marker, the expected dialog title and the expected
// message, which expectMarkedError checks.
class VariableErrors : public testing::TestWithParam<ErrorCase> {};
TEST_P(VariableErrors, Reported) { expectMarkedError(GetParam()); }

// The bad token starts right after the marker. firstArgument("mov", "0", ...) builds "mov ‸00,1",
// a number where a variable is needed. firstArgument("sub", "$", ...) builds "sub ‸$0,1", a string
// variable where a numeric one is needed.
ErrorCase firstArgument(const std::string& command, const std::string& badStart, const std::string& message) {
  return ErrorCase{"FirstArgumentOf_" + command, P + command + " ‸" + badStart + "0,1\n", "構文エラー", message};
}

// Every case here expects the syntax-error title. FirstArgumentMissing puts the marker at the end
// of the line because inc has no argument at all.
INSTANTIATE_TEST_SUITE_P(
    FirstArguments, VariableErrors,
    testing::Values(firstArgument("mov", "0", "movの第一引数は数字／文字変数です。"),
                    firstArgument("mov3", "$", "mov3の第一引数は数字変数です。"),
                    firstArgument("mov4", "$", "mov4の第一引数は数字変数です。"),
                    firstArgument("mov5", "$", "mov5の第一引数は数字変数です。"),
                    firstArgument("mov6", "$", "mov6の第一引数は数字変数です。"),
                    firstArgument("mov7", "$", "mov7の第一引数は数字変数です。"),
                    firstArgument("mov8", "$", "mov8の第一引数は数字変数です。"),
                    firstArgument("mov9", "$", "mov9の第一引数は数字変数です。"),
                    firstArgument("mov10", "$", "mov10の第一引数は数字変数です。"),
                    firstArgument("add", "\"", "addの第一引数は数字／文字変数です。"),
                    firstArgument("sub", "$", "subの第一引数は数字変数です。"),
                    firstArgument("mul", "$", "mulの第一引数は数字変数です。"),
                    firstArgument("div", "$", "divの第一引数は数字変数です。"),
                    firstArgument("mod", "$", "modの第一引数は数字変数です。"),
                    firstArgument("inc", "$", "incの引数は数字変数です。"),
                    firstArgument("dec", "$", "decの引数は数字変数です。"),
                    firstArgument("rnd", "$", "rndの第一引数は数字変数です。"),
                    firstArgument("rnd2", "$", "rnd2の第一引数は数字変数です。"),
                    firstArgument("len", "$", "lenの第一引数は数字変数です。"),
                    firstArgument("cmp", "$", "cmpの第一引数は数字変数です。"),
                    firstArgument("getreg", "%", "getregの第一引数は文字変数です。"),
                    firstArgument("getini", "%", "getiniの第一引数は文字変数です。"),
                    ErrorCase{"FirstArgumentMissing", P + "inc‸\n", "構文エラー", "incの引数は数字変数です。"}),
    caseName<ErrorCase>);

// Variable numbers run from 0 to 4095 whether they come from a literal, a variable, an alias or a
// text line. ModByZero divides by %1, which is still 0. Mov10PastTheLastVariable fails at its
// seventh target because 4090 + 6 = 4096, and 4294967295 wraps to -1 before the range is checked.
// Alias names clash regardless of case and are reported in lower case, as HP after hp shows.
INSTANTIATE_TEST_SUITE_P(
    Limits, VariableErrors,
    testing::Values(
        ErrorCase{"DivByZero", P + "mov %0,5\ndiv %0,0‸\n", "０除算エラー", "０で除算しました。"},
        ErrorCase{"ModByZero", P + "mov %0,5\nmod %0,%1 ‸\n", "０除算エラー", "０で剰余演算しました。"},
        ErrorCase{"DuplicateNumericAlias", "*define\nnumalias hp,100\nnumalias HP‸,1\ngame\n", "エラー",
                  "数字エイリアスhpが二重定義されています。"},
        ErrorCase{"DuplicateStringAlias", "*define\nstralias Name,\"a\"\nstralias name ‸,\"b\"\ngame\n", "エラー",
                  "文字列エイリアスnameが二重定義されています。"},
        ErrorCase{"NumaliasInTheGameBlock", P + "numalias ‸a,1\n", "構文エラー", "不正な命令\"numalias\"です。"},
        ErrorCase{"StraliasInTheGameBlock", P + "stralias ‸a,\"1\"\n", "構文エラー", "不正な命令\"stralias\"です。"},
        ErrorCase{"IntlimitInTheGameBlock", P + "intlimit ‸1,0,1\n", "構文エラー", "不正な命令\"intlimit\"です。"},
        ErrorCase{"VariableNumberTooHigh", P + "mov %4096‸,1\n", "エラー", "変数番号4096は範囲外です（0～4095）。"},
        ErrorCase{"VariableNumberNegative", P + "mov %-1 ‸,1\n", "エラー", "変数番号-1は範囲外です（0～4095）。"},
        ErrorCase{"StringVariableNumberTooHigh", P + "mov $0,$4096‸\n", "エラー", "変数番号4096は範囲外です（0～4095）。"},
        ErrorCase{"StringTargetNumberTooHigh", P + "add $5000‸,\"x\"\n", "エラー", "変数番号5000は範囲外です（0～4095）。"},
        ErrorCase{"VariableNumberFromAVariable", P + "mov %0,5000\nmov %1,%%0‸\n", "エラー",
                  "変数番号5000は範囲外です（0～4095）。"},
        ErrorCase{"VariableNumberFromAnAlias", "*define\nnumalias far,-7\ngame\n*start\ninc %far‸\n", "エラー",
                  "変数番号-7は範囲外です（0～4095）。"},
        ErrorCase{"Mov10PastTheLastVariable", P + "mov10 %4090,1,2,3,4,5,6,7‸,8,9,10\n", "エラー",
                  "変数番号4096は範囲外です（0～4095）。"},
        ErrorCase{"IntlimitOfAVariableOutOfRange", "*define\nintlimit 4096‸,0,1\ngame\n", "エラー",
                  "変数番号4096は範囲外です（0～4095）。"},
        ErrorCase{"StringGrowingWithoutEnd", P + "mov $0,\"ab\"\n*grow\nadd $0,$0‸\ngoto *grow\n", "エラー",
                  "文字列変数$0が長すぎます（16384バイトまで）。"},
        ErrorCase{"StringOneBytePastItsLongest",
                  P + "mov $7,\"" + std::string(128, 'a') + "\"\nmov %1,0\n*grow\nadd $7,$7\ninc %1\n"
                      "if %1 < 7 goto *grow\nadd $7,\"b\"‸\n",
                  "エラー", "文字列変数$7が長すぎます（16384バイトまで）。"},
        ErrorCase{"VariableNumberInATextLine", P + "値は%4096‸です\n", "エラー", "変数番号4096は範囲外です（0～4095）。"},
        ErrorCase{"StringVariableNumberInATextLine", P + "名前は$-2‸です\n", "エラー",
                  "変数番号-2は範囲外です（0～4095）。"},
        ErrorCase{"VariableNumberInACondition", P + "if %9999 ‸== 0 end\n", "エラー",
                  "変数番号9999は範囲外です（0～4095）。"},
        ErrorCase{"VariableNumberFromAWrappedLiteral", P + "mov %4294967295‸,1\nend\n", "エラー",
                  "変数番号-1は範囲外です（0～4095）。"}),
    caseName<ErrorCase>);

// The define block holds 4096 numeric aliases n0..n4095, each worth its own index. All of them
// fit, and the last one resolves to 4095.
TEST(AliasLimits, NumericAliases) {
  std::string define;
  for (int i = 0; i < 4096; i++) define += "numalias n" + std::to_string(i) + "," + std::to_string(i) + "\n";
  // An empty messages string means the run showed no error dialog.
  GameResult fits = runScript(defineThen(define, "mov %0,n4095\nend\n"));
  EXPECT_EQ(fits.messages, "");
  // numAliasCount and numVars are read straight from the engine after the run rather than from a
  // dump.
  EXPECT_EQ(theEngine->numAliasCount, 4096);
  EXPECT_EQ(theEngine->numVars[0], 4095);
  // The count is tested before the name is read.
  ErrorOutcome over = runMarked("*define\n" + define + "numalias ‸n4096,1\ngame\n", "エラー", "数字エイリアスが多すぎます。");
  EXPECT_EQ(over.actual, over.expected);
}

// The same limit of 4096 holds for string aliases, and s4095 holds the text "4095".
TEST(AliasLimits, StringAliases) {
  std::string define;
  for (int i = 0; i < 4096; i++) define += "stralias s" + std::to_string(i) + ",\"" + std::to_string(i) + "\"\n";
  GameResult fits = runScript(defineThen(define, "mov $0,s4095\nend\n"));
  EXPECT_EQ(fits.messages, "");
  EXPECT_EQ(theEngine->strVars[0], "4095");
  // A tab separates the command from the alias name here, and the marker again sits before the
  // name.
  ErrorOutcome over = runMarked("*define\n" + define + "stralias\t‸s4096,\"x\"\ngame\n", "エラー",
                                "文字列エイリアスが多すぎます。");
  EXPECT_EQ(over.actual, over.expected);
}

TEST(Random, RndStaysInItsRange) {
  // 600 draws of rnd %0,6 counted in %10 .. %15; a negative n gives the same range.
  std::string game =
      "rnd %0,6\nmov %1,10\nadd %1,%0\ninc %%1\nrnd %0,-6\nmov %1,20\nadd %1,%0\ninc %%1\ninc %2\n"
      "if %2 < 600 goto *start2\nend\n";
  // Both *start and *start2 precede the loop, so the goto repeats only the draws. %2 counts the
  // 600 passes and lies outside %10..%15 and %20..%25, so it is never mistaken for a tally.
  GameResult r = runScript("*define\ngame\n*start\n*start2\n" + game);
  EXPECT_EQ(r.messages, "");
  int total = 0, totalNegative = 0;
  // Each of the six values should come up about 100 times. Requiring more than 40 each allows for
  // chance while still catching a value that never occurs.
  for (int v = 0; v < 6; v++) {
    EXPECT_GT(theEngine->numVars[10 + v], 40) << v;
    EXPECT_GT(theEngine->numVars[20 + v], 40) << v;
    total += theEngine->numVars[10 + v];
    totalNegative += theEngine->numVars[20 + v];
  }
  // A total of exactly 600 shows no draw fell outside 0..5, because one that did would have
  // incremented a variable outside the counted range.
  EXPECT_EQ(total, 600);
  EXPECT_EQ(totalNegative, 600);
}

// rnd2 %0,-2,3 offsets each draw by 12, so the six values -2..3 are tallied in %10..%15.
TEST(Random, Rnd2StaysInItsRange) {
  std::string game =
      "rnd2 %0,-2,3\nmov %1,12\nadd %1,%0\ninc %%1\ninc %2\nif %2 < 600 goto *again\nend\n";
  GameResult r = runScript("*define\ngame\n*start\n*again\n" + game);
  EXPECT_EQ(r.messages, "");
  int total = 0;
  for (int v = -2; v <= 3; v++) {
    EXPECT_GT(theEngine->numVars[12 + v], 40) << v;
    total += theEngine->numVars[12 + v];
  }
  EXPECT_EQ(total, 600);
}

// Each step doubles the number of correct low bits. Starting from x = odd is already right to 3
// bits, since every odd square is 1 modulo 8, so four steps give 3, 6, 12, 24, 48 bits and five
// cover all 32. The argument must be odd, because even numbers have no inverse modulo 2^32.
uint32_t inverseOf(uint32_t odd) {
  uint32_t x = odd;  // Newton's iteration for the inverse modulo 2^32
  for (int i = 0; i < 5; i++) x *= 2 - odd * x;
  return x;
}

TEST(Random, TheGeneratorIsTheLinearCongruentialOne) {
  GameResult r = runScript(P + "rnd %0,32768\nrnd %1,32768\nrnd %2,32768\nrnd2 %3,0,32767\nrnd %4,1000\nend\n");
  EXPECT_EQ(r.messages, "");
  // Walk the state back over the five draws, then forward again.
  uint32_t state = theEngine->randomState;
  // 214013 is the generator's multiplier and 2531011 its increment. Subtracting the increment and
  // multiplying by the inverse undoes one step.
  uint32_t inverse = inverseOf(214013u);
  for (int i = 0; i < 5; i++) state = (state - 2531011u) * inverse;
  int32_t expected[5];
  for (int i = 0; i < 5; i++) {
    state = state * 214013u + 2531011u;
    // A draw is bits 16..30 of the new state, in the range 0..32767. So rnd n,32768 and rnd2
    // 0,32767 return it unchanged, and rnd n,1000 returns it modulo 1000. Matching all five also
    // shows that each command advances the state exactly once.
    expected[i] = (int32_t)((state >> 16) & 0x7FFF);
  }
  EXPECT_EQ(theEngine->numVars[0], expected[0]);
  EXPECT_EQ(theEngine->numVars[1], expected[1]);
  EXPECT_EQ(theEngine->numVars[2], expected[2]);
  EXPECT_EQ(theEngine->numVars[3], expected[3]);
  EXPECT_EQ(theEngine->numVars[4], expected[4] % 1000);
}

// Each of 200 draws from 0..999 sets a flag in %100..%1099. The sum of the flags is the number of
// distinct values, which must exceed 150.
TEST(Random, DrawsAreSpread) {
  GameResult r = runScript(P + "*loop\nrnd %0,1000\nmov %1,100\nadd %1,%0\nmov %%1,1\ninc %2\nif %2 < 200 goto *loop\nend\n");
  EXPECT_EQ(r.messages, "");
  int distinct = 0;
  for (int i = 100; i < 1100; i++) distinct += theEngine->numVars[i];
  EXPECT_GT(distinct, 150);
}

// env is built from config.path(), so config must stay declared first, since members are
// initialised in declaration order.
class Outside : public testing::Test {
 protected:
  TempFolder config;
  // XDG_CONFIG_HOME is set to the temporary folder, under which registry() writes
  // quillrune/registry.reg.
  ScopedEnv env{"XDG_CONFIG_HOME", config.path()};
  // registry() takes UTF-8 text and stores it through writeSjis.
  void registry(const std::string& utf8) { config.writeSjis("quillrune/registry.reg", utf8); }
};

// Two keys in the exported registry text, with CRLF line ends. The Test key holds an ASCII value,
// a Japanese value and an empty one.
const char* kRegistry =
    "REGEDIT4\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Quillrune\\Test]\r\n"
    "\"Name\"=\"Quillrune\"\r\n"
    "\"Japanese\"=\"日本語の値\"\r\n"
    "\"Empty\"=\"\"\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Quillrune\\Other]\r\n"
    "\"Name\"=\"other\"\r\n";

// Key paths match without regard to case, as $1 shows. A missing value, a missing key and an empty
// value each leave $3, $4 and $5 empty, replacing "was set", so the dump omits them.
TEST_F(Outside, GetregReadsTheRegistryFile) {
  registry(kRegistry);
  GameResult r = runScript(P +
                           "getreg $0,\"Software\\Quillrune\\Test\",\"Name\"\n"
                           "getreg $1,\"software\\quillrune\\test\",\"Japanese\"\n"
                           "getreg $2,\"Software\\Quillrune\\Other\",\"Name\"\n"
                           "mov $3,\"was set\"\n"
                           "getreg $3,\"Software\\Quillrune\\Test\",\"Missing\"\n"
                           "mov $4,\"was set\"\n"
                           "getreg $4,\"Software\\Quillrune\\Nowhere\",\"Name\"\n"
                           "mov $5,\"was set\"\n"
                           "getreg $5,\"Software\\Quillrune\\Test\",\"Empty\"\n"
                           "end\n");
  EXPECT_EQ(r.messages, "");
  // Only the three values that were found remain in the dump.
  EXPECT_EQ(dumpVariables(), "$0=Quillrune\n$1=日本語の値\n$2=other\n");
}

// Without a registry file, getreg still runs without a message and empties its target.
TEST_F(Outside, GetregWithoutARegistryFileGivesEmptyTexts) {
  GameResult r = runScript(P + "mov $0,\"x\"\ngetreg $0,\"Software\\Quillrune\\Test\",\"Name\"\nend\n");
  EXPECT_EQ(r.messages, "");
  EXPECT_EQ(dumpVariables(), "");
}

// %3 is still 0, so $%3 targets $0, while the key path and value name are read from $1 and $2.
TEST_F(Outside, GetregTakesItsArgumentsFromVariables) {
  registry(kRegistry);
  GameResult r = runScript(P + "mov $1,\"Software\\Quillrune\\Test\"\nmov $2,\"Name\"\ngetreg $%3,$1,$2\nend\n");
  EXPECT_EQ(r.messages, "");
  EXPECT_EQ(toUtf8(theEngine->strVars[0]), "Quillrune");
}

// Section and key names match without regard to case, and the spaces around both "Version" and
// "1.2" are dropped. A missing key, section or file empties the target, so $3, $4 and $5 lose "was
// set".
TEST_F(Outside, GetiniReadsAProfileFileOfTheGameFolder) {
  std::string ini =
      "; settings\r\n"
      "[Game]\r\n"
      "Title=星の物語\r\n"
      "Version = 1.2 \r\n"
      "Long=" + std::string(300, 'L') + "\r\n"
      "[Other]\r\n"
      "Title=other\r\n";
  // The script and the profile are both written through sjisFile into the game folder, so getini
  // finds game.ini by its bare name.
  GameResult r = runGame({sjisFile("0.txt", P +
                                                "getini $0,\"game.ini\",\"Game\",\"Title\"\n"
                                                "getini $1,\"game.ini\",\"game\",\"version\"\n"
                                                "getini $2,\"game.ini\",\"Other\",\"Title\"\n"
                                                "mov $3,\"was set\"\n"
                                                "getini $3,\"game.ini\",\"Game\",\"Missing\"\n"
                                                "mov $4,\"was set\"\n"
                                                "getini $4,\"game.ini\",\"Missing\",\"Title\"\n"
                                                "mov $5,\"was set\"\n"
                                                "getini $5,\"missing.ini\",\"Game\",\"Title\"\n"
                                                "getini $6,\"game.ini\",\"Game\",\"Long\"\n"
                                                "end\n"),
                          sjisFile("game.ini", ini)});
  EXPECT_EQ(r.messages, "");
  // A long profile text is kept whole.
  EXPECT_EQ(dumpVariables(), "$0=星の物語\n$1=1.2\n$2=other\n$6=" + std::string(300, 'L') + "\n");
}

}  // namespace
