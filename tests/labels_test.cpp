// The label table.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "script/script.h"

namespace {

const std::string P = kPrelude;

int32_t labelOffset(const std::string& name) {
  for (int i = 0; i < theEngine->labelCount; i++)
    if (theEngine->labels[i].name == name) return theEngine->labels[i].offset;
  return -1;
}

int32_t offsetOf(const std::string& script, const std::string& what) { return (int32_t)toSjis(script).find(toSjis(what)); }

TEST(Labels, TheTableHoldsEveryLabelInScriptOrder) {
  std::string script = "*define\ngame\n*Start\n*a *B\n  \t*c   ; comment\n*d  \nend\n";
  GameResult r = runScript(script);
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(theEngine->labelCount, 6);
  const char* names[] = {"define", "start", "a", "b", "c", "d"};
  for (int i = 0; i < 6; i++) EXPECT_EQ(theEngine->labels[i].name, names[i]);
  EXPECT_EQ(labelOffset("define"), offsetOf(script, "game"));
  EXPECT_EQ(labelOffset("start"), offsetOf(script, "*a"));
  // *a *B: the scan records a where the rest of its line begins (at *B,
  // examined as if a line began there); b continues at the next line
  // because the LF directly follows its blanks.
  EXPECT_EQ(labelOffset("a"), offsetOf(script, "*B"));
  EXPECT_EQ(labelOffset("b"), offsetOf(script, "  \t*c"));
  // A comment after the label: the offset is the semicolon.
  EXPECT_EQ(labelOffset("c"), offsetOf(script, "; comment"));
  // Blanks, then the LF: skipped.
  EXPECT_EQ(labelOffset("d"), offsetOf(script, "end"));
}

TEST(Labels, TwoLabelsOnALineWithACommandAfterThem) {
  // A jump to b runs the command after it; a jump to a lands on *b, which
  // the interpreter skips as a label line, command and all.
  std::string script = P + "goto *b\n*a *b  inc %0\ninc %1\nif %1 == 1 goto *a\nend\n";
  GameResult r = runScript(script);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(labelOffset("a"), offsetOf(script, "*b  inc"));
  EXPECT_EQ(labelOffset("b"), offsetOf(script, "inc %0"));
  EXPECT_EQ(dumpVariables(), "%0=1\n%1=2\n");
}

TEST(Labels, TwoLabelsOnALineBothLeadToTheNextLine) {
  GameResult r = runScript(P + "inc %2\nif %2 == 1 goto *a\nif %2 == 2 goto *b\nend\n*a *b\ninc %0\ngoto *start\n");
  EXPECT_EQ(r.messages, "");
  EXPECT_EQ(dumpVariables(), "%0=2\n%2=3\n");
}

TEST(Labels, AnEmptyScriptHasNoDefine) {
  GameResult r = runScript("");
  EXPECT_EQ(theEngine->labelCount, 0);
  // The scan leaves scriptPos after the LF of the empty 0.txt.
  EXPECT_EQ(r.messages, errorBox("ラベルエラー", "ラベル*defineは存在しません", "0.txt line:2", "\n>"));
}

TEST(Labels, NoDefineLabelIsReportedWhereTheScanEnded) {
  GameResult r = runScript("*start\nend\n");
  EXPECT_EQ(r.messages, errorBox("ラベルエラー", "ラベル*defineは存在しません", "0.txt line:4", "\n|end\n|\n>"));
}

TEST(Labels, JumpsIgnoreCase) {
  GameResult r = runScript(P + "goto *START2\n*Start2\ninc %0\nif %0 < 3 goto \"*sTaRt2\"\nend\n");
  EXPECT_EQ(r.messages, "");
  EXPECT_EQ(theEngine->numVars[0], 3);
}

TEST(Labels, AStarInsideACommandOrTextDefinesNothing) {
  std::string script = P + "goto *x\nテキスト*x\n";
  GameResult r = runScript(script);
  EXPECT_EQ(theEngine->labelCount, 2);
  EXPECT_NE(r.messages.find("ラベル*xは存在しません"), std::string::npos);
}

TEST(Labels, TheLabelLineIsSkippedWhenReachedByFallingThrough) {
  GameResult r = runScript(P + "*a inc %0\nif %1 == 0 mov %1,1 : goto *a\nend\n");
  EXPECT_EQ(r.messages, "");
  EXPECT_EQ(dumpVariables(), "%0=1\n%1=1\n");
}

TEST(Labels, FiveThousandLabelsAreAccepted) {
  std::string script = P + "goto *l4997\n";  // define and start are two of them
  for (int i = 0; i < 4998; i++) script += "*l" + std::to_string(i) + "\n";
  script += "mov %0,1\nend\n";
  GameResult r = runScript(script);
  EXPECT_EQ(r.messages, "");
  EXPECT_EQ(theEngine->labelCount, 5000);
  EXPECT_EQ(theEngine->numVars[0], 1);
}

TEST(Labels, TheLabel5001IsAnError) {
  std::string script = P;
  for (int i = 0; i < 4998; i++) script += "*l" + std::to_string(i) + "\n";
  ErrorOutcome o = runMarked(script + "*l4998‸\nend\n", "エラー", "ラベルが5000を超えました。");
  EXPECT_EQ(o.actual, o.expected);
}

class LabelErrors : public testing::TestWithParam<ErrorCase> {};
TEST_P(LabelErrors, Reported) { expectMarkedError(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Labels, LabelErrors,
    testing::Values(
        ErrorCase{"Duplicate", P + "*a\nend\n*a‸\n", "エラー", "ラベル*aの多重定義です。"},
        ErrorCase{"DuplicateInAnotherCase", P + "*Twice\nend\n*TWICE \t‸\n", "エラー", "ラベル*twiceの多重定義です。"},
        ErrorCase{"DuplicateOnOneLine", P + "end\n*x *x‸\n", "エラー", "ラベル*xの多重定義です。"},
        ErrorCase{"DuplicateDefine", "*define\ngame\n*start\nend\n*define ‸\n", "エラー", "ラベル*defineの多重定義です。"},
        ErrorCase{"NotFoundKeepsTheSpellingGiven", P + "goto \"*NoWhere\"‸\n", "ラベルエラー",
                  "ラベル*NoWhereは存在しません"},
        ErrorCase{"NotFoundLiteralIsLowerCase", P + "gosub *NoWhere‸\n", "ラベルエラー", "ラベル*nowhereは存在しません"},
        ErrorCase{"NoStartLabel", "*define\ngame‸\n", "ラベルエラー", "ラベル*startは存在しません"}),
    caseName<ErrorCase>);

}  // namespace
