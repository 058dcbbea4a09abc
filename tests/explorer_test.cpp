// The branch explorer end to end: the author's test game with its
// deliberate mistakes, the bundled demo, and small games for the paths that
// never end, the budget, the sample answers and the game folder it must
// leave as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>

#include "game_fixture.h"

namespace {

struct Exploration {
  int status = -1;
  std::string summary, json, errorOutput;
};

// Runs quillrune-explore on a game folder with its own TMPDIR (each run it
// makes gets its own runtime, configuration and temporary folders there).
Exploration explore(const std::string& game, const std::string& options = "") {
  TempFolder scratch;
  ScopedEnv tmp("TMPDIR", scratch.path());
  ProgramResult r = runProgram(QR_EXPLORE_BIN,
                               options + " --json report.json " + shellQuote(game) + " >summary.txt",
                               scratch.path());
  Exploration e;
  e.status = r.status;
  e.errorOutput = r.errorOutput;
  if (scratch.exists("summary.txt")) e.summary = scratch.read("summary.txt");
  if (scratch.exists("report.json")) e.json = scratch.read("report.json");
  return e;
}

// The findings of one list of the JSON report ("errors", "loops",
// "endings", "joined", "unexplored"), one line each.
std::vector<std::string> findings(const std::string& json, const std::string& list) {
  std::vector<std::string> lines;
  std::string head = "\n  \"" + list + "\": [";
  size_t start = json.find(head);
  if (start == std::string::npos || json.compare(start + head.size(), 1, "]") == 0) return lines;
  size_t end = json.find("\n  ]", start);
  std::string body = json.substr(start, end == std::string::npos ? std::string::npos : end - start);
  size_t at = body.find("\n    {");
  while (at != std::string::npos) {
    size_t next = body.find("\n    {", at + 1);
    lines.push_back(body.substr(at + 5, next == std::string::npos ? std::string::npos : next - at - 5));
    at = next;
  }
  return lines;
}

// The finding whose choices are exactly these, or "".
std::string findingFor(const std::vector<std::string>& list, const std::string& choices) {
  for (const std::string& f : list)
    if (f.rfind("{\"choices\": " + choices + ",", 0) == 0 || f.rfind("{\"choices\": " + choices + "}", 0) == 0) return f;
  return "";
}

std::string game(const std::string& name) { return std::string(QR_TEST_DATA) + "/" + name; }

const Exploration& authorGame() {
  static const Exploration e = explore(game("author_game"), "-j 2");
  return e;
}

TEST(ExplorerTest, FindsEveryRunTimeMistakeOfTheAuthorGameWithItsChoices) {
  const Exploration& e = authorGame();
  ASSERT_EQ(e.status, 1) << e.summary << e.errorOutput;
  EXPECT_NE(e.summary.find("every path explored"), std::string::npos) << e.summary;
  struct Case {
    const char* choices;
    const char* list;
    const char* expected;  // the finding's fields after its choices
  } cases[] = {
      {R"(["森へ", "小屋に入る", "左の扉"])", "errors",
       R"("file": "0.txt", "line": 101, "title": "エラー", "message": "変数番号4100は範囲外です（0～4095）。")"},
      {R"(["城へ", "地下牢へ", "鍵を探す"])", "errors", R"("file": "0.txt", "line": 175, "title": "スタックエラー")"},
      {R"(["城へ", "王に会う", "仕える"])", "errors", R"("file": "0.txt", "line": 141, "title": "構文エラー")"},
      {R"(["町へ", "button 1", "link 1", "text \"テスト\"", "酒場の地下へ"])", "errors",
       R"("file": "1.txt", "line": 54, "title": "ラベルエラー", "message": "ラベル*cellarは存在しません")"},
      {R"(["町へ", "button 2", "number 0"])", "errors", R"("file": "1.txt", "line": 81, "title": "０除算エラー")"},
      {R"(["町へ", "button 2", "number 1", "北門へ"])", "errors",
       R"("file": "1.txt", "line": 86, "title": "ラベルエラー", "message": "ラベル*mountain_passは存在しません")"},
      {R"(["町へ", "button 1", "link 2"])", "loops", R"("file": "1.txt")"},
      {R"(["町へ", "button 1", "link 2"])", "loops", R"("reason": "repeated state")"},
      {R"(["森へ", "小屋に入る", "奥の扉"])", "joined", ""},
      {R"(["城へ", "宝物庫へ"])", "endings", R"("lastText": ["宝物庫、その3。\\", "宝物庫、その4。\\", "金貨が光っている。\\"])"},
  };
  for (const Case& c : cases) {
    std::string f = findingFor(findings(e.json, c.list), c.choices);
    EXPECT_NE(f, "") << c.list << " " << c.choices << "\n" << e.json;
    EXPECT_NE(f.find(c.expected), std::string::npos) << f;
  }
  // Every error is one of the mistakes, met on whatever path reaches it.
  const char* places[] = {R"("0.txt", "line": 101,)", R"("0.txt", "line": 141,)", R"("0.txt", "line": 175,)",
                          R"("1.txt", "line": 54,)",  R"("1.txt", "line": 81,)",  R"("1.txt", "line": 86,)"};
  for (const std::string& f : findings(e.json, "errors"))
    EXPECT_TRUE(std::any_of(std::begin(places), std::end(places), [&](const char* p) { return f.find(p) != std::string::npos; }))
        << f;
  EXPECT_TRUE(findings(e.json, "unexplored").empty()) << e.json;
}

