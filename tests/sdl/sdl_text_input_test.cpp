// The SDL backend's text input, on SDL's off-screen video driver: typed
// text and an input method's composition become the engine's messages, and
// the composition shows in the input dialog the window presents. The keys
// that close the engine's own boxes leave nothing behind for the game.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine.h"
#include "shell/cd_drive_dialog.h"
#include "shell/shell.h"
#include "shell/ui_canvas.h"
#include "text/input_dialog.h"

namespace {

// Everything SDL has delivered, as engine messages (timer and paint aside).
std::vector<PlatformMessage> takeMessages() {
  std::vector<PlatformMessage> out;
  platformWaitMessage(platformTicks() + 5);  // pumps SDL's events at once
  PlatformMessage m;
  while (platformPeekMessage(&m, 0, 0, true))
    if (m.id != MSG_TIMER && m.id != MSG_PAINT) out.push_back(m);
  return out;
}

void pushText(Uint32 type, const char* utf8) {
  SDL_Event event{};
  event.type = type;
  if (type == SDL_TEXTINPUT) {
    snprintf(event.text.text, sizeof event.text.text, "%s", utf8);
  } else {
    snprintf(event.edit.text, sizeof event.edit.text, "%s", utf8);
    event.edit.start = (Sint32)strlen(utf8);
  }
  SDL_PushEvent(&event);
}

void pushKey(SDL_Keycode key) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = key;
  SDL_PushEvent(&event);
}

class SdlTextInput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    theEngine = new Engine();
    theEngine->instanceMutex = -1;
    theEngine->screenWidth = 640;
    theEngine->screenHeight = 480;
    platformCreateWindow(640, 480);
    platformShowWindow();
  }
  void TearDown() override {
    platformStopTextInput();
    takeMessages();
  }
};

