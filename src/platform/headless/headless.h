// The headless backend's own controls, used by the runner and the tests:
// the virtual clock, the scripted input and what the run recorded.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/platform.h"

enum HeadlessEventKind {
  EVENT_WAIT,
  EVENT_CLICK,
  EVENT_RCLICK,
  EVENT_MOVE,
  EVENT_KEY,
  EVENT_TEXT,
  EVENT_MENU,
  EVENT_REPLY,
  EVENT_SLEEP,
  EVENT_SHOT,
  EVENT_SELECT,
  EVENT_WHEEL,
  EVENT_SAVE,
  EVENT_LOAD,
};

struct HeadlessEvent {
  HeadlessEventKind kind;
  int x, y;          // position, key code, menu id, reply (1 = yes), sleep time, list position,
                     // wheel notches (up positive)
  uint32_t character;
  std::string text;  // typed text (UTF-8) or shot file name
};

// Thrown by platformExitProcess so that the runner and the tests get control
// back when the engine ends.
struct HeadlessExit {
  int status;
};

constexpr int kExitLimitReached = EXIT_LIMIT_REACHED;

struct HeadlessState {
  // Settings
  uint32_t limitMs = 600000;
  bool autoClick = false;
  // Virtual time a yield costs. The fuzzers raise it so that a script that
  // only jumps around reaches their short limit in fewer passes.
  uint32_t yieldMicros = 1;
  bool autoLeaveMenus = false;   // once the events are used up, a menu wait gets a right click
  std::vector<HeadlessEvent> events;

  // Virtual clock, in microseconds so that a yield moves it a little.
  uint64_t nowMicros = 0;

  // Scripted input
  size_t nextEvent = 0;
  uint64_t waitsSeen = 0;        // how often the engine waited for the player
  uint64_t waitReleasedAt = 0;   // the wait count an armed `wait` event needs
  bool waitArmed = false;
  bool sleepArmed = false;
  uint64_t sleepUntilMicros = 0;
  int pendingReply = -1;         // -1 none, 0 no, 1 yes
  int pendingSelect = -1;        // the next list dialog's choice; -1 = Cancel
  std::deque<PlatformMessage> queue;
  int32_t pointerX = 0, pointerY = 0;
  uint32_t timerPeriod = 0;
  uint64_t nextTimerMicros = 0;

  // Window
  int width = 640, height = 480;
  std::vector<uint8_t> picture;
  std::string caption;
  bool fullScreen = false;
  int menuStripHeight = 0;       // the menu bar is never part of the picture
  bool popupShown = false;

  // Text input: on while an edit field is open; the input method's
  // composition is whatever a test puts here.
  bool textInput = false;
  std::string composition;

  // Mouse cursors: the files loaded (cursor n is entry n - 1, "" once freed)
  // and the cursor shown (0 = the arrow).
  std::vector<std::string> cursors;
  int currentCursor = 0;

  // CD drives the backend reports: none unless a test sets some. A setting
  // of the backend, so headlessReset keeps it.
  std::vector<std::string> cdDrives;

  // Media: where the mixer's sound (WAV) and the media control strings go
  // ("" = nowhere); set after headlessReset. The engine runs from its
  // window's creation until the next reset.
  std::string audioOutPath;
  std::string mediaLogPath;
  bool engineRunning = false;

  // Records
  std::string messageLog;        // message boxes, as printed (UTF-8)
  std::string transcript;        // text lines (UTF-8), each followed by LF
  // Reading aloud: off unless the runner's --speech-log (or a test) turns it
  // on; what would have been spoken, one "MS<TAB>TEXT" line each (UTF-8, the
  // virtual time in milliseconds).
  bool readAloud = false;
  std::string speechLog;
  bool echoMessages = true;      // also print message boxes to standard error
  std::vector<std::string> unwrittenShots;  // `shot` files that could not be written
};

extern HeadlessState headless;

// Back to a new run: clock at 0, no input, nothing recorded.
void headlessReset();
// Reads an events file's text; false with a message for a line it cannot read.
bool headlessParseEvents(const std::string& text, std::string& error);
// Writes the window picture as a 24-bit BMP file.
bool headlessWritePicture(const char* path);

// Media on the virtual clock (media_headless.cpp). Plays the mixer up to
// `targetMicros`; with `untilNotice`, stops early where a completion notice
// was posted. Gives the time reached.
uint64_t headlessMediaRun(uint64_t targetMicros, bool untilNotice);
// Completes the --audio-out WAV file and the media log (each made, if asked
// for, even when empty). Gives, for each, why it could not be written (an
// errno value), 0 when it was written or not asked for.
struct HeadlessMediaFiles {
  int audioOutError, mediaLogError;
};
HeadlessMediaFiles headlessFinishMedia();
// A new run: the files are completed and the mixer's clock starts at 0.
void headlessRestartMediaClock();
// Lets virtual time pass without the run's limit (a stop waiting for a
// stream's last buffers).
void headlessAdvanceWithoutLimit(uint64_t micros);
