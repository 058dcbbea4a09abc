// inputstr and inputnum: answers typed through the runner's events, the
// checks that refuse an answer (with their message boxes), the editing
// keys, the dialog's layout and the in-window dialog's mouse, composition
// and drawing.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "platform/headless/headless.h"
#include "script/engine_text.h"
#include "shell/process_resources.h"
#include "shell/ui_canvas.h"
#include "text/input_dialog.h"

namespace {

// One script run: the dialog statements, the event script the headless runner plays, and the
// expected variable dump and message boxes.
struct AnswerCase {
  std::string name;
  std::string statements;  // the dialogs, between the prelude and `end`
  std::string events;
  std::string variables;
  std::string messages;    // every box the run printed, the dialogs' prompts included
};
// Makes gtest print only the case name when it shows a parameter.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class Answers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Answers, AreCheckedAndStored) {
  const AnswerCase& c = GetParam();
  GameOptions options;
  options.events = c.events;
  // The prelude sets intlimit on %2 to the range 0 to 10, yet one case expects 50 to be stored in
  // %2.
  GameResult r = runScript("*define\nintlimit 2,0,10\ngame\n*start\n" + c.statements + "end\n", options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dumpVariables(), c.variables);
  EXPECT_EQ(r.messages, c.messages);
}

// The name takes at most 8 Shift JIS bytes and has no full-width rule, while kFullWidth takes 20
// bytes and requires full width. Kana take two bytes each, so four fit into 8 bytes and five are
// refused.
const std::string kName = "inputstr $1,\"名前\",8,0\n";
const std::string kNameBox = "== 文字列入力 ==\n名前\n";
const std::string kFullWidth = "inputstr $1,\"全角で\",20,1\n";
const std::string kFullWidthBox = "== 文字列入力 ==\n全角で\n";
const std::string kNumber = "inputnum %2,\"数\"\n";
const std::string kNumberBox = "== 数値入力 ==\n数\n";
// The box printed each time a number answer is refused; a case that refuses twice expects it
// twice.
const std::string kNotANumber = "== 数値入力 ==\n数値を入力してください。\n";