TEST_F(SdlTextInput, TextAndCompositionBecomeMessagesOnlyWhileOn) {
  pushText(SDL_TEXTINPUT, "x");
  pushKey(SDLK_SPACE);
  std::vector<PlatformMessage> off = takeMessages();
  ASSERT_EQ(off.size(), 2u);  // the key and its character; no text input
  EXPECT_EQ(off[0].id, MSG_KEYDOWN);
  EXPECT_EQ(off[1].id, MSG_CHAR);
  EXPECT_EQ(off[1].wParam, (uint32_t)' ');

  platformStartTextInput(10, 50, 200, 20);
  EXPECT_TRUE(SDL_IsTextInputActive());
  pushText(SDL_TEXTEDITING, "にほん");
  std::vector<PlatformMessage> composing = takeMessages();
  ASSERT_EQ(composing.size(), 1u);
  EXPECT_EQ(composing[0].id, MSG_IMECOMPOSITION);
  EXPECT_EQ(platformCompositionText(), platformUtf8ToSjis("にほん"));

  pushText(SDL_TEXTINPUT, "日本a");
  pushKey(SDLK_SPACE);  // its character comes as text input, not from the key
  pushKey(SDLK_BACKSPACE);
  std::vector<PlatformMessage> typed = takeMessages();
  std::string sjis = platformUtf8ToSjis("日本a");
  ASSERT_EQ(typed.size(), sjis.size() + 3);
  for (size_t i = 0; i < sjis.size(); i++) {
    EXPECT_EQ(typed[i].id, MSG_CHAR);
    EXPECT_EQ(typed[i].wParam, (uint32_t)(unsigned char)sjis[i]);
  }
  EXPECT_EQ(typed[sjis.size()].id, MSG_IMECOMPOSITION);
  EXPECT_EQ(platformCompositionText(), "");
  EXPECT_EQ(typed[sjis.size() + 1].id, MSG_KEYDOWN);
  EXPECT_EQ(typed[sjis.size() + 1].wParam, KEY_SPACE);
  EXPECT_EQ(typed[sjis.size() + 2].wParam, KEY_BACK);

  platformStopTextInput();
  EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(SdlTextInput, TheCompositionShowsInTheDialogTheWindowPresents) {
  if (uiFont() < 0) GTEST_SKIP() << "no Japanese font installed";
  Engine& e = *theEngine;
  e.inputText = platformUtf8ToSjis("名前");
  e.inputMaxLength = 16;
  e.inputCustomSize = 0;
  InputDialog dialog;
  initInputDialog(dialog);
  InputDialogLayout l = layOutInputDialog();
  platformStartTextInput(l.fieldX, l.fieldY, l.fieldWidth, l.fieldHeight);
  pushText(SDL_TEXTEDITING, "にほん");
  for (const PlatformMessage& m : takeMessages()) inputDialogProc(dialog, m);
  ASSERT_EQ(dialog.composition, platformUtf8ToSjis("にほん"));

  UiCanvas canvas(l.width, l.height);
  drawInputDialog(dialog, canvas);
  platformSetPopup(canvas.pixels.data(), 0, 0, l.width, l.height);
  // The window is presented once a display refresh has passed.
  takeMessages();
  platformSleep(40);
  platformSleep(0);

  // Read the presented frame back: the client area lies below the menu
  // strip, which this test leaves empty.
  SDL_Renderer* renderer = SDL_GetRenderer(SDL_GetWindowFromID(1));
  ASSERT_NE(renderer, nullptr);
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer, &width, &height);
  std::vector<uint32_t> frame((size_t)width * height);
  ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB888, frame.data(), width * 4), 0)
      << SDL_GetError();
  int textX = l.fieldX + 3, textY = l.fieldY + (l.fieldHeight - 12) / 2;
  int compositionWidth = uiTextWidth(platformUtf8ToSjis("にほん").c_str());
  auto at = [&](int x, int y) { return frame[(size_t)y * width + x] & 0xFFFFFF; };
  ASSERT_EQ(at(100, 10), kUiTitleBar);  // the dialog is on the screen
  for (int x = textX; x < textX + compositionWidth; x++) EXPECT_EQ(at(x, textY + 12), 0u) << x;  // its underline
  int ink = 0;
  for (int y = textY; y < textY + 12; y++)
    for (int x = textX; x < textX + compositionWidth; x++) ink += at(x, y) != 0xFFFFFF;
  EXPECT_GT(ink, 60);
  EXPECT_EQ(at(textX + compositionWidth + 2, textY + 12), 0xFFFFFFu);
}

// A key comes as the key and its character; Enter and Space are clicks to
// the wait under a box, so the key that closes the box takes both.
TEST_F(SdlTextInput, TheKeyThatClosesABoxLeavesNoCharacterForTheWaitUnderIt) {
  ASSERT_TRUE(platformDialogsInWindow());
  struct Case {
    const char* name;
    SDL_Keycode key;
    MessageBoxKind kind;
    MessageBoxAnswer answer;
  } cases[] = {{"Enter on OK", SDLK_RETURN, BOX_OK, ANSWER_OK},
               {"Enter on yes/no", SDLK_RETURN, BOX_YESNO, ANSWER_YES},
               {"Space on yes/no", SDLK_SPACE, BOX_YESNO, ANSWER_YES},
               {"Escape on yes/no", SDLK_ESCAPE, BOX_YESNO, ANSWER_NO}};
  std::string title = platformUtf8ToSjis("確認"), text = platformUtf8ToSjis("よろしいですか？");
  for (const Case& c : cases) {
    pushKey(c.key);
    EXPECT_EQ(showMessageBox(title.c_str(), text.c_str(), c.kind), c.answer) << c.name;
    EXPECT_TRUE(takeMessages().empty()) << c.name;
  }
  pushKey(SDLK_RETURN);
  runCdDriveDialog();
  EXPECT_TRUE(takeMessages().empty()) << "Enter in the CD drive dialog";
}

}  // namespace
