// The CD drive dialog: what it lists under which letter, what OK and Cancel
// leave in `cdDrive` (and so in "envdata"), the mouse and keys of the
// in-window dialog, and the letters mapped back to devices and images.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "platform/headless/headless.h"
#include "script/engine_text.h"
#include "shell/cd_drive_dialog.h"
#include "shell/process_resources.h"
#include "shell_fixture.h"

namespace {

// The "CD drive" field at the end of an "envdata" file.
std::string envDrive(const std::string& bytes) {
  if (bytes.size() < 2 || bytes.back() != '\0') return "(damaged)";
  size_t start = bytes.rfind('\0', bytes.size() - 2);
  return bytes.substr(start + 1, bytes.size() - start - 2);
}

std::string envdataWithDrive(const std::string& drive) {
  std::string out;
  for (int32_t v : {0, 1, 1, 0}) out += std::string((const char*)&v, 4);
  out += std::string(1, '\0');
  int32_t cd = 1;
  out += std::string((const char*)&cd, 4) + drive + '\0';
  return out;
}

// A game whose only statement lets the window handle its messages, so that
// the menu command of the events runs.
const char kScript[] = "*define\ngame\n*start\nmenu_click_def\nend\n";

class CdDriveRun : public ::testing::Test {
 protected:
  GameFolder game;
  void SetUp() override {
    headless.cdDrives = {"/dev/sr0"};
    game.write("0.txt", kScript);
    game.write("b.cue", "FILE \"b.bin\" BINARY\n");
    game.write("A.CUE", "FILE \"a.bin\" BINARY\n");
    game.write("notes.txt", "not a disc\n");
  }
  void TearDown() override { headless.cdDrives.clear(); }
};

TEST_F(CdDriveRun, ListsDefaultThenDrivesThenImagesUnderLettersFromD) {
  game.write("envdata", envdataWithDrive("F:\\"));
  ASSERT_EQ(game.run("menu 40020\n"), 0);
  EXPECT_EQ(headless.messageLog,
            "== ＣＤドライブ選択 ==\n"
            "  0 デフォルト\n"
            "  1 D:\\ /dev/sr0\n"
            "  2 E:\\ A.CUE\n"
            "* 3 F:\\ b.cue\n");
}

struct ChoiceCase {
  const char* name;
  const char* before;  // cdDrive from "envdata"
  const char* events;
  const char* after;   // cdDrive written at exit
};

class CdDriveChoice : public CdDriveRun, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(CdDriveChoice, OkStoresTheRootAndCancelKeepsTheDrive) {
  game.write("envdata", envdataWithDrive(GetParam().before));
  ASSERT_EQ(game.run(GetParam().events), 0);
  EXPECT_EQ(envDrive(game.read("envdata")), GetParam().after) << headless.messageLog;
}

INSTANTIATE_TEST_SUITE_P(Choices, CdDriveChoice,
                         ::testing::Values(ChoiceCase{"SelectImage", "", "menu 40020\nselect 2\n", "E:\\"},
                                           ChoiceCase{"SelectDrive", "F:\\", "menu 40020\nselect 1\n", "D:\\"},
                                           ChoiceCase{"DefaultClears", "E:\\", "menu 40020\nselect 0\n", ""},
                                           ChoiceCase{"NoSelectionCancels", "E:\\", "menu 40020\n", "E:\\"},
                                           ChoiceCase{"PastTheListCancels", "E:\\", "menu 40020\nselect 9\n", "E:\\"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CdDriveRun, LettersMapBackToWhatTheyStandFor) {
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(game.path.c_str()), 0);
  struct {
    const char* root;
    bool found;
    const char* source;
  } cases[] = {
      {"D:\\", true, "/dev/sr0"}, {"E:\\", true, "A.CUE"}, {"f:\\", true, "b.cue"}, {"G:\\", false, ""},
      {"C:\\", false, ""},        {"", false, ""},         {"E:", false, ""},       {"E:/", false, ""},
  };
  for (const auto& c : cases) {
    std::string source;
    EXPECT_EQ(cdDriveDevice(c.root, source), c.found) << c.root;
    if (c.found) {
      EXPECT_EQ(source, c.source) << c.root;
    }
  }
  ASSERT_EQ(chdir(here), 0);
}

// The in-window dialog, driven message by message at the places it draws.
class CdDriveWindow : public ::testing::Test {
 protected:
  CdDriveDialog dialog;
  CdDriveDialogLayout layout;

  void SetUp() override {
    headlessReset();
    headless.echoMessages = false;
    discardEngine();  // gives back the lock and folder of an earlier run
    theEngine = new Engine();
    theEngine->instanceMutex = -1;
    theEngine->screenWidth = 640;
    theEngine->screenHeight = 480;
  }
  void TearDown() override { headless.cdDrives.clear(); }

  void open(int drives, const char* current = "") {
    headless.cdDrives.clear();
    for (int i = 0; i < drives; i++) headless.cdDrives.push_back("/dev/sr" + std::to_string(i));
    snprintf(theEngine->cdDrive, sizeof theEngine->cdDrive, "%s", current);
    initCdDriveDialog(dialog);
    layout = layOutCdDriveDialog(dialog);
  }
  bool send(uint32_t id, int x = 0, int y = 0, uint32_t wParam = 0) {
    return cdDriveDialogProc(dialog, PlatformMessage{id, wParam, x, y});
  }
  bool click(int x, int y) {
    send(MSG_MOUSEMOVE, x, y);
    send(MSG_LBUTTONDOWN, x, y);
    return send(MSG_LBUTTONUP, x, y);
  }
  bool key(uint32_t code) { return send(MSG_KEYDOWN, 0, 0, code); }
  int fieldX() { return layout.fieldX + 10; }
  int fieldY() { return layout.fieldY + kCdFieldHeight / 2; }
  int rowY(int row) { return layout.listY + 1 + row * kCdRowHeight + kCdRowHeight / 2; }
  int okX() { return layout.okX + kCdButtonWidth / 2; }
  int cancelX() { return layout.cancelX + kCdButtonWidth / 2; }
  int buttonY() { return layout.buttonY + kCdButtonHeight / 2; }
};

TEST_F(CdDriveWindow, FieldOpensTheListAndALineIsChosenThenOk) {
  open(3);
  EXPECT_TRUE(click(fieldX(), fieldY()));
  EXPECT_TRUE(dialog.listOpen);
  EXPECT_TRUE(click(fieldX(), rowY(2)));
  EXPECT_FALSE(dialog.listOpen);
  EXPECT_EQ(dialog.selected, 2);
  EXPECT_STREQ(theEngine->cdDrive, "");  // nothing is stored before OK
  EXPECT_FALSE(click(okX(), buttonY()));
  EXPECT_STREQ(theEngine->cdDrive, "E:\\");
}

TEST_F(CdDriveWindow, ButtonsUnderTheOpenListAreNotPressed) {
  open(3, "D:\\");
  click(fieldX(), fieldY());
  // The open list covers the buttons: a click there picks a line instead.
  int line = dialog.firstShown + (buttonY() - layout.listY - 1) / kCdRowHeight;
  EXPECT_TRUE(click(okX(), buttonY()));
  EXPECT_EQ(dialog.selected, line);
  EXPECT_STREQ(theEngine->cdDrive, "D:\\");
}

TEST_F(CdDriveWindow, CancelAndEscapeKeepTheDrive) {
  open(2, "E:\\");
  EXPECT_EQ(dialog.selected, 2);
  key(KEY_UP);
  EXPECT_FALSE(click(cancelX(), buttonY()));
  EXPECT_STREQ(theEngine->cdDrive, "E:\\");

  open(2, "E:\\");
  click(fieldX(), fieldY());
  EXPECT_TRUE(key(KEY_ESCAPE));  // closes the list only
  EXPECT_FALSE(dialog.listOpen);
  EXPECT_FALSE(key(KEY_ESCAPE));
  EXPECT_STREQ(theEngine->cdDrive, "E:\\");
}

TEST_F(CdDriveWindow, KeysMoveTheSelectionWithinTheListAndEnterIsOk) {
  open(2, "D:\\");
  key(KEY_UP);
  key(KEY_UP);  // stops at デフォルト
  EXPECT_EQ(dialog.selected, 0);
  for (int i = 0; i < 5; i++) key(KEY_DOWN);  // stops at the last line
  EXPECT_EQ(dialog.selected, 2);
  EXPECT_FALSE(key(KEY_RETURN));
  EXPECT_STREQ(theEngine->cdDrive, "E:\\");

  open(2, "E:\\");
  key(KEY_UP);
  key(KEY_UP);
  EXPECT_FALSE(key(KEY_RETURN));
  EXPECT_STREQ(theEngine->cdDrive, "");
}

TEST_F(CdDriveWindow, LongListScrollsToKeepTheSelectionShown) {
  open(40, "Z:\\");  // more sources than letters: D: to Z: only
  ASSERT_EQ(dialog.count, kCdDriveLineCapacity);
  EXPECT_EQ(dialog.selected, kCdDriveLineCapacity - 1);
  EXPECT_EQ(dialog.lines[kCdDriveLineCapacity - 1], "Z:\\ /dev/sr22");
  click(fieldX(), fieldY());
  EXPECT_EQ(dialog.firstShown, kCdDriveLineCapacity - kCdListRowsShown);
  for (int i = 0; i < kCdDriveLineCapacity; i++) key(KEY_UP);
  EXPECT_EQ(dialog.firstShown, 0);
  send(MSG_MOUSEWHEEL, fieldX(), rowY(1), (uint32_t)-3);
  EXPECT_EQ(dialog.firstShown, 3);
  click(fieldX(), rowY(0));
  EXPECT_EQ(dialog.selected, 3);
  for (int i = 0; i < kCdDriveLineCapacity; i++) EXPECT_LT(strlen(dialog.roots[i]), sizeof theEngine->cdDrive);
}

// A game controller's d-pad goes between the field and the buttons with the
// pointer; A (Enter) opens the list from the field, where the d-pad chooses
// and A closes it again; every line chosen is said.
TEST_F(CdDriveWindow, TheControllersDpadGoesBetweenTheFieldAndTheButtons) {
  auto pad = [&](uint32_t key) { return send(MSG_KEYDOWN, kKeyFromController, 0, key); };
  headless.readAloud = true;
  open(2, "D:\\");
  pad(KEY_UP);
  EXPECT_EQ(dialog.focused, CD_FOCUS_FIELD);
  auto centre = [](int left, int width) { return (2 * left + width - 1) / 2; };
  EXPECT_EQ(headless.pointerX, centre(layout.fieldX, layout.fieldWidth));
  EXPECT_EQ(headless.pointerY, centre(layout.fieldY, kCdFieldHeight));
  EXPECT_TRUE(key(KEY_RETURN));
  EXPECT_TRUE(dialog.listOpen);
  pad(KEY_DOWN);
  pad(KEY_RIGHT);  // nothing sideways in the list
  EXPECT_EQ(dialog.selected, 2);
  EXPECT_TRUE(key(KEY_RETURN));
  EXPECT_FALSE(dialog.listOpen);
  EXPECT_STREQ(theEngine->cdDrive, "D:\\");
  pad(KEY_DOWN);  // OK, the default, whichever button is nearer
  EXPECT_EQ(dialog.focused, CD_FOCUS_OK);
  EXPECT_EQ(headless.pointerX, centre(layout.okX, kCdButtonWidth));
  EXPECT_EQ(headless.pointerY, centre(layout.buttonY, kCdButtonHeight));
  EXPECT_EQ(headless.speechLog.substr(headless.speechLog.find('\t') + 1), "E:\\ /dev/sr1\n");
  EXPECT_FALSE(key(KEY_RETURN));
  EXPECT_STREQ(theEngine->cdDrive, "E:\\");

  open(2, "D:\\");
  pad(KEY_RIGHT);
  EXPECT_EQ(dialog.focused, CD_FOCUS_CANCEL);
  pad(KEY_RIGHT);
  EXPECT_EQ(dialog.focused, CD_FOCUS_CANCEL);
  key(KEY_UP);  // the keyboard's arrows still choose the line
  EXPECT_EQ(dialog.selected, 0);
  EXPECT_FALSE(key(KEY_RETURN));
  EXPECT_STREQ(theEngine->cdDrive, "D:\\") << "ｷｬﾝｾﾙ had the focus";
}

}  // namespace
