// A game controller plugged in while a game runs (SDL's virtual joystick,
// on SDL's off-screen video driver) plays a small game through its waits:
// the d-pad steps through a selection, picture buttons and the right-click
// menu's entries and A takes the item the pointer was put on; Start opens
// the right-click menu; in the exit question the d-pad goes to いいえ, then
// A answers はい. The game runs in a child process, since the program ends
// by leaving the process. A second game takes the CD drive dialog and an
// input dialog with the d-pad.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine.h"
#include "platform/sdl/sdl_backend.h"
#include "shell/menu.h"
#include "shell/shell.h"
#include "text/input_dialog.h"

// The game's process ends the way the program does, through exit(); what the
// video driver's libraries keep to the end of a process is no leak of the
// engine's, so a sanitizer build does not look for leaks there.
static bool playingInChild = false;
extern "C" int __lsan_is_turned_off() { return playingInChild; }

namespace {

const char* const kScript =
    "*define\n"
    "rmenu \"ログ\",lookback,\"スキップ\",skip\n"
    "game\n"
    "*start\n"
    "textspeed 0\n"
    "setwindow 8,16,23,16,26,26,0,2,0,0,0,#000000,0,0,639,479\n"
    "はじめ@\n"
    "select \"いち\",*one,\"に\",*two,\"さん\",*three\n"
    "*one\nmov %1,1\ngoto *buttons\n"
    "*two\nmov %1,2\ngoto *buttons\n"
    "*three\nmov %1,3\n"
    "*buttons\n"
    "btndef \"buttons.bmp\"\n"
    "btn 1,100,100,60,40,0,0\n"
    "btn 2,400,100,60,40,0,0\n"
    "btn 3,400,300,60,40,0,0\n"
    "btnwait %2\n"
    "textclear\n"
    "あ@\n"
    "い@\n"
    "う@\n"
    "select \"おわり\",*end\n"
    "*end\n"
    "end\n";

// A 640 x 480 24-bit picture, all grey.
std::string greyPicture() {
  const int w = 640, h = 480, stride = w * 3;
  std::string bmp(54 + (size_t)stride * h, '\x80');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) bmp[at + i] = (char)(v >> (8 * i));
  };
  memset(bmp.data(), 0, 54);
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, (uint32_t)bmp.size());
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  bmp[26] = 1;
  bmp[28] = 24;
  return bmp;
}

SDL_Joystick* pad = nullptr;
FILE* record = nullptr;
int waitNumber = 0;

void press(SDL_GameControllerButton button) {
  SDL_JoystickSetVirtualButton(pad, button, SDL_PRESSED);
  SDL_JoystickUpdate();
  SDL_JoystickSetVirtualButton(pad, button, SDL_RELEASED);
  SDL_JoystickUpdate();
}

void clickWithTheMouse() {
  for (Uint8 state : {SDL_PRESSED, SDL_RELEASED}) {
    SDL_Event click{};
    click.type = state == SDL_PRESSED ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.state = state;
    click.button.x = 300;
    click.button.y = 300;
    SDL_PushEvent(&click);
  }
}

void plugInTheController() {
  int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                         SDL_CONTROLLER_BUTTON_MAX, 0);
  pad = SDL_JoystickOpen(device);
}