// In EditingKeysMoveAndDelete, typing abcd leaves the caret at 4 and two lefts bring it to 2.
// Backspace removes b (acd, caret 1) and delete removes c (ad). Home moves the caret to 0, so X
// makes Xad. End moves it to 3, so あ makes Xadあ, and right at the end does nothing. Answers past
// the int range stop at 2147483647 and -2147483648. In the empty and lone-minus cases, %2 starts
// at 5 but the expected dump is empty.
INSTANTIATE_TEST_SUITE_P(
    InputDialogs, Answers,
    ::testing::Values(
        AnswerCase{"TextIsStored", kName, "wait\ntext クイル\nkey enter\n", "$1=クイル\n", kNameBox},
        AnswerCase{"FourFullWidthCharactersFitEightBytes", kName, "wait\ntext あいうえ\nkey enter\n", "$1=あいうえ\n",
                   kNameBox},
        AnswerCase{"ATooLongAnswerIsRefusedAndTheNextReplacesIt", kName,
                   "wait\ntext あいうえお\nkey enter\ntext abc\nkey enter\n", "$1=abc\n",
                   kNameBox + "== 文字列入力 ==\n文字列が長すぎます。\n"},
        AnswerCase{"AnEmptyAnswerIsRefused", kName, "wait\nkey enter\ntext x\nkey enter\n", "$1=x\n",
                   kNameBox + "== 文字列入力 ==\n文字列を入力してください。\n"},
        AnswerCase{"FullWidthOnlyRefusesHalfWidthCharacters", kFullWidth,
                   "wait\ntext あaい\nkey enter\ntext ｱ\nkey enter\ntext あい\nkey enter\n", "$1=あい\n",
                   kFullWidthBox + "== 文字列入力 ==\n全て全角文字で入力してください。\n" +
                       "== 文字列入力 ==\n全て全角文字で入力してください。\n"},
        AnswerCase{"EditingKeysMoveAndDelete", "inputstr $1,\"p\",20,0\n",
                   "wait\ntext abcd\nkey left\nkey left\nkey backspace\nkey delete\nkey home\ntext X\nkey end\n"
                   "text あ\nkey right\nkey enter\n",
                   "$1=Xadあ\n", "== 文字列入力 ==\np\n"},
        AnswerCase{"TwoByteCharactersAreEditedWhole", "inputstr $1,\"p\",20,0\n",
                   "wait\ntext あいう\nkey left\nkey backspace\nkey left\nkey delete\ntext ｶ\nkey enter\n", "$1=ｶう\n",
                   "== 文字列入力 ==\np\n"},
        AnswerCase{"BackspaceAfterARefusalClearsTheAnswer", kName,
                   "wait\ntext 123456789\nkey enter\nkey backspace\ntext ok\nkey enter\n", "$1=ok\n",
                   kNameBox + "== 文字列入力 ==\n文字列が長すぎます。\n"},
        AnswerCase{"EscapeDoesNotCloseTheDialog", kName, "wait\nkey escape\ntext a\nkey enter\n", "$1=a\n", kNameBox},
        AnswerCase{"ANegativeNumber", kNumber, "wait\ntext -12\nkey enter\n", "%2=-12\n", kNumberBox},
        AnswerCase{"AMinusInsideIsRefused", kNumber, "wait\ntext 1-2\nkey enter\ntext 7\nkey enter\n", "%2=7\n",
                   kNumberBox + kNotANumber},
        AnswerCase{"LettersAreRefused", kNumber, "wait\ntext 1a\nkey enter\ntext ８\nkey enter\ntext 8\nkey enter\n",
                   "%2=8\n", kNumberBox + kNotANumber + kNotANumber},
        AnswerCase{"AnEmptyNumberIsZero", "mov %2,5\n" + kNumber, "wait\nkey enter\n", "", kNumberBox},
        AnswerCase{"ALoneMinusIsZero", "mov %2,5\n" + kNumber, "wait\ntext -\nkey enter\n", "", kNumberBox},
        AnswerCase{"NumbersPastTheRangeStopAtItsEnds", kNumber + "inputnum %3,\"数\"\n",
                   "wait\ntext 99999999999\nkey enter\nwait\ntext -2147483649\nkey enter\n",
                   "%2=2147483647\n%3=-2147483648\n", kNumberBox + kNumberBox},
        AnswerCase{"TheVariableLimitsAreNotApplied", kNumber, "wait\ntext 50\nkey enter\n", "%2=50\n", kNumberBox},
        AnswerCase{"TheFourSizesAreReadAndTheScriptGoesOn",
                   "inputstr $1,\"p\",8,0,300,100,200,20\ninputnum %2,\"数\",300,100,200,20\nmov %4,1\n",
                   "wait\ntext a\nkey enter\nwait\ntext 3\nkey enter\n", "%2=3\n%4=1\n$1=a\n",
                   "== 文字列入力 ==\np\n" + kNumberBox},
        AnswerCase{"KeysPressedBeforeTheDialogAreNotTheAnswer", kName,
                   "text zz\nwait\ntext a\nkey enter\n", "$1=a\n", kNameBox}),
    caseName<AnswerCase>);

// The 300-character prompt is built with mov and add, and the 400-character answer is within the
// 1000-byte limit, so neither may be cut. After the answer is confirmed, both strVars[1] and
// inputText hold it.
TEST(InputDialogs, PromptsAndAnswersAreKeptWhole) {
  std::string half(150, 'p'), prompt = half + half;
  std::string answer(400, 'a');
  GameOptions options;
  options.events = "wait\ntext " + answer + "\nkey enter\n";
  GameResult r = runScript(kPrelude + "mov $2,\"" + half + "\"\nadd $2,\"" + half + "\"\ninputstr $1,$2,1000,0\nend\n",
                           options);
  EXPECT_EQ(r.messages, "== 文字列入力 ==\n" + prompt + "\n");
  EXPECT_EQ(theEngine->strVars[1], answer);
  EXPECT_EQ(theEngine->inputText, answer);
}

// The event text is UTF-8, but the variable must hold the Shift JIS bytes, half-width katakana
// included.
TEST(InputDialogs, AnswersAreStoredAsShiftJis) {
  GameOptions options;
  options.events = "wait\ntext 名前ｶﾅ\nkey enter\n";
  GameResult r = runScript(kPrelude + kName + "end\n", options);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(theEngine->strVars[1], toSjis("名前ｶﾅ"));
}

TEST(InputDialogs, TheEnterThatConfirmsDoesNotReachTheGame) {
  // A click or Enter reaching the game would spring the trap.
  GameOptions options;
  options.events = "wait\ntext a\nkey enter\n";
  // waittimer 10 gives a leftover click or Enter time to trigger the trap. The dump must show %3
  // set and %4 never set.
  GameResult r =
      runScript(kPrelude + "trap *caught\n" + kName + "resettimer\nwaittimer 10\nmov %3,1\nend\n*caught\nmov %4,1\nend\n",
                options);
  EXPECT_EQ(r.messages, kNameBox);
  EXPECT_EQ(dumpVariables(), "%3=1\n$1=a\n");
}

