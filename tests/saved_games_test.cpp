// Saved games: the bytes of a slot file, every field through a save and a
// load, the screen and the script position a load gives back, and slot
// files that are cut short, damaged or not ours.
#include <unistd.h>

#include <climits>
#include <cstring>

#include "game_fixture.h"
#include "graphics_fixture.h"
#include "script/save_state.h"
#include "script/script.h"

namespace {

using graphics_test::Rgb;
using graphics_test::solidBmp;

// A slot file's bytes, built field by field as the format lays them out.
struct SlotBytes {
  std::string bytes;
  void integer(int32_t v) {
    for (int i = 0; i < 4; i++) bytes.push_back((char)(((uint32_t)v >> (8 * i)) & 0xFF));
  }
  void text(const std::string& sjis) {
    bytes += sjis;
    bytes.push_back(0);
  }
};

std::string sjis(const std::string& utf8) { return toSjis(utf8); }

// A picture of one colour whose top-left pixel, the transparent colour of
// the default transparency mode, is black.
std::string keyedBmp(int32_t width, int32_t height, Rgb colour) {
  return graphics_test::bmp24(width, height, [colour](int x, int y) { return x + y == 0 ? Rgb{0, 0, 0} : colour; });
}

// The pictures of the scene tests.
std::vector<GameFile> scenePictures() {
  return {
      binaryFile("cur.bmp", keyedBmp(4, 4, Rgb{255, 0, 0})),
      binaryFile("cur2.bmp", keyedBmp(4, 4, Rgb{0, 255, 0})),
      binaryFile("stand.bmp", keyedBmp(40, 60, Rgb{200, 100, 50})),
      binaryFile("a.bmp", keyedBmp(16, 8, Rgb{10, 200, 30})),
      binaryFile("b.bmp", keyedBmp(8, 16, Rgb{90, 90, 250})),
  };
}

// A page with everything a slot keeps: a window set up, cursors, a
// background of one colour, a standing picture, a shown and a hidden
// sprite, a bar, a number display, a tint, variables, two pending gosubs
// and a page of text history. The save is made at the click wait of the
// second page.
const std::string kSceneScript =
    "*define\n"
    "game\n"
    "*start\n"
    "setwindow 10,20,15,5,22,24,2,4,30,0,1,#336699,5,6,600,400\n"
    "windoweffect 10,300\n"
    "erasetextwindow 0\n"
    "rmode 0\n"
    "setcursor 0,\"cur.bmp\",5,6\n"
    "abssetcursor 1,\"cur2.bmp\",7,8\n"
    "bg #102030,1\n"
    "ld l,\"stand.bmp\",1\n"
    "lsp 3,\"a.bmp\",610,20\n"
    "lsph 7,\"b.bmp\",30,40\n"
    "bar 2,50,10,10,100,8,100,#ff0000\n"
    "prnum 5,123,200,10,20,20,#00ff00\n"
    "monocro #405060\n"
    "nega 1\n"
    "print 1\n"
    "mov %5,-7\n"
    "mov $6,\"abc\"\n"
    "mov %199,199\n"
    "mov %250,9\n"
    "mov $250,\"global\"\n"
    "gosub *sub\n"
    "end\n"
    "*sub\n"
    "gosub *sub2\n"
    "return\n"
    "*sub2\n"
    "#112233あいう\\\n"
    "えお@\n"
    "return\n";

// Byte offset of `marker` (UTF-8) in the Shift_JIS script.
int32_t offsetOf(const std::string& script, const std::string& marker) {
  size_t at = sjis(script).find(sjis(marker));
  EXPECT_NE(at, std::string::npos) << marker;
  return (int32_t)at;
}

// The slot file the scene script must give, from the field table.
std::string expectedSceneSlot() {
  const std::string& script = kSceneScript;
  SlotBytes b;
  b.integer(1);                                    // format version
  b.integer(0);                                    // textBold
  b.integer(1);                                    // textShadow
  b.text(sjis("あいう") + "\\");                    // text history: the first page and its page mark
  b.integer(7);                                    // historyLength
  b.integer(1);                                    // historyPages
  b.integer(0);                                    // rmode
  b.integer(0x11), b.integer(0x33), b.integer(0x22);  // text colour: red, blue, green
  b.text("cur.bmp"), b.text("cur2.bmp");          // cursor tags
  b.integer(10), b.integer(300);                  // window effect
  b.text("");                                      // its mask
  for (int32_t v : {10, 20, 15, 5, 22, 24, 24, 28, 0x336699, 30}) b.integer(v);
  for (int32_t v : {5, 6, 600, 400}) b.integer(v);  // window rectangle
  b.text("");                                      // no window picture
  for (int32_t v : {1, 0, 5, 7, 6, 8}) b.integer(v);  // cursors: relative, x, y
  b.text("#102030");                               // background
  b.text("stand.bmp"), b.text(""), b.text("");
  for (int32_t v : {640 / 4 - 20, 0, 0, 480 - 60, 0, 0}) b.integer(v);  // standing pictures x, then y
  for (int n = 0; n < 256; n++) {
    if (n == 3) {
      b.text("a.bmp"), b.integer(610), b.integer(20), b.integer(1);
    } else if (n == 7) {
      b.text("b.bmp"), b.integer(30), b.integer(40), b.integer(0);
    } else {
      b.text(""), b.integer(0), b.integer(0), b.integer(0);
    }
  }
  for (int i = 0; i < 200; i++) {
    b.integer(i == 5 ? -7 : i == 199 ? 199 : 0);
    b.text(i == 6 ? "abc" : "");
  }
  b.integer(offsetOf(script, "えお@"));            // scriptPos: the start of the page
  b.integer(2);                                    // two pending gosubs, from the bottom
  b.integer(offsetOf(script, "\nend\n*sub\n") + 0);
  b.integer(offsetOf(script, "\nreturn\n*sub2"));
  for (int32_t v : {1, 0x60, 0x50, 0x40, 1}) b.integer(v);  // monocro on, blue, green, red; nega
  b.text(""), b.text("");                          // MIDI, wave
  for (int32_t v : {-1, 0, 0, 0, 0}) b.integer(v);  // CD track, loops
  b.text("");                                      // MP3 (not looping)
  b.integer(0), b.integer(1);                      // eraseTextWindow, textMode
  for (int i = 0; i < 100; i++) {
    if (i == 2)
      for (int32_t v : {50, 10, 10, 100, 8, 100, 0xff0000}) b.integer(v);
    else
      for (int32_t v : {0, -1, 0, 0, 0, 0, 0}) b.integer(v);
  }
  for (int i = 0; i < 100; i++) {
    if (i == 5)
      for (int32_t v : {123, 200, 10, 20, 20, 0x00ff00}) b.integer(v);
    else
      for (int32_t v : {0, -1, 0, 0, 0, 0}) b.integer(v);
  }
  b.integer(2);                                    // menu text speed
  return b.bytes;
}

std::vector<GameFile> sceneGame(const std::string& script) {
  std::vector<GameFile> files = scenePictures();
  files.push_back(sjisFile("0.txt", script));
  return files;
}

TEST(SavedGames, ASlotFileHoldsTheFieldsOfTheSavePointInOrder) {
  TempFolder folder;
  GameOptions options;
  options.events = "menu 40016\nwait\nclick 1 1\nwait\nsave 2\nclick 1 1\n";
  options.limitMs = 20000;
  runGameIn(folder, sceneGame(kSceneScript), options);
  ASSERT_TRUE(folder.exists("save2.dat"));
  std::string expected = expectedSceneSlot();
  std::string written = folder.read("save2.dat");
  ASSERT_EQ(written.size(), expected.size());
  for (size_t i = 0; i < expected.size(); i++)
    ASSERT_EQ((int)(uint8_t)written[i], (int)(uint8_t)expected[i]) << "first difference at byte " << i;
}

// A slot file built from the field table with values from `next` (and
// texts "t<n>"), keeping the fields the reader checks within their ranges.
std::string variedSlot(int32_t scriptLength) {
  uint32_t state = 12345;
  auto next = [&]() {
    state = state * 1103515245u + 12345u;
    return (int32_t)(state >> 1) - 0x20000000;
  };
  int texts = 0;
  auto text = [&]() { return "t" + std::to_string(texts++); };
  SlotBytes b;
  b.integer(1);
  b.integer(next()), b.integer(next());
  std::string history = sjis("ログ") + "\\";
  b.text(history), b.integer((int32_t)history.size()), b.integer(1);
  for (int i = 0; i < 4; i++) b.integer(next());
  b.text(text()), b.text(text());
  b.integer(next()), b.integer(next()), b.text(text());
  b.integer(next()), b.integer(next()), b.integer(7), b.integer(3);
  for (int i = 0; i < 10 - 4; i++) b.integer(next());
  for (int i = 0; i < 4; i++) b.integer(next());
  b.text(text());
  for (int i = 0; i < 6; i++) b.integer(next());
  b.text("#a0b1c2");
  for (int i = 0; i < 3; i++) b.text(text());
  for (int i = 0; i < 6; i++) b.integer(next());
  for (int n = 0; n < 256; n++) b.text(text()), b.integer(next()), b.integer(next()), b.integer(next());
  for (int i = 0; i < 200; i++) b.integer(next()), b.text(text());
  b.integer(scriptLength / 2);
  b.integer(3), b.integer(0), b.integer(scriptLength), b.integer(1);
  for (int i = 0; i < 5; i++) b.integer(next());
  b.text(text()), b.text(text());
  for (int i = 0; i < 4; i++) b.integer(next());
  b.integer(1), b.text(text());  // a looping MP3 keeps its name
  b.integer(next()), b.integer(next());
  for (int i = 0; i < 100 * 7 + 100 * 6; i++) b.integer(next());
  b.integer(0);
  return b.bytes;
}

TEST(SavedGames, EveryFieldIsReadIntoTheStateItWasWrittenFrom) {
  prepareEngineText("*define\ngame\n*start\nend\n");
  Engine& e = *theEngine;
  int32_t length = (int32_t)strlen(e.scriptText);
  std::string bytes = variedSlot(length);
  e.numVars[200] = 42;
  e.strVars[4095] = "kept";
  e.humanZ = 7;
  FieldStream in;
  in.in = (const uint8_t*)bytes.data();
  in.size = bytes.size();
  in.scriptLength = length;
  serializeState(in);
  EXPECT_FALSE(in.damaged);
  EXPECT_EQ(e.strVars[3], "") << "checking alone changes nothing";
  in.pos = 0;
  in.store = true;
  serializeState(in);
  ASSERT_FALSE(in.damaged);
  EXPECT_EQ(in.pos, bytes.size());
  std::vector<uint8_t> again;
  FieldStream out;
  out.writing = true;
  out.out = &again;
  serializeState(out);
  EXPECT_EQ(std::string(again.begin(), again.end()), bytes);
  EXPECT_EQ(e.numVars[200], 42);
  EXPECT_EQ(e.strVars[4095], "kept");
  EXPECT_EQ(e.humanZ, 7);
  EXPECT_EQ(e.callDepth, 3);
  EXPECT_EQ(e.scriptPos, length / 2);
}

// The scene script, then a change of everything on a third page.
const std::string kChangeAfterSave =
    "mov %20,%5\n"
    "mov %21,%250\n"
    "mov $21,$6\n"
    "mov %5,100\n"
    "mov %250,77\n"
    "mov $6,\"changed\"\n"
    "bg white,1\n"
    "csp -1\n"
    "monocro off\n"
    "barclear\n"
    "かきく@\n"
    "return\n";

std::string sceneThenChange() {
  std::string script = kSceneScript;
  std::string tail = "えお@\nreturn\n";
  script.replace(script.find(tail), tail.size(), "えお@\n" + kChangeAfterSave);
  return script;
}

TEST(SavedGames, LoadingGivesBackTheScreenTheVariablesAndThePlaceOfTheSave) {
  TempFolder folder;
  GameOptions options;
  options.events = "wait\nclick 1 1\nwait\nshot " + folder.file("saved.bmp") +
                   "\nsave 1\nclick 1 1\nwait\nshot " + folder.file("changed.bmp") +
                   "\nload 1\nwait\nshot " + folder.file("loaded.bmp") + "\nclick 1 1\nwait\nclick 1 1\n";
  options.limitMs = 30000;
  GameResult r = runGameIn(folder, sceneGame(sceneThenChange()), options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.messages, "");
  EXPECT_EQ(r.transcript, "#112233あいう\\\nえお@\nかきく@\nえお@\nかきく@\n");
  std::string saved = folder.read("saved.bmp");
  ASSERT_FALSE(saved.empty());
  EXPECT_NE(folder.read("changed.bmp"), saved);
  EXPECT_TRUE(folder.read("loaded.bmp") == saved) << "the loaded page looks as it did when it was saved";
  Engine& e = *theEngine;
  EXPECT_EQ(e.numVars[20], -7) << "the local variable came back";
  EXPECT_EQ(e.numVars[21], 77) << "the global variable kept its value";
  EXPECT_EQ(e.strVars[21], "abc");
  EXPECT_EQ(e.numVars[199], 199);
}

// Slot files that are cut short, damaged or not slot files at all. The
// scene game runs once to a page; each case is then loaded into it from
// slot 9: a refused file leaves the game exactly as it was and says so, an
// accepted one (a short file reads as zeros and empty texts) loads.
class DamagedSlots : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder();
    GameOptions options;
    options.events = "wait\nclick 1 1\nwait\nsave 1\nclick 1 1\n";
    options.limitMs = 20000;
    runGameIn(*folder_, sceneGame(kSceneScript), options);
    good_ = new std::string(folder_->read("save1.dat"));
  }
  static void TearDownTestSuite() {
    delete folder_;
    delete good_;
  }

  struct Outcome {
    bool loaded;
    std::string messages;
  };

  // Loads `bytes` as slot 9 into the engine the run left behind.
  Outcome load(const std::string& bytes) {
    folder_->write("save9.dat", bytes);
    char* here = getcwd(nullptr, 0);
    EXPECT_EQ(chdir(folder_->path().c_str()), 0);
    Outcome o{false, ""};
    headless.messageLog.clear();
    try {
      o.loaded = loadGame(9);
    } catch (const HeadlessExit&) {
      o.loaded = true;  // a loaded picture tag the engine cannot read ends the game with its message
    }
    o.messages = headless.messageLog;
    EXPECT_EQ(chdir(here), 0);
    free(here);
    return o;
  }

  // The state a refused load must leave alone: the save point the engine
  // would capture now, and the window's picture.
  static std::string snapshot() {
    captureSavePoint();
    Engine& e = *theEngine;
    return std::string(e.savePoint.begin(), e.savePoint.end()) + std::string(headless.picture.begin(), headless.picture.end());
  }

  static std::string withInt(std::string bytes, size_t at, int32_t v) {
    for (int i = 0; i < 4; i++) bytes[at + i] = (char)(((uint32_t)v >> (8 * i)) & 0xFF);
    return bytes;
  }

  static TempFolder* folder_;
  static std::string* good_;
};