TEST(ExplorerTest, ListsTheLinesNoPathReaches) {
  const Exploration& e = authorGame();
  // The block after *old_epilogue, and the fallback after the button wait
  // (a click beside both buttons, which the explorer never makes).
  EXPECT_NE(e.json.find(R"({"file": "1.txt", "lines": 61, "executed": 56, "unreached": ["1.txt:24", "1.txt:91-95"]})"),
            std::string::npos)
      << e.json;
  EXPECT_NE(e.summary.find("never reached: 1.txt:24 1.txt:91-95\n"), std::string::npos) << e.summary;
  // The lines after each error are never reached either.
  EXPECT_NE(e.json.find(R"("unreached": ["0.txt:102-103", "0.txt:142-143"])"), std::string::npos) << e.json;
}

TEST(ExplorerTest, ReportsTheSameWithOneProcessOrSeveral) {
  Exploration one = explore(game("author_game"), "-j 1");
  EXPECT_EQ(one.json, authorGame().json);
  EXPECT_EQ(one.summary, authorGame().summary);
}

TEST(ExplorerTest, PlaysEveryPathOfTheDemoToItsEnd) {
  Exploration e = explore(std::string(QR_TEST_DATA) + "/../../demo", "-j 2");
  EXPECT_EQ(e.status, 0) << e.summary << e.errorOutput;
  EXPECT_TRUE(findings(e.json, "errors").empty()) << e.json;
  EXPECT_TRUE(findings(e.json, "loops").empty()) << e.json;
  EXPECT_TRUE(findings(e.json, "unexplored").empty()) << e.json;
  EXPECT_FALSE(findings(e.json, "endings").empty()) << e.json;
}

// A small game folder with one script, explored.
Exploration exploreScript(const std::string& utf8Script, const std::string& options = "") {
  TempFolder folder;
  folder.writeSjis("0.txt", utf8Script);
  return explore(folder.path(), options);
}

TEST(ExplorerTest, TellsThePathsThatNeverEnd) {
  struct Case {
    const char* script;
    const char* options;
    const char* reason;
  } cases[] = {
      // Round and round with nothing changing: found long before the limit.
      {"*define\ngame\n*start\n*spin\ngoto *spin\n", "", "repeated state"},
      {"*define\ngame\n*start\n*page\n同じページ。\\\ngoto *page\n", "", "repeated state"},
      // A counter changes every time: only the time limit ends it.
      {"*define\ngame\n*start\n*count\ninc %0\ngoto *count\n", "--limit 200", "limit"},
      {"*define\ngame\n*start\nselect \"\", *start\n", "", "nothing to choose"},
  };
  for (const Case& c : cases) {
    Exploration e = exploreScript(c.script, c.options);
    EXPECT_EQ(e.status, 0) << c.script << e.summary;
    std::vector<std::string> loops = findings(e.json, "loops");
    ASSERT_EQ(loops.size(), 1u) << c.script << e.json;
    EXPECT_NE(loops[0].find(std::string("\"reason\": \"") + c.reason + "\""), std::string::npos) << loops[0];
  }
}