void requestExit() {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

// Each wait of the game, in order: what it was, what the game had chosen
// so far, and what the controller does there.
void onWait(int kind) {
  const Engine& e = *theEngine;
  fprintf(record, "%d kind=%d %%1=%d %%2=%d skip=%d\n", waitNumber, kind, e.numVars[1], e.numVars[2], e.skipMode);
  fflush(record);
  switch (waitNumber++) {
    case 0:  // はじめ: the controller is plugged in; a mouse click goes on
      plugInTheController();
      clickWithTheMouse();
      break;
    case 1:  // the selection: down to いち, down to に, A
      press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
      press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
      press(SDL_CONTROLLER_BUTTON_A);
      break;
    case 2:  // the buttons: right to the first, right to the second, down to the third, A
      press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
      press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
      press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
      press(SDL_CONTROLLER_BUTTON_A);
      break;
    case 3:  // あ: Start opens the right-click menu
      press(SDL_CONTROLLER_BUTTON_START);
      break;
    case 4:  // its list: down to ログ, down to スキップ, A
      press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
      press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
      press(SDL_CONTROLLER_BUTTON_A);
      break;
    default:
      if (kind == WAIT_SELECT) {
        requestExit();  // the exit question
      } else if (kind == WAIT_DIALOG && e.skipMode == 0) {
        static int questions = 0;
        if (questions++ == 0) {
          // いいえ, then ask again.
          press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
          press(SDL_CONTROLLER_BUTTON_A);
          requestExit();
        } else {
          press(SDL_CONTROLLER_BUTTON_A);  // はい, the first button
        }
      }
      break;
  }
}

void pushTyped(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  snprintf(event.text.text, sizeof event.text.text, "%s", utf8);
  SDL_PushEvent(&event);
}

const char* const kDialogScript =
    "*define\n"
    "game\n"
    "*start\n"
    "textspeed 0\n"
    "はじめ@\n"
    "つぎ@\n"
    "inputstr $1,\"名前\",8,0\n"
    "あ@\n"
    "end\n";

// The waits of the dialog game: the CD drive dialog (from the menu), then
// the input dialog, each gone through with the d-pad and A.
void onDialogWait(int kind) {
  const Engine& e = *theEngine;
  int x = 0, y = 0;
  platformPointerPosition(&x, &y);
  fprintf(record, "%d kind=%d cd=[%s] text=[%s] pointer=%d,%d\n", waitNumber, kind, e.cdDrive, e.strVars[1].c_str(), x,
          y);
  fflush(record);
  switch (waitNumber++) {
    case 0:  // はじめ: the controller is plugged in; a mouse click goes on
      plugInTheController();
      clickWithTheMouse();
      break;
    case 1:  // つぎ: the CD drive dialog is chosen from the menu
      sdlPush(MSG_COMMAND, MENU_CD_DRIVE, 0, 0);
      break;
    case 2:  // the CD drive dialog: up to the field, A opens the list, down a line, A, down to OK, A
      press(SDL_CONTROLLER_BUTTON_DPAD_UP);
      press(SDL_CONTROLLER_BUTTON_A);
      press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
      press(SDL_CONTROLLER_BUTTON_A);
      press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
      press(SDL_CONTROLLER_BUTTON_A);
      clickWithTheMouse();  // then on past つぎ
      break;
    case 3:  // the input dialog: "ab" typed, left, "c" typed, right past the end to 決定, A
      pushTyped("ab");
      press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
      pushTyped("c");
      press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
      press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
      press(SDL_CONTROLLER_BUTTON_A);
      break;
    default:
      press(SDL_CONTROLLER_BUTTON_A);  // あ, and the game ends
      break;
  }
}

[[noreturn]] void playInChild(const std::string& folder, void (*hook)(int kind)) {
  playingInChild = true;
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The off-screen window never has the keyboard focus.
  setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  setenv("TMPDIR", folder.c_str(), 1);
  if (chdir(folder.c_str()) != 0) _exit(90);
  record = fopen("waits.txt", "w");
  if (!record) _exit(91);
  sdlWaitHook = hook;
  startEngine();
}

struct Wait {
  int kind = -1, var1 = 0, var2 = 0, skip = 0;
};

std::vector<Wait> readWaits(const std::string& path) {
  std::vector<Wait> waits;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    Wait w;
    int n = 0;
    if (sscanf(line.c_str(), "%d kind=%d %%1=%d %%2=%d skip=%d", &n, &w.kind, &w.var1, &w.var2, &w.skip) == 5)
      waits.push_back(w);
  }
  return waits;
}