TempFolder* DamagedSlots::folder_ = nullptr;
std::string* DamagedSlots::good_ = nullptr;

// Where a field of the scene's slot file starts, counted from the table.
struct SceneLayout {
  size_t history = 12, windowImageTag, background, sprites, scriptPos, callDepth, midiName, speedIndex;
};

SceneLayout sceneLayout(const std::string& good) {
  SceneLayout l;
  size_t pos = l.history;
  auto text = [&]() { pos = good.find('\0', pos) + 1; };
  text();                       // history
  pos += 4 * 2 + 4 + 4 * 3;     // length, pages, rmode, colour
  text(), text();               // cursor tags
  pos += 8;
  text();                       // window effect mask
  pos += 4 * 14;
  l.windowImageTag = pos;
  text();
  pos += 4 * 6;
  l.background = pos;
  text(), text(), text(), text();
  pos += 4 * 6;
  l.sprites = pos;
  for (int n = 0; n < 256; n++) text(), pos += 12;
  for (int i = 0; i < 200; i++) pos += 4, text();
  l.scriptPos = pos;
  l.callDepth = pos + 4;
  pos += 8 + 4 * 2 + 4 * 5;
  l.midiName = pos;
  l.speedIndex = good.size() - 4;
  return l;
}

TEST_F(DamagedSlots, ARefusedFileLeavesTheGameAsItWas) {
  const std::string& good = *good_;
  SceneLayout l = sceneLayout(good);
  ASSERT_EQ(good.substr(l.background, 8), std::string("#102030", 8));
  int32_t scriptLength = (int32_t)strlen(theEngine->scriptText);
  auto replaceText = [&](size_t at, const std::string& text) {
    size_t end = good.find('\0', at);
    return good.substr(0, at) + text + good.substr(end);
  };
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::vector<Case> cases = {
      {"script position before the script", withInt(good, l.scriptPos, -1)},
      {"script position past the script", withInt(good, l.scriptPos, scriptLength + 1)},
      {"call depth below zero", withInt(good, l.callDepth, -1)},
      {"call depth beyond the stack", withInt(good, l.callDepth, 1001)},
      {"call depth far beyond the stack", withInt(good, l.callDepth, INT32_MAX)},
      {"call stack entry outside the script", withInt(good, l.callDepth + 8, INT32_MIN)},
      {"menu speed outside the menu", withInt(good, l.speedIndex, 3)},
      {"background colour that is no colour", replaceText(l.background, "#12345")},
      {"background colour of other letters", replaceText(l.background, "#1234zz")},
      {"MIDI name longer than its field", replaceText(l.midiName, std::string(256, 'm'))},
      {"text history longer than the history", replaceText(12, std::string(90003, 'h'))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string before = snapshot();
    Outcome o = load(c.bytes);
    EXPECT_FALSE(o.loaded);
    EXPECT_EQ(o.messages, "== ロードエラー ==\nsave9.datは壊れているため、ロードできません。\n");
    EXPECT_TRUE(snapshot() == before) << "the game is as it was before the load";
  }
}

TEST_F(DamagedSlots, LongPictureTagsAreNoDamage) {
  // The engine keeps image tags whole, however long a script makes them.
  const std::string& good = *good_;
  SceneLayout l = sceneLayout(good);
  auto replaceText = [&](size_t at, const std::string& text) {
    size_t end = good.find('\0', at);
    return good.substr(0, at) + text + good.substr(end);
  };
  Outcome o = load(replaceText(l.sprites, std::string(300, 'x')));
  EXPECT_TRUE(o.loaded);
  EXPECT_EQ(o.messages, "");
  EXPECT_EQ(theEngine->spriteTag[0], std::string(300, 'x'));
}

TEST_F(DamagedSlots, ShortAndForeignFilesNeverCrashTheEngine) {
  const std::string& good = *good_;
  std::vector<std::string> cases;
  for (size_t cut = 0; cut < good.size(); cut += 61) cases.push_back(good.substr(0, cut));
  cases.push_back(good.substr(0, good.size() - 1));
  uint32_t state = 99;
  for (int n = 0; n < 8; n++) {
    std::string noise(1 + n * 997, '\0');
    for (char& c : noise) {
      state = state * 1664525u + 1013904223u;
      c = (char)(state >> 24);
    }
    cases.push_back(noise);
  }
  cases.push_back(graphics_test::solidBmp(8, 8, Rgb{1, 2, 3}));
  cases.push_back(std::string(good.size(), '\xff'));
  cases.push_back("this is not a saved game\n");
  for (size_t i = 0; i < cases.size(); i++) {
    SCOPED_TRACE("case " + std::to_string(i) + ", " + std::to_string(cases[i].size()) + " bytes");
    Outcome o = load(cases[i]);
    if (!o.loaded) {
      EXPECT_NE(o.messages.find("壊れている"), std::string::npos);
    }
    if (o.loaded && theEngine) {
      Engine& e = *theEngine;
      int32_t length = (int32_t)strlen(e.scriptText);
      EXPECT_GE(e.scriptPos, 0);
      EXPECT_LE(e.scriptPos, length);
      EXPECT_GE(e.callDepth, 0);
      EXPECT_LE(e.callDepth, kCallStackCapacity);
    }
  }
  EXPECT_TRUE(load(good).loaded);
  EXPECT_EQ(theEngine->scriptPos, offsetOf(kSceneScript, "えお@"));
}

}  // namespace
