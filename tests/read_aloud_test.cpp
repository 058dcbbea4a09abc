// Reading aloud: what the player would hear, as the headless runner's speech
// log records it: text lines without the text display's control
// characters, selection captions, menu entries and prompts, the menu bar's
// pop-ups, the CD drive dialog, the pages of the text history, and the V key.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "text/read_aloud.h"

namespace {

TEST(ReadAloud, TextLinesLoseTheDisplaysControlCharacters) {
  struct Case {
    const char* what;
    const char* text;  // UTF-8, stored as Shift_JIS
    const char* said;
  };
  const Case cases[] = {
      {"colour and link", "#ff0000赤い<12字>です。", "赤い字です。"},
      {"click and page waits", "あ@い\\う", "あいう"},
      {"timed waits and speeds", "!w100ま!d50って!sdは!s20やく", "まってはやく"},
      {"no automatic wait, line goes on", "_あ。/", "あ。"},
      {"a lone ! goes, the byte after it stays", "!あ", "あ"},
      {"spaces part words; half-width pairs", "ab  cd\tef", "ab cd ef"},
      {"a single byte at the end is not shown", "abc", "ab"},
      {"a control byte as the second of a half-width pair is text", "a@b", "a@"},
      {"a colour cut short by the end", "あ#ff", "あ"},
      {"nothing shown", "@\\_", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(toUtf8(textWithoutDisplayControls(toSjis(c.text).c_str())), c.said) << c.what;
}

struct Spoken {
  std::vector<uint32_t> times;
  std::vector<std::string> texts;
};

Spoken readLog(const std::string& log) {
  Spoken s;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    size_t tab = line.find('\t');
    if (tab == std::string::npos) {
      ADD_FAILURE() << "not a speech log line: " << line;
      continue;
    }
    s.times.push_back((uint32_t)std::stoul(line.substr(0, tab)));
    s.texts.push_back(line.substr(tab + 1));
  }
  return s;
}

// The runner's --speech-log: a text line, the right-click menu's entries, V
// twice (said as it goes off and on), a selection's captions, a message box.
TEST(ReadAloud, TheRunnersSpeechLogHasWhatAppearsWithItsTime) {
  TempFolder game, outside;
  ScopedEnv runtime("XDG_RUNTIME_DIR", outside.path());
  ScopedEnv config("XDG_CONFIG_HOME", outside.path());
  ScopedEnv temp("TMPDIR", outside.path());
  game.writeSjis("0.txt",
                 "*define\nrmenu \"ログ\",lookback,\"リセット\",reset\ngame\n*start\ntextspeed 0\n"
                 "#ff0000赤い<1字>です。@\n!w300\nselect \"はい\",*a,\"いいえ\",*a\n*a\nmesbox \"終わりました\",\"題\"\nend\n");
  game.write("events.txt",
             "wait\nrclick 5 5\nwait\nrclick 5 5\nwait\nkey V\nkey V\nclick 5 5\n"
             "wait\nkey down\nkey enter\n");
  ProgramResult r = runRunner("--events " + shellQuote(game.file("events.txt")) + " --speech-log " + shellQuote(outside.file("speech.txt")) + " " +
                                  shellQuote(game.path()),
                              outside.path());
  ASSERT_EQ(r.status, 0) << r.errorOutput;
  Spoken s = readLog(outside.read("speech.txt"));
  const std::vector<std::string> expected = {"赤い字です。",        "ログ", "リセット", "読み上げを終わります",
                                             "読み上げを始めます", "はい", "いいえ",   "終わりました"};
  EXPECT_EQ(s.texts, expected);
  ASSERT_EQ(s.times.size(), expected.size());
  for (size_t i = 1; i < s.times.size(); i++) EXPECT_GE(s.times[i], s.times[i - 1]) << i;
  // The selection came after the 300 ms wait, on the virtual clock.
  EXPECT_GE(s.times[5], s.times[4] + 300);
}

TEST(ReadAloud, NothingIsSaidWhileItIsOff) {
  TempFolder game, outside;
  ScopedEnv runtime("XDG_RUNTIME_DIR", outside.path());
  ScopedEnv config("XDG_CONFIG_HOME", outside.path());
  ScopedEnv temp("TMPDIR", outside.path());
  game.writeSjis("0.txt", "*define\ngame\n*start\ntextspeed 0\n一つ目@\n二つ目@\n三つ目@\nend\n");
  // Off after the first line, on again before the third.
  game.write("events.txt", "wait\nkey v\nclick 5 5\nwait\nkey V\nclick 5 5\nwait\nclick 5 5\n");
  ProgramResult r = runRunner("--events " + shellQuote(game.file("events.txt")) + " --speech-log " + shellQuote(outside.file("speech.txt")) + " " +
                                  shellQuote(game.path()),
                              outside.path());
  ASSERT_EQ(r.status, 0) << r.errorOutput;
  const std::vector<std::string> expected = {"一つ目", "読み上げを終わります", "読み上げを始めます", "三つ目"};
  EXPECT_EQ(readLog(outside.read("speech.txt")).texts, expected);
}

// What the runner's speech log has for a game (0.txt, more files beside it)
// played with the events, reading aloud on from the start.
std::vector<std::string> spokenTexts(const std::string& script, const std::string& events,
                                     const std::vector<std::pair<std::string, std::string>>& files = {}) {
  TempFolder game, outside;
  ScopedEnv runtime("XDG_RUNTIME_DIR", outside.path());
  ScopedEnv config("XDG_CONFIG_HOME", outside.path());
  ScopedEnv temp("TMPDIR", outside.path());
  game.writeSjis("0.txt", script);
  for (const auto& [name, content] : files) game.write(name, content);
  game.write("events.txt", events);
  ProgramResult r = runRunner("--events " + shellQuote(game.file("events.txt")) + " --speech-log " +
                                  shellQuote(outside.file("speech.txt")) + " " + shellQuote(game.path()),
                              outside.path());
  EXPECT_EQ(r.status, 0) << r.errorOutput;
  return readLog(outside.read("speech.txt")).texts;
}

// The pointer along the menu bar (above the picture) from its left end.
std::string sweepAlongTheMenuBar() {
  std::string events;
  for (int x = 2; x < 640; x += 8) events += "move " + std::to_string(x) + " -10\n";
  return events;
}

TEST(ReadAloud, MenuBarPopUpsTheCdDriveDialogAndHistoryPagesAreSaid) {
  struct Case {
    const char* what;
    std::string script, events;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> said;
  };
  // The bar keeps 画面, 表示形式, 文字速度, ＷＡＶＥ and ＣＤーDA: one row, no
  // font list that differs from system to system.
  const std::string shortBar = "*define\nkillmenu 9\nkillmenu 7\nkillmenu 6\nkillmenu 5\nkillmenu 1\ngame\n*start\n";
  const Case cases[] = {
      {"each pop-up as it opens, the pointer going along the bar",
       shortBar + "textspeed 0\nあ@\nend\n",
       "wait\nclick 2 -10\n" + sweepAlongTheMenuBar() + "key escape\nclick 5 5\n",
       {},
       {"あ", "フルスクリーン", "ウィンドウ", "デフォルト", "一ページごと", "低速", "普通", "高速", "オン", "オフ",
        "演奏ドライブ選択", "ＣＤ－ＤＡ再生", "オン", "オフ"}},
      {"back to a pop-up seen before: said again",
       shortBar + "textspeed 0\nあ@\nend\n",
       "wait\nclick 2 -10\nmove 60 -10\nmove 2 -10\nkey escape\nclick 5 5\n",
       {},
       {"あ", "フルスクリーン", "ウィンドウ", "デフォルト", "一ページごと", "フルスクリーン", "ウィンドウ"}},
      {"the CD drive dialog: its title, then every line",
       "*define\ngame\n*start\ntextspeed 0\nあ@\nend\n",
       "wait\nmenu 40020\nwait\nselect 1\nclick 5 5\n",
       {{"disc.cue", "FILE \"disc.bin\" BINARY\n"}},
       {"あ", "ＣＤドライブ選択", "デフォルト", "D:\\ disc.cue"}},
      {"history pages as they are shown; none past the oldest",
       "*define\nrlookback\ngame\n*start\ntextspeed 0\nあいう\\\nえお\nかき\\\nく@\nend\n",
       "wait\nclick 5 5\nwait\nclick 5 5\nwait\nrclick 5 5\nwait\nkey up\nkey up\nkey down\nrclick 5 5\nclick 5 5\n",
       {},
       {"あいう", "えお", "かき", "く", "えお かき", "あいう", "えお かき"}},
  };
  for (const Case& c : cases) EXPECT_EQ(spokenTexts(c.script, c.events, c.files), c.said) << c.what;
}

}  // namespace
