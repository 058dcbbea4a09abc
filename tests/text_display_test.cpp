// The text display: cells, line breaking, automatic waits, control
// characters and the text history, checked through the history the engine
// keeps (cells, 0x0A for each line break, 0x5C for each page mark).
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "text/text.h"

namespace {

std::string history() { return toUtf8(std::string(theEngine->historyText, theEngine->historyLength)); }

struct BreakCase {
  std::string name;
  std::string statements;  // before the text line
  std::string text;
  std::string history;
};
void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class LineBreaking : public ::testing::TestWithParam<BreakCase> {};

TEST_P(LineBreaking, PutsEachCharacterInItsCell) {
  const BreakCase& c = GetParam();
  GameOptions options;
  options.autoClick = true;
  GameResult r = runScript(kPrelude + "textspeed 0\n" + c.statements + c.text + "\nend\n", options);
  ASSERT_EQ(r.messages, "");
  EXPECT_EQ(history(), c.history);
}

const std::string kRow22 = "locate 21,0\n";  // the next cell is the last but one of the line

INSTANTIATE_TEST_SUITE_P(
    TextDisplay, LineBreaking,
    ::testing::Values(
        BreakCase{"ShortLineEndsWithABreak", "", "あいう", "あいう\n"},
        BreakCase{"ClosingPunctuationGoesWithItsCharacter", kRow22, "かあ。", "か\nあ。\n"},
        BreakCase{"ChainsOfClosersStayTogether", kRow22, "かあ」。", "か\nあ」。\n"},
        BreakCase{"AnOpenerGoesWithWhatFollows", kRow22, "か「あ", "か\n「あ\n"},
        BreakCase{"PlainCharactersFillTheLine", kRow22, "かあい", "かあ\nい\n"},
        BreakCase{"AFullLineBreaksOnceAtItsLastCell", "",
                  "あいうえおかきくけこさしすせそたちつてとなにぬ",
                  "あいうえおかきくけこさしすせそたちつてとなにぬ\n"},
        BreakCase{"BlanksAreNotShownButAFullWidthSpaceIs", "", "あ い\tう　え", "あいう　え\n"},
        BreakCase{"HalfWidthCharactersGoInPairs", "", "あab", "あab\n"},
        BreakCase{"ALoneTrailingByteIsDroppedWithoutABreak", "locate 20,0\n", "あabc", "あab"},
        BreakCase{"ASlashContinuesTheLine", "", "あ/\nい", "あい\n"},
        BreakCase{"NumbersTakeACellADigit", "mov %1,-25\n", "値%1", "値－２５\n"},
        BreakCase{"ColoursAndLinksDrawNoCells", "", "#ff0000あ<3い>う", "あいう\n"}),
    caseName<BreakCase>);

TEST(TextDisplay, AutomaticWaitsComeAfterTheLastClickCharacter) {
  const std::string clickstr = "*define\nclickstr \"。！\",0\ngame\n*start\n";
  struct Case {
    std::string text;
    int waits;
  } cases[] = {
      {"はい。！そう。", 2},  // none after the first 。, one after ！, one after the last 。
      {"はい_。そう", 0},     // _ suppresses the wait of the next character
      {"はい。@そう", 1},     // the @ right after takes the place of the automatic wait
      {"はい@そう\\", 2},     // explicit click and page waits
  };
  for (const Case& c : cases) {
    GameOptions options;
    options.autoClick = true;
    GameResult r = runScript(clickstr + "textspeed 0\n" + c.text + "\nend\n", options);
    EXPECT_EQ(r.messages, "") << c.text;
    EXPECT_EQ((int)headless.waitsSeen, c.waits) << c.text;
  }
}

TEST(TextDisplay, AnAutomaticWaitNearTheBottomIsAPageWait) {
  GameOptions options;
  options.autoClick = true;
  GameResult r = runScript("*define\nclickstr \"。\",2\ngame\n*start\ntextspeed 0\nlocate 0,13\nあ。\nい。\nう\nend\n",
                           options);
  ASSERT_EQ(r.messages, "");
  // Row 13 waits for a click; row 14 is within two lines of the bottom: a page wait.
  EXPECT_EQ(history(), "あ。\nい。\\う\n");
  EXPECT_EQ(theEngine->penRow, 1);
}

TEST(TextDisplay, PageModeIgnoresClickWaits) {
  GameOptions options;
  options.autoClick = true;
  options.events = "menu 40007\n";
  GameResult r = runScript(kPrelude + "textspeed 0\nwait 10\nあ@い\nend\n", options);
  ASSERT_EQ(r.messages, "");
  EXPECT_EQ(headless.waitsSeen, 0u);
}

// Times on the virtual clock are exact. Input that must come during a wait
// that is no wait for the player follows a click wait that the events answer
// first, so that the sleep counts from there and not from start-up.
TEST(TextDisplay, TimedWaitsInText) {
  struct Case {
    std::string before, text, events;
    int32_t elapsed;  // milliseconds; a timed wait first flushes earlier input (2 ms)
  } cases[] = {
      {"", "!w500あ", "sleep 100\nclick 5 5\n", 502},
      {"click\n", "!d500あ", "wait\nclick 1 1\nsleep 100\nclick 5 5\n", 100},
      {"", "!d300あ", "", 302},
  };
  for (const Case& c : cases) {
    GameOptions options;
    options.events = c.events;
    GameResult r =
        runScript(kPrelude + "textspeed 0\n" + c.before + "resettimer\n" + c.text + "\ngettimer %0\nend\n", options);
    ASSERT_EQ(r.messages, "") << c.text;
    EXPECT_EQ(theEngine->numVars[0], c.elapsed) << c.text;
  }
}

TEST(TextDisplay, TypingTakesTheSpeedOfEachCharacterUnlessClicked) {
  GameResult r = runScript(kPrelude + "textspeed 50\nresettimer\nあいうえ\ngettimer %0\nend\n");
  ASSERT_EQ(r.messages, "");
  EXPECT_EQ(theEngine->numVars[0], 200);
  // A click during typing shows the rest at once: the line ends at the click.
  GameOptions options;
  options.events = "wait\nclick 1 1\nsleep 70\nclick 5 5\n";
  r = runScript(kPrelude + "textspeed 50\nclick\nresettimer\nあいうえおかきくけこ\ngettimer %0\nend\n", options);
  ASSERT_EQ(r.messages, "");
  EXPECT_EQ(theEngine->numVars[0], 70);
}

TEST(TextDisplay, SpeedControls) {
  GameResult r = runScript(kPrelude + "!s30あ!sdい\nend\n");
  ASSERT_EQ(r.messages, "");
  EXPECT_EQ(theEngine->textSpeed, -1);
  r = runScript(kPrelude + "!s30あ\nend\n");
  EXPECT_EQ(theEngine->textSpeed, 30);
}

TEST(TextDisplay, LinksAreRecordedWithTheirPlaces) {
  GameResult r = runScript(kPrelude + "textspeed 0\nあ<7いう>え<>お\nend\n");
  ASSERT_EQ(r.messages, "");
  ASSERT_EQ(theEngine->linkCount, 2);
  const auto& link = theEngine->links[0];
  EXPECT_EQ(link.number, 7);
  EXPECT_EQ(link.left, 8 + 26);
  EXPECT_EQ(link.top, 16);
  EXPECT_EQ(link.right, 8 + 3 * 26);
  EXPECT_EQ(theEngine->links[1].number, 0);
}

TEST(TextDisplay, Errors) {
  struct Case {
    std::string statements, text, title, message;
  } cases[] = {
      {"", "あ/い", "エラー", "表示文中の、/の次は改行文字でなければなりません。"},
      {"textmode 0\n", "あ", "エラー！", "textmodeが非表示設定なのに文字を書こうとしました。"},
      {"locate 0,15\nあ\n", "い", "エラー", "文字が枠をはみ出してしまいました。"},
      {"locate 30,0\n", "あ", "エラー！", "文字がウィンドウからはみ出ました"},
  };
  for (const Case& c : cases) {
    GameResult r = runScript(kPrelude + "textspeed 0\n" + c.statements + c.text + "\nend\n");
    EXPECT_EQ(r.messages.substr(0, r.messages.find("\n\n")), "== " + c.title + " ==\n" + c.message) << c.text;
  }
}

TEST(TextHistory, KeepsTheLastTenPagesAndStartsAgainWhenFull) {
  prepareEngineText("");
  clearHistory();
  for (int page = 0; page < 12; page++) {
    appendHistoryCell(toSjis(page < 10 ? std::to_string(page) + " " : "ab").c_str());
    appendHistoryPageMark();
  }
  EXPECT_EQ(theEngine->historyPages, 10);
  EXPECT_EQ(history(), "2 \\3 \\4 \\5 \\6 \\7 \\8 \\9 \\ab\\ab\\");
  // A page mark inside a two-byte character is not a page mark.
  clearHistory();
  for (int page = 0; page < 11; page++) {
    appendHistoryCell(toSjis("ソ").c_str());  // its second byte is 0x5C
    appendHistoryPageMark();
  }
  EXPECT_EQ(history(), "ソ\\ソ\\ソ\\ソ\\ソ\\ソ\\ソ\\ソ\\ソ\\ソ\\");
  // Full: the history empties itself.
  clearHistory();
  for (int i = 0; i < 45000; i++) appendHistoryCell("ab");
  EXPECT_EQ(theEngine->historyLength, 0);
  appendHistoryCell("ab");
  EXPECT_EQ(theEngine->historyLength, 2);
}

}  // namespace
