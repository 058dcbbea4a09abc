// Script errors: the message, the file and line, the context.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "script/script.h"

namespace {

// The message every unknown-command test expects for zap.
const std::string kUnknownZap = "不正な命令\"zap\"です。";

// Converts the UTF-8 text through toSjis before scrambling, like a single-file form built from
// Shift_JIS text.
std::string scramble(const std::string& utf8, bool keyed) { return scrambleScript(toSjis(utf8), keyed); }

}  // namespace

// An error on the first line has no earlier lines to show, so the context is just that line,
// without a '>' marker.
TEST(ScriptErrors, FirstLineOfZeroTxtHasNoMarker) {
  GameResult r = runScript("*define zap\ngame\n");
  EXPECT_EQ(r.messages, errorBox("構文エラー", kUnknownZap, "0.txt line:1", "*define zap"));
  // The run ends with the script-error exit status.
  EXPECT_EQ(r.status, EXIT_SCRIPT_ERROR);
}

TEST(ScriptErrors, TheLfAfterZeroTxtBelongsToZeroTxt) {
  GameResult r = runGame({sjisFile("0.txt", "*define\ngame\n*start"), sjisFile("1.txt", "zap")});
  EXPECT_EQ(r.messages, errorBox("構文エラー", kUnknownZap, "1.txt line:1", "\n|game\n|*start\n>zap"));
}

TEST(ScriptErrors, AnErrorAtTheFirstByteOfOneTxtNamesOneTxt) {
  // The offset is the first byte of 1.txt's text: the file that holds it.
  GameResult r = runGame({sjisFile("0.txt", "*define"), sjisFile("2.txt", "テキスト\ngame\n")});
  EXPECT_EQ(r.messages, errorBox("定義ブロックエラー", "*defineブロックには、表示文はおけません。", "2.txt line:1",
                                 "*define\n>"));
}

TEST(ScriptErrors, TheEndOfTheScriptBelongsToTheLastFile) {
  GameResult r = runGame({sjisFile("0.txt", "*define\ngame\n*start\n"), sjisFile("1.txt", "mov %0,1\n"),
                          sjisFile("3.txt", "mov %1,1")});
  // The reported line is 2 even though 3.txt has one line without an LF: the end of the script is
  // one line past it, in the last file.
  EXPECT_EQ(r.messages, errorBox("スクリプトエラー", "ファイルの終端に達しました。", "3.txt line:2",
                                 "\n|\n|mov %1,1\n>"));
}

TEST(ScriptErrors, LastLineOfZeroTxtWithoutItsOwnLf) {
  GameResult r = runGame({sjisFile("0.txt", "*define\ngame\n*start\nzap"), sjisFile("1.txt", "end")});
  EXPECT_EQ(r.messages, errorBox("構文エラー", kUnknownZap, "0.txt line:4", "\n|game\n|*start\n>zap"));
}

TEST(ScriptErrors, AbsentFilesArePassedOver) {
  GameResult r = runGame({sjisFile("0.txt", "*define\ngame\n*start\ngoto *three"), sjisFile("1.txt", "*one\nend"),
                          sjisFile("3.txt", "*three\nmov %0,1\nzap\n")});
  // "goto *three" skips 1.txt. Its "end" never runs, which is why %0 reaches 1 in 3.txt before zap
  // stops the run.
  EXPECT_EQ(theEngine->numVars[0], 1);
  EXPECT_EQ(r.messages, errorBox("構文エラー", kUnknownZap, "3.txt line:3", "\n|*three\n|mov %0,1\n>zap"));
}

TEST(ScriptErrors, UnknownCommandOnLineTwelveOfTheFourthFile) {
  // An unknown command zap on line 12 of 3.txt.
  std::string three = "*three\n";
  for (int i = 2; i <= 8; i++) three += "mov %" + std::to_string(i) + "," + std::to_string(i) + "\n";
  three += "\nmov %10,10\nmov %11,11\nzap\nend\n";
  GameResult r = runGame({sjisFile("0.txt", "*define\ngame\n*start\ngoto *three"), sjisFile("3.txt", three)});
  EXPECT_EQ(r.messages, errorBox("構文エラー", kUnknownZap, "3.txt line:12", "\n|mov %10,10\n|mov %11,11\n>zap"));
  // The message is kept in messageText (Shift_JIS), without the title.
  std::string shown = r.messages.substr(r.messages.find('\n') + 1);
  EXPECT_EQ(toUtf8(theEngine->messageText) + "\n", shown);
}

