// The bundled demo game, played in the engine along paths through its
// branching scene: each path must reach `end`, leave the choices in the
// variables and show no message but the name dialog's prompt.
#include <filesystem>

#include "graphics_fixture.h"

using namespace graphics_test;

namespace {

// Where the demo's choices are on its 640 x 480 screen. The text window's
// rows start at y = 334, 28 pixels apart; captions and links sit on rows.
// Title captions: rows 1..3. Doors: x 110, 220, 330, 80 wide, y 70..190.
// Links: row 2, x 26..117 and 164..255. Centred menus: the right-click
// menu's first entry at y 156, slots from y 156, 28 apart; はい at (255, 282).
// Skip mode passes the click waits up to the first choice without waiting
// for the player, so the runner's `wait` holds until the name dialog and
// then until the choice after it.
struct DemoPath {
  const char* what;
  const char* events;
  int32_t hillOrWoods, door, link;
};

const DemoPath kPaths[] = {
    {"the tour skipped to the first choice, the hill, the sun door, the lake; saved by the runner",
     R"(wait
click 60 376
menu 40006
wait
text ほし
key enter
wait
click 60 404
wait
click 300 200
wait
move 370 130
click 370 130
wait
click 300 200
wait
move 60 404
click 60 404
wait
click 300 200
wait
save 3
click 300 200
wait
click 60 404
wait
click 300 200
)",
     1, 3, 1},
    // The load at the end of this path takes the game back to the page it
    // was saved on; without it the clicks after it would not reach `end`.
    {"straight to the scene, the woods, the star door, the tower; saved and loaded through the menus",
     R"(wait
click 60 404
wait
click 300 200
wait
text ほし
key enter
wait
click 300 200
wait
click 60 432
wait
click 300 200
wait
move 260 130
click 260 130
wait
click 300 200
wait
move 200 404
click 200 404
wait
click 300 200
wait
rclick 300 200
wait
click 320 170
wait
click 320 226
wait
click 255 282
wait
click 300 200
wait
click 60 376
wait
click 320 226
wait
click 255 282
wait
click 300 200
wait
click 60 404
wait
click 300 200
)",
     2, 2, 2},
};

TEST(DemoGame, EveryPathReachesItsEndWithTheChoicesMade) {
  std::string demo = std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) + "/../demo";
  for (const DemoPath& path : kPaths) {
    // Run from a copy: the engine writes its settings and saves into the game folder.
    GameFolder folder;
    for (const auto& entry : std::filesystem::directory_iterator(demo))
      std::filesystem::copy(entry.path(), folder.path() + "/" + entry.path().filename().string());
    ASSERT_EQ(folder.run(path.events, 600000), 0) << path.what;
    EXPECT_EQ(headless.messageLog, "== 文字列入力 ==\nお名前を全角で入力してください（８文字まで）\n") << path.what;
    Engine& e = *theEngine;
    EXPECT_EQ(e.strVars[10], platformUtf8ToSjis("ほし")) << path.what;
    EXPECT_EQ(e.numVars[20], path.hillOrWoods) << path.what;
    EXPECT_EQ(e.numVars[21], path.door) << path.what;
    EXPECT_EQ(e.numVars[22], path.link) << path.what;
    EXPECT_TRUE(folder.exists("save3.dat")) << path.what;
    EXPECT_NE(windowPixel(500, 90), (Rgb{0, 0, 0})) << path.what;  // the sun of the last background
  }
}

}  // namespace