TEST(SdlController, PlaysASelectionButtonsTheRightClickMenuAndADialog) {
  char folderTemplate[] = "/tmp/qr-sdl-pad-XXXXXX";
  ASSERT_NE(mkdtemp(folderTemplate), nullptr);
  std::string folder = folderTemplate;
  {
    std::ofstream script(folder + "/0.txt", std::ios::binary);
    // Shift_JIS of the script's Japanese, converted by the engine's own table.
    script << platformUtf8ToSjis(kScript);
    std::ofstream picture(folder + "/buttons.bmp", std::ios::binary);
    picture << greyPicture();
  }
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) playInChild(folder, onWait);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  std::vector<Wait> waits = readWaits(folder + "/waits.txt");
  std::ifstream log(folder + "/waits.txt");
  std::stringstream record;
  record << log.rdbuf();
  SCOPED_TRACE("the waits:\n" + record.str());
  std::string removal = "rm -rf '" + folder + "'";
  ASSERT_TRUE(WIFEXITED(status)) << "the game did not end by itself";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_GE(waits.size(), 7u);
  EXPECT_EQ(waits[1].kind, WAIT_SELECT);
  EXPECT_EQ(waits[2].kind, WAIT_BUTTON);
  EXPECT_EQ(waits[2].var1, 2) << "the selection took に";
  EXPECT_EQ(waits[3].kind, WAIT_CLICK);
  EXPECT_EQ(waits[3].var2, 3) << "the button wait took the third button";
  EXPECT_EQ(waits[4].kind, WAIT_MENU);
  // The click wait the menu was opened on ends; い and う pass by without
  // waiting for the player: the next wait is the last selection.
  EXPECT_EQ(waits[5].kind, WAIT_SELECT) << "the right-click menu took スキップ: the text after it passes by";
  int dialogs = 0;
  for (const Wait& w : waits) dialogs += w.kind == WAIT_DIALOG;
  EXPECT_EQ(dialogs, 2) << "いいえ kept the game going; はい ended it";
  EXPECT_EQ(system(removal.c_str()), 0);
}

TEST(SdlController, GoesThroughTheCdDriveDialogAndTheInputDialog) {
  char folderTemplate[] = "/tmp/qr-sdl-pad-XXXXXX";
  ASSERT_NE(mkdtemp(folderTemplate), nullptr);
  std::string folder = folderTemplate;
  {
    std::ofstream script(folder + "/0.txt", std::ios::binary);
    script << platformUtf8ToSjis(kDialogScript);
    std::ofstream disc(folder + "/disc.cue", std::ios::binary);
    disc << "FILE \"disc.bin\" BINARY\n";
  }
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) playInChild(folder, onDialogWait);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  std::ifstream log(folder + "/waits.txt");
  std::vector<std::string> waits;
  for (std::string line; std::getline(log, line);) waits.push_back(line);
  std::string all;
  for (const std::string& w : waits) all += w + "\n";
  SCOPED_TRACE("the waits:\n" + all);
  std::string removal = "rm -rf '" + folder + "'";
  ASSERT_TRUE(WIFEXITED(status)) << "the game did not end by itself";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(waits.size(), 5u);
  EXPECT_EQ(waits[2].rfind("2 kind=" + std::to_string(WAIT_DIALOG) + " cd=[]", 0), 0u);
  // The line under デフォルト was taken: the first source, under D: (the disc
  // image, unless the system has a CD drive).
  EXPECT_EQ(waits[3].rfind("3 kind=" + std::to_string(WAIT_DIALOG) + " cd=[D:\\]", 0), 0u);
  // The caret went back a character for the c; A took the answer from 決定,
  // the pointer on its centre.
  theEngine = new Engine();
  theEngine->screenWidth = 640;
  theEngine->screenHeight = 480;
  theEngine->inputMaxLength = 8;
  InputDialogLayout l = layOutInputDialog();
  char expected[128];
  snprintf(expected, sizeof expected, "4 kind=%d cd=[D:\\] text=[acb] pointer=%d,%d", WAIT_CLICK,
           (2 * l.buttonX + l.buttonWidth - 1) / 2, (2 * l.buttonY + l.buttonHeight - 1) / 2);
  EXPECT_EQ(waits[4], expected);
  delete theEngine;
  theEngine = nullptr;
  EXPECT_EQ(system(removal.c_str()), 0);
}

}  // namespace
