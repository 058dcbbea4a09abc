// The input dialogs of inputstr and inputnum: a prompt, an edit line and
// the button 決定, drawn in the window at its top-left corner. The answer is
// checked when confirmed and refused with a message box until it is
// acceptable; the dialog cannot be left otherwise. A game controller's
// d-pad goes between the edit line and 決定 (left and right move the caret
// within the line, right past its end goes on to 決定).
#pragma once
#include <cstdint>
#include <string>

#include "engine.h"

struct UiCanvas;

// The edit line holds at most this many bytes (as the window system's edit
// fields hold at most this many characters).
constexpr size_t kInputFieldCapacity = 32767;
constexpr uint32_t kCaretBlinkMs = 530;

struct InputDialog {
  std::string answer;        // Shift_JIS
  size_t caret;              // byte offset, always at the start of a character
  bool allSelected;          // the whole answer is selected: typing replaces it
  int scroll;                // pixels of the line scrolled out at the left
  unsigned char pendingLead; // first byte of a two-byte character being typed, 0 none
  std::string composition;   // the input method's composition, shown at the caret
  bool buttonHovered, buttonPressed;
  bool buttonFocused;        // a game controller went to 決定 (the edit line has the caret otherwise)
  bool caretShown;
  bool changed;              // to be drawn again
  bool ended;
};

// Where the dialog's parts lie, in client coordinates of the window (the
// dialog stands at its top-left corner), frame and title bar included.
struct InputDialogLayout {
  int width, height;
  int promptX, promptY, promptWidth, promptHeight;
  int fieldX, fieldY, fieldWidth, fieldHeight;
  int buttonX, buttonY, buttonWidth, buttonHeight;
};
InputDialogLayout layOutInputDialog();

// The message that refuses an answer (Shift_JIS), or "" when it is accepted,
// for the dialog the Engine's input members describe.
std::string refuseInputAnswer(const std::string& answer);
// An accepted numeric answer as a number ("" and "-" are 0; beyond the
// 32-bit range, the nearest end of it).
int32_t inputNumberValue(const std::string& answer);

void initInputDialog(InputDialog& dialog);
// Handles one message; false once an answer has been accepted.
bool inputDialogProc(InputDialog& dialog, const PlatformMessage& message);
// Draws the dialog as it stands (caret, selection and composition included).
void drawInputDialog(const InputDialog& dialog, UiCanvas& canvas);
// Runs the dialog until an answer is accepted; leaves it in inputText.
void runInputDialog();
