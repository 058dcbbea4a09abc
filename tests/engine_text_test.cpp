// The engine's own texts, converted to Shift_JIS once and kept.
#include <gtest/gtest.h>

#include <cstring>

#include "game_fixture.h"
#include "script/engine_text.h"

TEST(EngineText, IsKeptByContentNotByWhereTheTextLies) {
  char buffer[32];
  strcpy(buffer, "はい");
  const char* yes = engineText(buffer);
  EXPECT_EQ(std::string(yes), toSjis("はい"));
  // The same place with another text gives that text; the first stays.
  strcpy(buffer, "いいえ");
  EXPECT_EQ(std::string(engineText(buffer)), toSjis("いいえ"));
  EXPECT_EQ(std::string(yes), toSjis("はい"));
  // Another copy of a text gives the kept conversion.
  EXPECT_EQ(engineText("はい"), yes);
}