// A result variable of the wrong kind, %1 for inputstr or $1 for inputnum, must give a 構文エラー with
// the message naming its first argument.
TEST(InputDialogs, ResultsMustBeVariablesOfTheirKind) {
  ErrorCase cases[] = {
      {"Inputstr", kPrelude + "inputstr ‸%1,\"p\",8,0\n", "構文エラー", "inputstrの第一引数は文字変数です。"},
      {"Inputnum", kPrelude + "inputnum ‸$1,\"p\"\n", "構文エラー", "inputnumの第一引数は数字変数です。"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    expectMarkedError(c);
  }
}

// The in-window dialog, driven message by message.
class InputWindow : public ::testing::Test {
 protected:
  // State of one open dialog, read by the tests after each message: answer, caret, composition,
  // selection and which control has the focus.
  InputDialog dialog;
  // Positions and sizes from layOutInputDialog, refreshed on each call to open.
  InputDialogLayout layout;

  // Each test gets a fresh Engine on a 640 × 480 screen, with message boxes not echoed and a
  // dialog already opened for 8 bytes.
  void SetUp() override {
    headlessReset();
    headless.echoMessages = false;
    discardEngine();
    theEngine = new Engine();
    theEngine->instanceMutex = -1;
    theEngine->screenWidth = 640;
    theEngine->screenHeight = 480;
    open(8);
  }
  // The prompt and limits are stored on the engine before initInputDialog, and the layout is
  // computed after it, so each reopen reflects this call's fields, customSize included.
  void open(int32_t maxLength, bool customSize = false) {
    Engine& e = *theEngine;
    e.inputText = toSjis("名前を入れてください");
    e.inputMaxLength = maxLength;
    e.inputFullWidthOnly = 0;
    e.inputCustomSize = customSize;
    initInputDialog(dialog);
    layout = layOutInputDialog();
  }
  // Passes one message to the dialog. In these tests it returns true while the dialog stays open
  // and false once an answer is accepted.
  bool send(uint32_t id, int x = 0, int y = 0, uint32_t wParam = 0) {
    return inputDialogProc(dialog, PlatformMessage{id, wParam, x, y});
  }
  // Sends each Shift JIS byte as its own MSG_CHAR, so a two-byte character arrives as two
  // messages.
  void type(const std::string& utf8) {
    for (unsigned char c : toSjis(utf8)) send(MSG_CHAR, 0, 0, c);
  }
  // Moves, presses and releases at one point, and returns the result of the release.
  bool click(int x, int y) {
    send(MSG_MOUSEMOVE, x, y);
    send(MSG_LBUTTONDOWN, x, y);
    return send(MSG_LBUTTONUP, x, y);
  }
  // The centre of the button, which the click tests aim at.
  int buttonX() { return layout.buttonX + layout.buttonWidth / 2; }
  int buttonY() { return layout.buttonY + layout.buttonHeight / 2; }
};

// Script sizes are points converted at 96 dots an inch, that is × 96 / 72, rounded to the nearest
// dot: 300 → 400, 100 → 133.3 → 133, 200 → 266.7 → 267 and 20 → 26.7 → 27.
TEST_F(InputWindow, TheSizesOfTheScriptAreInPointsOnANinetySixDotsAnInchScreen) {
  Engine& e = *theEngine;
  e.inputDialogWidth = 300;
  e.inputDialogHeight = 100;
  e.inputFieldWidth = 200;
  e.inputFieldHeight = 20;
  InputDialogLayout standard = layout;
  open(8, true);
  EXPECT_EQ(layout.width, 400);
  EXPECT_EQ(layout.height, 133);
  EXPECT_EQ(layout.fieldWidth, 267);
  EXPECT_EQ(layout.fieldHeight, 27);
  EXPECT_EQ(layout.fieldX, standard.fieldX);
  EXPECT_EQ(layout.fieldY, standard.fieldY);
  // The button keeps its width, takes the field's height and top, and its
  // left is the dialog's width - its width - 27 - 1 (client x 0 lies at the
  // dialog's x 1, inside the frame).
  EXPECT_EQ(layout.buttonWidth, standard.buttonWidth);
  EXPECT_EQ(layout.buttonHeight, 27);
  EXPECT_EQ(layout.buttonY, layout.fieldY);
  EXPECT_EQ(layout.buttonX, 1 + 400 - standard.buttonWidth - 27 - 1);
}

// A press on the button with a release elsewhere, or the reverse, leaves the dialog open. Only a
// press and a release both on the button confirm.
TEST_F(InputWindow, TheButtonConfirmsWhenPressedAndReleasedOnIt) {
  type("ab");
  send(MSG_LBUTTONDOWN, buttonX(), buttonY());
  EXPECT_TRUE(send(MSG_LBUTTONUP, 5, 5));  // released elsewhere: nothing
  send(MSG_LBUTTONDOWN, 5, 5);
  EXPECT_TRUE(send(MSG_LBUTTONUP, buttonX(), buttonY()));  // pressed elsewhere: nothing
  EXPECT_FALSE(click(buttonX(), buttonY()));
  EXPECT_EQ(dialog.answer, "ab");
}

// The text starts 3 pixels into the field. A click 1 pixel past the width of "ab" lands between b
// and c, which puts the caret at 2.
TEST_F(InputWindow, AClickInTheLinePutsTheCaretThere) {
  type("abcd");
  int textX = layout.fieldX + 3;
  int half = uiTextWidth("ab");
  click(textX + half + 1, layout.fieldY + layout.fieldHeight / 2);
  EXPECT_EQ(dialog.caret, 2u);
  type("X");
  EXPECT_EQ(dialog.answer, "abXcd");
}

// While a composition is held, Enter and Backspace belong to the input method: both return true
// and leave the answer as "a". Once the composition is emptied, the finished text arrives as
// characters, and the next MSG_IMECOMPOSITION leaves a日本 in the answer. Only after that does Enter
// confirm.
TEST_F(InputWindow, TheCompositionTakesTheKeysUntilItIsFinished) {
  type("a");
  headless.composition = toSjis("にほん");
  send(MSG_IMECOMPOSITION);
  EXPECT_EQ(dialog.composition, toSjis("にほん"));
  EXPECT_TRUE(send(MSG_KEYDOWN, 0, 0, KEY_RETURN));  // the input method's Enter
  EXPECT_TRUE(send(MSG_KEYDOWN, 0, 0, KEY_BACK));
  EXPECT_EQ(dialog.answer, "a");
  headless.composition.clear();
  type("日本");  // the finished text
  send(MSG_IMECOMPOSITION);
  EXPECT_EQ(dialog.answer, toSjis("a日本"));
  EXPECT_FALSE(send(MSG_KEYDOWN, 0, 0, KEY_RETURN));
}

// The caret is moved to just after "a". The text is 12 pixels high and centred in the field. inked
// counts non-white pixels in the text rows, so more than 60 across the composition's width means
// its three characters were drawn there.
TEST_F(InputWindow, TheLineShowsTheCompositionUnderlinedAtTheCaret) {
  if (uiFont() < 0) GTEST_SKIP() << "no Japanese font installed";
  type("ab");
  send(MSG_KEYDOWN, 0, 0, KEY_LEFT);
  auto draw = [&] {
    UiCanvas canvas(layout.width, layout.height);
    drawInputDialog(dialog, canvas);
    return canvas;
  };
  int textX = layout.fieldX + 3, textY = layout.fieldY + (layout.fieldHeight - 12) / 2;
  int compositionX = textX + uiTextWidth("a");
  int compositionWidth = uiTextWidth(toSjis("にほん").c_str());
  auto at = [](const UiCanvas& c, int x, int y) { return c.pixels[(size_t)y * c.width + x]; };
  auto inked = [&](const UiCanvas& c, int left, int right) {
    int count = 0;
    for (int y = textY; y < textY + 12; y++)
      for (int x = left; x < right; x++) count += at(c, x, y) != 0xFFFFFF;
    return count;
  };

  UiCanvas before = draw();
  EXPECT_EQ(at(before, compositionX, textY - 1), 0x000000u);  // the caret after "a"
  headless.composition = toSjis("にほん");
  send(MSG_IMECOMPOSITION);
  UiCanvas composing = draw();
  EXPECT_GT(inked(composing, compositionX + 1, compositionX + compositionWidth), 3 * 20);
  for (int x = compositionX; x < compositionX + compositionWidth; x++)
    EXPECT_EQ(at(composing, x, textY + 12), 0x000000u) << x;  // underlined
  EXPECT_EQ(at(composing, compositionX + compositionWidth, textY - 1), 0x000000u);  // the caret after it
  EXPECT_EQ(at(composing, compositionX + compositionWidth + 1, textY + 12), 0xFFFFFFu);
  EXPECT_EQ(at(before, compositionX + 1, textY + 12), 0xFFFFFFu);  // nothing underlined without it
}

// Nine bytes exceed the 8-byte limit, so Enter refuses the answer with the too-long box and
// selects all of it. The highlight shows at the start of the text, and typing x replaces the whole
// answer.
TEST_F(InputWindow, ARefusedAnswerIsSelectedSoThatTypingReplacesIt) {
  type("123456789");
  EXPECT_TRUE(send(MSG_KEYDOWN, 0, 0, KEY_RETURN));
  EXPECT_EQ(headless.messageLog, "== 文字列入力 ==\n文字列が長すぎます。\n");
  EXPECT_TRUE(dialog.allSelected);
  if (uiFont() >= 0) {
    UiCanvas canvas(layout.width, layout.height);
    drawInputDialog(dialog, canvas);
    int textX = layout.fieldX + 3, textY = layout.fieldY + (layout.fieldHeight - 12) / 2;
    EXPECT_EQ(canvas.pixels[(size_t)(textY - 1) * canvas.width + textX + 2], kUiHighlight);
  }
  type("x");
  EXPECT_FALSE(dialog.allSelected);
  EXPECT_FALSE(send(MSG_KEYDOWN, 0, 0, KEY_RETURN));
  EXPECT_EQ(dialog.answer, "x");
}

// A game controller's d-pad: left and right move the caret, right past the
// end goes on to 決定 (lit, the pointer on it, the caret hidden), left or
// up/down come back; typing goes to the line whatever has the focus.
TEST_F(InputWindow, TheControllersDpadGoesBetweenTheLineAndTheButton) {
  // The controller mark travels in the message's x slot. The key sent without it on the last lines
  // acts as Enter.
  auto pad = [&](uint32_t key) { return send(MSG_KEYDOWN, kKeyFromController, 0, key); };
  type("ab");
  pad(KEY_LEFT);
  EXPECT_EQ(dialog.caret, 1u);
  EXPECT_FALSE(dialog.buttonFocused);
  pad(KEY_RIGHT);
  EXPECT_EQ(dialog.caret, 2u);
  EXPECT_FALSE(dialog.buttonFocused);
  pad(KEY_RIGHT);
  EXPECT_TRUE(dialog.buttonFocused);
  // The pointer goes to the button's centre, (2 × buttonX + buttonWidth - 1) / 2 in integer
  // arithmetic. With buttonX 100 and width 60 that is 259 / 2 = 129.
  EXPECT_EQ(headless.pointerX, (2 * layout.buttonX + layout.buttonWidth - 1) / 2);
  EXPECT_EQ(headless.pointerY, (2 * layout.buttonY + layout.buttonHeight - 1) / 2);
  pad(KEY_RIGHT);  // nothing lies further
  EXPECT_TRUE(dialog.buttonFocused);
  if (uiFont() >= 0) {
    UiCanvas canvas(layout.width, layout.height);
    drawInputDialog(dialog, canvas);
    EXPECT_EQ(canvas.pixels[(size_t)(layout.buttonY + 2) * canvas.width + layout.buttonX + 2], kUiHighlight);
    int caretX = layout.fieldX + 3 + uiTextWidth("ab"), textY = layout.fieldY + (layout.fieldHeight - 12) / 2;
    EXPECT_EQ(canvas.pixels[(size_t)(textY + 6) * canvas.width + caretX], 0xFFFFFFu) << "no caret on the line";
  }
  pad(KEY_LEFT);
  EXPECT_FALSE(dialog.buttonFocused);
  EXPECT_EQ(dialog.caret, 2u);
  // Back on the line, the pointer's y goes to the field's middle by the same formula, while the
  // caret stays at 2.
  EXPECT_EQ(headless.pointerY, (2 * layout.fieldY + layout.fieldHeight - 1) / 2);
  pad(KEY_DOWN);
  EXPECT_TRUE(dialog.buttonFocused);
  pad(KEY_UP);
  EXPECT_FALSE(dialog.buttonFocused);
  pad(KEY_UP);
  type("c");  // typing while 決定 has the focus
  // Typing brings the focus back to the line and inserts at the caret, which is still at the end.
  EXPECT_FALSE(dialog.buttonFocused);
  EXPECT_EQ(dialog.answer, "abc");
  pad(KEY_DOWN);
  EXPECT_FALSE(send(MSG_KEYDOWN, 0, 0, KEY_RETURN));  // the controller's A
  EXPECT_EQ(dialog.answer, "abc");
}

}  // namespace
