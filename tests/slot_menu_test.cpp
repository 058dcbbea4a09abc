// The save and load slot menus: the line of each slot, and saving and
// loading through the right-click menu with the question before each.
#include <sys/time.h>
#include <unistd.h>

#include <ctime>

#include "game_fixture.h"
#include "script/script.h"
#include "text/menus.h"

namespace {

// Where the slot menu of nine slots puts slot `index`, and the "はい　" and
// "いいえ" of the question, on the 640 x 480 screen with the menu's
// default pitch (26 x 28): nine lines from y = 240 - (9 / 2 - 1) * 28.
std::string clickSlot(int index) { return "click 320 " + std::to_string(156 + 28 * index + 10) + "\n"; }
const std::string kYes = "click 250 280\n", kNo = "click 400 280\n";

// Sets a file's modification time to a local date and time.
void setLocalTime(const std::string& path, int year, int month, int day, int hour, int minute) {
  struct tm local = {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_isdst = -1;
  struct timeval times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
  ASSERT_EQ(utimes(path.c_str(), times), 0);
}

TEST(SlotMenu, EachLineHoldsTheSlotWordTheNumberAndTheDateOrDashes) {
  ScopedEnv zone("TZ", "UTC");
  tzset();
  TempFolder folder;
  folder.write("save2.dat", "x");
  setLocalTime(folder.file("save2.dat"), 2024, 2, 3, 9, 5);
  folder.write("save10.dat", "x");
  setLocalTime(folder.file("save10.dat"), 2024, 12, 31, 23, 59);
  prepareEngineText("*define\ngame\n*start\nend\n");
  resetSaveMenuForPass();
  char* here = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(folder.path().c_str()), 0);
  struct Line {
    int count, index;
    std::string text, shortName;
    bool occupied;
  };
  const std::string dashes = "－－－－－－－－－－－－";
  std::vector<Line> lines = {
      {9, 0, "しおり１　" + dashes, "しおり１", false},
      {9, 1, "しおり２　　２月　３日　９時０５分", "しおり２", true},
      {12, 0, "しおり　１　" + dashes, "しおり　１", false},
      {12, 1, "しおり　２　　２月　３日　９時０５分", "しおり　２", true},
      {12, 9, "しおり１０　１２月３１日２３時５９分", "しおり１０", true},
      {12, 11, "しおり１２　" + dashes, "しおり１２", false},
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(l.text);
    theEngine->saveSlotCount = l.count;
    std::string shortName;
    bool occupied = !l.occupied;
    EXPECT_EQ(toUtf8(slotMenuEntry(l.index, &shortName, &occupied)), l.text);
    EXPECT_EQ(toUtf8(shortName), l.shortName);
    EXPECT_EQ(occupied, l.occupied);
  }
  ASSERT_EQ(chdir(here), 0);
  free(here);
}

TEST(SlotMenu, SavenameSetsTheWordsAndNeedsItsCommas) {
  runScript("*define\nsavename \"Save\",\"Load\",\"Slot\"\nsavenumber 3\ngame\n*start\nend\n");
  EXPECT_EQ(theEngine->saveMenuTitle, "Save");
  EXPECT_EQ(theEngine->loadMenuTitle, "Load");
  EXPECT_EQ(theEngine->slotWord, "Slot");
  EXPECT_EQ(theEngine->saveSlotCount, 3);
  ErrorOutcome o = runMarked("*define\nsavename \"a\",\"b\" ‸\"c\"\ngame\n*start\nend\n", "構文エラー",
                             "コンマが必要なところにコンマが有りません。");
  EXPECT_EQ(o.actual, o.expected);
}

TEST(SlotMenu, SavingAsksFirstAndANoShowsTheSlotsAgain) {
  struct Case {
    const char* name;
    std::string events;
    bool saved;
  };
  std::vector<Case> cases = {
      {"yes saves", "wait\n" + clickSlot(1) + "wait\n" + kYes, true},
      {"no, then a right click, saves nothing", "wait\n" + clickSlot(1) + "wait\n" + kNo + "wait\nrclick 5 5\n", false},
      {"a right click on the slots saves nothing", "wait\nrclick 320 200\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    GameOptions options;
    options.events = c.events;
    GameResult r = runGameIn(folder, {sjisFile("0.txt", "*define\ngame\n*start\nmov %3,33\nsystemcall save\nmov %4,44\nend\n")},
                             options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(dumpVariables(), "%3=33\n%4=44\n") << "the game goes on after the menu";
    EXPECT_EQ(folder.exists("save2.dat"), c.saved);
    EXPECT_FALSE(folder.exists("save1.dat"));
  }
}

TEST(SlotMenu, TheLoadMenuOffersOnlySlotsThatHaveAFile) {
  TempFolder folder;
  GameOptions options;
  // Slot 2 is saved at the page; then the load menu: a click on the empty
  // slot 1 does nothing, slot 2 is chosen and confirmed.
  options.events = "wait\nsave 2\nclick 1 1\nwait\n" + clickSlot(0) + clickSlot(1) + "wait\n" + kYes + "wait\nclick 1 1\n";
  GameResult r = runGameIn(folder, {sjisFile("0.txt", "*define\ngame\n*start\n一@\ninc %200\nif %200 >= 2 end\n"
                                                      "mov %5,7\nsystemcall load\nmov %6,6\nend\n")},
                           options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.messages, "");
  EXPECT_EQ(r.transcript, "一@\n一@\n");
  EXPECT_EQ(dumpVariables(), "%200=2\n") << "the load gave back the page's variables and went on from there";
}

}  // namespace