TEST(ScriptErrors, AnErrorAtTheStartOfALineEndsTheContextWithTheMarker) {
  GameResult r = runScript("*define\nテキスト\ngame\n");
  EXPECT_EQ(r.messages, errorBox("定義ブロックエラー", "*defineブロックには、表示文はおけません。", "0.txt line:2",
                                 "*define\n>"));
}

TEST(ScriptErrors, OnlyTheLastThreeLineEndsAreShown) {
  std::string script = kPrelude;
  // Three prelude lines plus 40 inc lines put the joined line at 44. Only the last three line ends
  // are kept, so the context shows two inc lines and the current line up to zap.
  for (int i = 0; i < 40; i++) script += "inc %0\n";
  script += "mov %1,1 : zap : mov %2,2\n";
  GameResult r = runScript(script);
  EXPECT_EQ(theEngine->numVars[0], 40);
  // Statements before zap on its line have run (%1 is 1); the one after it has not (%2 stays 0).
  EXPECT_EQ(theEngine->numVars[1], 1);
  EXPECT_EQ(theEngine->numVars[2], 0);
  // The current line is shown only up to the error point.
  EXPECT_EQ(r.messages, errorBox("構文エラー", kUnknownZap, "0.txt line:44", "\n|inc %0\n|inc %0\n>mov %1,1 : zap "));
}

TEST(ScriptErrors, LinesInTheSingleFileFormsCountOverTheWholeFile) {
  std::string plain = kPrelude + "mov %0,1\nzap\n";
  for (bool keyed : {true, false}) {
    std::string name = keyed ? "qrun_sec.dat" : "qrunipt.dat";
    GameResult r = runGame({binaryFile(name, scramble(plain, keyed))});
    EXPECT_EQ(r.messages, errorBox("構文エラー", kUnknownZap, name + " line:5", "\n|*start\n|mov %0,1\n>zap")) << name;
    EXPECT_EQ(theEngine->numVars[0], 1);
  }
}

TEST(ScriptErrors, SingleFileFormsWithCrLfShowTheCrs) {
  // The CR after a label or an argument is met as a text line.
  std::string plain = "*define\ngame\n*start\r\nmov %0,1\r\nzap\r\n";
  for (bool keyed : {true, false}) {
    std::string name = keyed ? "qrun_sec.dat" : "qrunipt.dat";
    GameResult r = runGame({binaryFile(name, scramble(plain, keyed))});
    EXPECT_EQ(r.messages, errorBox("構文エラー", kUnknownZap, name + " line:5", "\n|*start\r\n|mov %0,1\r\n>zap"))
        << name;
    // The two CRs met before zap, after *start and after "mov %0,1", each appear in the transcript
    // as text followed by a line break.
    EXPECT_EQ(r.transcript, "\r\n\r\n") << name;
  }
}

TEST(ScriptErrors, SingleFileAcrossWhatWereSeveralFiles) {
  // The scramble tool joins 0.txt and 1.txt; the single file knows only lines.
  std::string plain = "*define\ngame\n*start\n" "mov %0,1\n" "zap\n";
  // The extra readme.txt does not affect which file is used; the error still names qrunipt.dat,
  // with lines counted over all of it.
  GameResult r = runGame({binaryFile("qrunipt.dat", scramble(plain, false)), sjisFile("readme.txt", "")});
  EXPECT_EQ(r.messages, errorBox("構文エラー", kUnknownZap, "qrunipt.dat line:5", "\n|*start\n|mov %0,1\n>zap"));
}

TEST(ScriptErrors, AnErrorOnTheFirstLineOfASingleFile) {
  // As in 0.txt, a first-line error in a single file shows its line with no marker.
  GameResult r = runGame({binaryFile("qrun_sec.dat", scramble("*define zap\ngame\n", true))});
  EXPECT_EQ(r.messages, errorBox("構文エラー", kUnknownZap, "qrun_sec.dat line:1", "*define zap"));
}

