// The save point a slot file holds is the state at the start of the page on
// show, however much the game changed its variables, its place and its
// subroutines after that page began and before the player saved.
#include <cstring>

#include "game_fixture.h"
#include "script/save_state.h"
#include "script/script.h"

namespace {

struct SavePointCase {
  std::string name;
  std::string script;  // after the prelude
  std::string events;
  // What the slot must hold: the place (the statement that begins with
  // this text), %0, $0 and the depth of the subroutines.
  std::string place;
  int32_t number;
  std::string text;
  int32_t depth;
};
void PrintTo(const SavePointCase& c, std::ostream* os) { *os << c.name; }

const std::string kSaveAtTheSecondWait = "wait\nclick 1 1\nwait\nsave 1\nclick 1 1\nwait\nclick 1 1\n";

const SavePointCase kCases[] = {
    {"VariablesChangedFurtherDownThePage",
     "mov %0,1\nmov %0,2:mov $0,\"page\"\nあいう@\nmov %0,3:mov $0,\"later\"\nclick\nend\n", kSaveAtTheSecondWait,
     "あいう@", 2, "page", 0},
    {"SubroutineReturnedSinceThePageBegan",
     "gosub *page\nmov %0,9:mov $0,\"after\"\nclick\nend\n*page\nmov %0,4:mov $0,\"in\"\nいう@\nreturn\n",
     kSaveAtTheSecondWait, "いう@", 4, "in", 1},
    {"VariablesChangedOnANewPage", "mov %0,1\nえお\\\nmov %0,5:mov $0,\"new page\"\nclick\nmov %0,6\nか@\nend\n",
     kSaveAtTheSecondWait, "click", 5, "new page", 0},
    {"CountedWithThePenAtTheTopThenWaited",
     "*count\ninc %0\nif %0 < 500 goto *count\nmov $0,\"counted\"\ngosub *wait\nmov %0,9\nき@\nend\n*wait\nclick\n"
     "return\n",
     "wait\nsave 1\nclick 1 1\nwait\nclick 1 1\n", "click", 500, "counted", 1},
};

// The slot the game writes, or "" when it wrote none.
std::string playAndSave(const SavePointCase& c) {
  TempFolder folder;
  GameOptions options;
  options.events = c.events;
  GameResult r = runGameIn(folder, {sjisFile("0.txt", kPrelude + c.script)}, options);
  EXPECT_EQ(r.messages, "") << c.name;
  EXPECT_EQ(r.status, 0) << c.name;
  return folder.exists("save1.dat") ? folder.read("save1.dat") : std::string();
}

// Takes the save point before every statement that begins on an empty page:
// what the save point stands for, done the long way.
void takeSavePointAtEveryStatement(int32_t) {
  Engine& e = *theEngine;
  if (e.defineBlockDone && e.penColumn == 0 && e.penRow == 0) captureSavePoint();
}

struct EveryStatementTakesTheSavePoint {
  EveryStatementTakesTheSavePoint() { statementHook = takeSavePointAtEveryStatement; }
  ~EveryStatementTakesTheSavePoint() { statementHook = nullptr; }
};

class SavePoint : public testing::TestWithParam<SavePointCase> {};

TEST_P(SavePoint, TheSlotHoldsTheStateAtTheStartOfThePage) {
  const SavePointCase& c = GetParam();
  std::string slot = playAndSave(c);
  ASSERT_FALSE(slot.empty());

  // Read back into the engine the run left behind.
  Engine& e = *theEngine;
  int32_t scriptLength = (int32_t)strlen(e.scriptText);
  size_t place = std::string(e.scriptText).find(toSjis(c.place));
  ASSERT_NE(place, std::string::npos);
  FieldStream in;
  in.in = (const uint8_t*)slot.data();
  in.size = slot.size();
  in.scriptLength = scriptLength;
  in.store = true;
  serializeState(in);
  ASSERT_FALSE(in.damaged);
  EXPECT_EQ(e.scriptPos, (int32_t)place);
  EXPECT_EQ(e.numVars[0], c.number);
  EXPECT_EQ(e.strVars[0], c.text);
  EXPECT_EQ(e.callDepth, c.depth);

  std::string everyStatement;
  {
    EveryStatementTakesTheSavePoint hook;
    everyStatement = playAndSave(c);
  }
  EXPECT_TRUE(slot == everyStatement) << "the slot differs from the one the save point taken at every statement gives";
}

INSTANTIATE_TEST_SUITE_P(Cases, SavePoint, testing::ValuesIn(kCases), caseName<SavePointCase>);

}  // namespace