TEST(ExplorerTest, StopsAtItsBudgetAndSaysWhatItLeft) {
  const char* script =
      "*define\ngame\n*start\n"
      "select \"a\", *a, \"b\", *b\n"
      "*a\nselect \"c\", *c, \"d\", *c\n"
      "*b\nend\n"
      "*c\nmov %0, 1\nend\n";
  struct Case {
    const char* options;
    const char* left;
  } cases[] = {
      {"--max-depth 1", R"({"choices": ["a", "c"], "reason": "max-depth"})"},
      {"--max-runs 2", R"({"choices": ["b"], "reason": "max-runs"})"},
  };
  for (const Case& c : cases) {
    Exploration e = exploreScript(script, c.options);
    EXPECT_EQ(e.status, 0) << e.summary;
    EXPECT_NE(e.json.find(c.left), std::string::npos) << c.options << "\n" << e.json;
    EXPECT_EQ(e.summary.find("every path explored"), std::string::npos) << e.summary;
  }
  Exploration whole = exploreScript(script);
  EXPECT_TRUE(findings(whole.json, "unexplored").empty()) << whole.json;
  EXPECT_NE(whole.summary.find("Coverage: 6 of 6 lines executed (100.0%)"), std::string::npos) << whole.summary;
}

TEST(ExplorerTest, AnswersInputDialogsWithTheSamplesTheyAccept) {
  // "長い名前" is longer than 4 bytes and "ab" is not full width: the
  // second dialog takes none of the samples and gets the shortest answer.
  Exploration e = exploreScript(
      "*define\ngame\n*start\n"
      "inputstr $0, \"名前\", 4, 0\n"
      "inputstr $1, \"全角\", 4, 1\n"
      "inputnum %0, \"数\"\n"
      "$0 $1 %0\\\nend\n",
      "--answer-text ab --answer-text 長い名前 --answer-number 7 --answer-number -3");
  EXPECT_EQ(e.status, 0) << e.summary;
  std::vector<std::string> endings = findings(e.json, "endings");
  ASSERT_EQ(endings.size(), 2u) << e.json;
  EXPECT_NE(findingFor(endings, R"(["text \"ab\"", "text \"あ\"", "number 7"])").find(R"(["abあ７\\"])"),
            std::string::npos)
      << e.json;
  EXPECT_NE(findingFor(endings, R"(["text \"ab\"", "text \"あ\"", "number -3"])"), "") << e.json;
}

std::vector<std::string> folderListing(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  while (dirent* entry = dir ? readdir(dir) : nullptr) names.push_back(entry->d_name);
  if (dir) closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ExplorerTest, LeavesTheGameFolderAsItWas) {
  // The game keeps global variables and settings at its end, and counts its
  // plays in a global variable: every run must be a first play, in a folder
  // of its own.
  TempFolder folder;
  folder.writeSjis("0.txt",
                   "*define\nglobalon\ngame\n*start\n"
                   "if %200 > 0 goto *again\n"
                   "mov %200, 1\n"
                   "select \"a\", *done, \"b\", *done\n"
                   "*again\n2回目。\\\n"
                   "*done\nend\n");
  std::vector<std::string> before = folderListing(folder.path());
  Exploration e = explore(folder.path());
  EXPECT_EQ(e.status, 0) << e.summary;
  EXPECT_EQ(folderListing(folder.path()), before);
  EXPECT_NE(e.summary.find("never reached: 0.txt:9"), std::string::npos) << e.summary;
}

TEST(ExplorerTest, RefusesABadCommandLine) {
  TempFolder scratch;
  const char* lines[] = {"", "--max-runs 0 .", "--bogus .", "--limit x .", "-j 0 .", ". another", "missing-folder"};
  for (const char* line : lines) {
    ProgramResult r = runProgram(QR_EXPLORE_BIN, line, scratch.path());
    EXPECT_EQ(r.status, 4) << line;
    EXPECT_NE(r.errorOutput.find("usage: quillrune-explore"), std::string::npos) << line << r.errorOutput;
  }
}

}  // namespace