TEST(ScriptErrors, LongLinesBeforeTheErrorAreCutFromTheFront) {
  std::string longComment = ";" + std::string(3000, 'c');
  std::string script = kPrelude + longComment + "\n" + longComment + "\nmov %0,1\nzap\n";
  GameResult r = runScript(script);
  std::string header = "0.txt line:7\n";
  size_t at = r.messages.find(header);
  ASSERT_NE(at, std::string::npos) << r.messages;
  std::string context = r.messages.substr(at + header.size());
  // The context is limited to 2000 bytes, so both long comment lines are dropped whole.
  EXPECT_LE(context.size(), 2000u);
  // Whole lines are dropped from the front; what stays ends at the error point.
  EXPECT_EQ(context, "mov %0,1\n>zap\n");
  // The box starts with "== title ==", the message and an empty line before the file and line.
  EXPECT_EQ(r.messages.substr(0, at), "== 構文エラー ==\n" + kUnknownZap + "\n\n");
}

TEST(ScriptErrors, AVeryLongCurrentLineKeepsItsTailWholeCharacters) {
  std::string text;
  // Each あ is 2 bytes in Shift_JIS, giving 3000 bytes, but 3 bytes in the UTF-8 text compared
  // below.
  for (int i = 0; i < 1500; i++) text += "あ";
  // A % in a text line that does not read as a number: the error stands
  // after the word, at the end of a line of 3000 bytes of text.
  std::string script = kPrelude + text + "%zz\nend\n";
  GameResult r = runScript(script);
  std::string header = "0.txt line:4\n";
  size_t at = r.messages.find(header);
  ASSERT_NE(at, std::string::npos) << r.messages;
  EXPECT_EQ(r.messages.substr(0, at), "== 構文エラー ==\n数字がくるべきところに数字がありません。\n\n");
  std::string context = r.messages.substr(at + header.size());
  ASSERT_GT(context.size(), 4u);
  EXPECT_EQ(context.substr(context.size() - 4), "%zz\n");
  std::string sjis = toSjis(context);
  // The cut is measured in Shift_JIS bytes: at most 2000 and at least 1900, so only a little less
  // than the limit is kept.
  EXPECT_LE(sjis.size(), 2000u);
  EXPECT_GE(sjis.size(), 1900u);
  // Cut between characters: only whole あ before the %.
  std::string body = context.substr(0, context.size() - 4);
  // A body length that is a multiple of 3, made only of あ, shows that no character was split at
  // the cut.
  EXPECT_EQ(body.size() % 3, 0u);
  for (size_t i = 0; i < body.size(); i += 3) ASSERT_EQ(body.substr(i, 3), "あ") << i;
}

TEST(ScriptErrors, TheFirstErrorEndsTheRun) {
  GameResult r = runScript(kPrelude + "zap\nzip\n");
  EXPECT_EQ(r.status, EXIT_SCRIPT_ERROR);
  // Neither the second command zip nor a second "== " header appears, so only one error was shown.
  EXPECT_EQ(r.messages.find("zip"), std::string::npos);
  EXPECT_EQ(r.messages.find("== ", 1), std::string::npos);
}

TEST(ScriptErrors, AnErrorInTheLabelScan) {
  // *A repeats *a because labels compare without case. The error comes from the label scan, before
  // any command runs, under the title エラー.
  ErrorOutcome o = runMarked(kPrelude + "*a\n*A‸\nend\n", "エラー", "ラベル*aの多重定義です。");
  EXPECT_EQ(o.actual, o.expected);
}

TEST(ScriptErrors, ErrorTextWithoutShowingIt) {
  prepareEngineText("line one\nline two\nline three\nline four\nline five");
  theEngine->scriptPos = (int32_t)toSjis("line one\nline two\nline three\nline four\nline").size();
  EXPECT_EQ(toUtf8(scriptErrorText(toSjis("メッセージ").c_str())),
            "メッセージ\n\n0.txt line:5\n\n|line three\n|line four\n>line");
  // Building the text through scriptErrorText leaves the message log empty, so nothing is shown.
  EXPECT_EQ(headless.messageLog, "");
}
