// The headless backend: a virtual clock that moves only when the engine
// sleeps or polls an empty queue, scripted input, message boxes printed to
// standard error, and a window picture kept in memory.
#include "platform/headless/headless.h"

#include "platform/common/cd_images.h"
#include "platform/common/end_signals.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

HeadlessState headless;

namespace {

int rowBytes(int width) { return (width * 3 + 3) & ~3; }

void checkLimit() {
  // The limit is compared in whole milliseconds. With the default 600000 the exit is thrown once
  // nowMicros reaches 600,000,000, and it unwinds through the engine to whoever catches
  // HeadlessExit.
  if (headless.nowMicros / 1000 >= headless.limitMs) throw HeadlessExit{kExitLimitReached};
}

void advance(uint64_t micros, bool untilNotice = false) {
  // The mixer decides where time lands: with untilNotice it may stop short of the target where a
  // completion notice was posted, and the clock moves only that far. The limit is checked after
  // the move.
  headless.nowMicros = headlessMediaRun(headless.nowMicros + micros, untilNotice);
  checkLimit();
}

void push(uint32_t id, uint32_t wParam = 0) {
  // Every message, keys and timer included, carries the pointer position at the time it was
  // pushed.
  headless.queue.push_back(PlatformMessage{id, wParam, headless.pointerX, headless.pointerY});
}

void pushClick(uint32_t down, uint32_t up) {
  // The move comes first so that the engine sees the pointer at the click position before the
  // button goes down.
  push(MSG_MOUSEMOVE);
  push(down);
  push(up);
}

// Moves scripted events into the queue until one of them has to hold.
void feedEvents() {
  // Wait and sleep events return without advancing nextEvent, which holds every later event out of
  // the queue. Every other kind is used up in one pass.
  while (headless.nextEvent < headless.events.size()) {
    const HeadlessEvent& e = headless.events[headless.nextEvent];
    switch (e.kind) {
      case EVENT_WAIT:
        if (!headless.waitArmed) {
          headless.waitArmed = true;
          // A wait is armed once and needs one more player wait than had been seen when it was
          // reached. With waitsSeen 3 it is released at 4, by the next
          // platformNoteWaitingForPlayer.
          headless.waitReleasedAt = headless.waitsSeen + 1;
        }
        if (headless.waitsSeen < headless.waitReleasedAt) return;
        headless.waitArmed = false;
        break;
      case EVENT_SLEEP:
        if (!headless.sleepArmed) {
          headless.sleepArmed = true;
          // The end is measured from when the event is first reached. `sleep 500` reached at
          // 2,000,000 µs holds until 2,500,000 µs.
          headless.sleepUntilMicros = headless.nowMicros + (uint64_t)e.x * 1000;
        }
        if (headless.nowMicros < headless.sleepUntilMicros) return;
        headless.sleepArmed = false;
        break;
      case EVENT_CLICK:
        headless.pointerX = e.x;
        headless.pointerY = e.y;
        pushClick(MSG_LBUTTONDOWN, MSG_LBUTTONUP);
        break;
      case EVENT_RCLICK:
        headless.pointerX = e.x;
        headless.pointerY = e.y;
        pushClick(MSG_RBUTTONDOWN, MSG_RBUTTONUP);
        break;
      case EVENT_MOVE:
        headless.pointerX = e.x;
        headless.pointerY = e.y;
        push(MSG_MOUSEMOVE);
        break;
      case EVENT_KEY:
        // A key whose character is 0, as the arrows have, gets no MSG_CHAR between its down and
        // up.
        push(MSG_KEYDOWN, (uint32_t)e.x);
        if (e.character) push(MSG_CHAR, e.character);
        push(MSG_KEYUP, (uint32_t)e.x);
        break;
      case EVENT_TEXT: {
        std::string sjis = platformUtf8ToSjis(e.text);
        // Each Shift_JIS byte becomes its own MSG_CHAR, so a two-byte character gives two
        // messages.
        for (unsigned char c : sjis) push(MSG_CHAR, c);
        break;
      }
      case EVENT_MENU:
        push(MSG_COMMAND, (uint32_t)e.x);
        break;
      case EVENT_REPLY:
        // Kept until the next yes/no message box reads it.
        headless.pendingReply = e.x;
        break;
      case EVENT_SHOT:
        // The picture is written as it stands when the event is reached. A failed write is
        // recorded and the run goes on.
        if (!headlessWritePicture(e.text.c_str())) headless.unwrittenShots.push_back(e.text);
        break;
      case EVENT_SELECT:
        headless.pendingSelect = e.x;
        break;
      case EVENT_WHEEL:
        // A negative notch count wraps in the cast: -1 arrives as 0xFFFFFFFF.
        push(MSG_MOUSEWHEEL, (uint32_t)e.x);
        break;
      case EVENT_SAVE:
      case EVENT_LOAD:
        push(e.kind == EVENT_SAVE ? MSG_SAVE_SLOT : MSG_LOAD_SLOT, (uint32_t)e.x);
        break;
    }
    headless.nextEvent++;
  }
}

void feedTimer() {
  // The end signal is checked on every feed, whether or not a timer runs.
  if (takeEndSignal()) push(MSG_ENDSESSION);
  if (headless.timerPeriod == 0 || headless.nowMicros < headless.nextTimerMicros) return;
  // The next tick is set from now, not from the tick it missed, so a late poll shifts the phase
  // instead of catching up. With a period of 100 ms and a poll at 250,000 µs, the next tick is at
  // 350,000 µs.
  headless.nextTimerMicros = headless.nowMicros + (uint64_t)headless.timerPeriod * 1000;
  // The schedule has already moved on, so a waiting timer message only suppresses this tick.
  for (const PlatformMessage& m : headless.queue)
    if (m.id == MSG_TIMER) return;  // timer messages do not pile up
  push(MSG_TIMER, 1);
}

void writeLe(FILE* f, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; i++) fputc((value >> (8 * i)) & 0xFF, f);
}

}  // namespace

void headlessAdvanceWithoutLimit(uint64_t micros) {
  // There is no limit check, so platformJoinThread can let a stream finish even past the run's
  // limit.
  headless.nowMicros = headlessMediaRun(headless.nowMicros + micros, false);
}

void headlessReset() {
  // This must come before the swap: headlessFinishMedia reads the output paths from the old state
  // and clears them.
  headlessRestartMediaClock();
  HeadlessState fresh;
  // Only these settings survive a reset; everything else returns to HeadlessState's defaults.
  fresh.limitMs = headless.limitMs;
  fresh.echoMessages = headless.echoMessages;
  fresh.cdDrives = headless.cdDrives;
  headless = fresh;
}

bool headlessParseEvents(const std::string& text, std::string& error) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    number++;
    size_t hash = line.find('#');
    // '#' starts a comment anywhere on a line; without one, npos keeps the whole line.
    std::string body = line.substr(0, hash);
    std::istringstream words(body);
    std::string verb;
    // Blank and comment-only lines are skipped but still counted, so error numbers match the
    // file's lines.
    if (!(words >> verb)) continue;
    HeadlessEvent e{EVENT_WAIT, 0, 0, 0, {}};
    bool ok = true;
    if (verb == "wait") {
      e.kind = EVENT_WAIT;
    } else if (verb == "click" || verb == "rclick" || verb == "move") {
      e.kind = verb == "click" ? EVENT_CLICK : verb == "rclick" ? EVENT_RCLICK : EVENT_MOVE;
      ok = static_cast<bool>(words >> e.x >> e.y);
    } else if (verb == "key") {
      e.kind = EVENT_KEY;
      std::string key;
      ok = static_cast<bool>(words >> key);
      if (key == "space") {
        e.x = KEY_SPACE, e.character = ' ';
      } else if (key == "enter") {
        e.x = KEY_RETURN, e.character = '\r';
      } else if (key == "escape") {
        e.x = KEY_ESCAPE, e.character = 0x1B;
      } else if (key == "up" || key == "down") {
        e.x = key == "up" ? KEY_UP : KEY_DOWN;
      } else if (key == "backspace") {
        e.x = KEY_BACK, e.character = 0x08;
      } else if (key == "delete" || key == "left" || key == "right" || key == "home" || key == "end") {
        e.x = key == "delete" ? KEY_DELETE : key == "left" ? KEY_LEFT : key == "right" ? KEY_RIGHT
              : key == "home" ? KEY_HOME : KEY_END;
      } else if (key.size() == 1) {
        unsigned char c = (unsigned char)key[0];
        e.character = c;
        // A lowercase letter is sent as its uppercase key code ('a' 97 gives 65) but keeps its own
        // character.
        e.x = (c >= 'a' && c <= 'z') ? c - 32 : c;
      } else {
        ok = false;
      }
    } else if (verb == "text") {
      e.kind = EVENT_TEXT;
      // The text is the rest of the line after the verb with one space dropped, so inner and
      // trailing spaces stay. It ends before any '#'.
      size_t at = body.find("text") + 4;
      if (at < body.size() && body[at] == ' ') at++;
      e.text = body.substr(at);
    } else if (verb == "menu") {
      e.kind = EVENT_MENU;
      ok = static_cast<bool>(words >> e.x);
    } else if (verb == "reply") {
      e.kind = EVENT_REPLY;
      std::string answer;
      ok = static_cast<bool>(words >> answer) && (answer == "yes" || answer == "no");
      // 1 for yes, 0 for no.
      e.x = answer == "yes";
    } else if (verb == "sleep") {
      e.kind = EVENT_SLEEP;
      ok = static_cast<bool>(words >> e.x) && e.x >= 0;
    } else if (verb == "select") {
      e.kind = EVENT_SELECT;
      ok = static_cast<bool>(words >> e.x) && e.x >= 0;
    } else if (verb == "wheel") {
      e.kind = EVENT_WHEEL;
      ok = static_cast<bool>(words >> e.x) && e.x != 0;
    } else if (verb == "save" || verb == "load") {
      e.kind = verb == "save" ? EVENT_SAVE : EVENT_LOAD;
      ok = static_cast<bool>(words >> e.x) && e.x >= 1;
    } else if (verb == "shot") {
      e.kind = EVENT_SHOT;
      // Only the first word is read, so a file name cannot contain spaces.
      ok = static_cast<bool>(words >> e.text);
    } else {
      ok = false;
    }
    if (!ok) {
      // Parsing stops at the first bad line; events from the lines before it are already appended.
      error = "events line " + std::to_string(number) + ": cannot read \"" + line + "\"";
      return false;
    }
    // Events are appended to what is there, so parsing twice without a reset adds to the script.
    headless.events.push_back(e);
  }
  return true;
}

bool headlessWritePicture(const char* path) {
  int w = headless.width, h = headless.height, stride = rowBytes(w);
  // A picture that is too short, as before any window exists, is filled with zeros to full size
  // first.
  if (headless.picture.size() < (size_t)stride * h) headless.picture.assign((size_t)stride * h, 0);
  FILE* f = fopen(path, "wb");
  if (!f) return false;
  // The header takes 14 + 40 = 54 bytes. The positive height tells readers the rows are bottom-up,
  // as the picture stores them.
  uint32_t imageSize = (uint32_t)stride * h;
  fputc('B', f);
  fputc('M', f);
  writeLe(f, 54 + imageSize, 4);
  writeLe(f, 0, 4);
  writeLe(f, 54, 4);
  writeLe(f, 40, 4);
  writeLe(f, (uint32_t)w, 4);
  writeLe(f, (uint32_t)h, 4);
  writeLe(f, 1, 2);
  writeLe(f, 24, 2);
  writeLe(f, 0, 4);
  writeLe(f, imageSize, 4);
  // The resolution fields, in pixels per metre.
  writeLe(f, 2835, 4);
  writeLe(f, 2835, 4);
  writeLe(f, 0, 4);
  writeLe(f, 0, 4);
  bool written = fwrite(headless.picture.data(), 1, imageSize, f) == imageSize && !ferror(f);
  // A close failure also counts as unwritten.
  return fclose(f) == 0 && written;
}

// Truncating to 32 bits makes the ticks wrap as platform.h describes.
uint32_t platformTicks() { return (uint32_t)(headless.nowMicros / 1000); }

void platformSleep(uint32_t ms) {
  // A yield costs a microsecond of virtual time so that a script that only
  // jumps around still reaches the run's time limit.
  advance(ms == 0 ? headless.yieldMicros : (uint64_t)ms * 1000);
  // Events are fed after the clock moves, so a scripted sleep that has just ended releases here.
  feedEvents();
  feedTimer();
}

bool platformPeekMessage(PlatformMessage* out, uint32_t first, uint32_t last, bool remove) {
  feedEvents();
  feedTimer();
  for (auto it = headless.queue.begin(); it != headless.queue.end(); ++it) {
    // The first match in queue order wins; 0, 0 matches any id.
    if ((first == 0 && last == 0) || (it->id >= first && it->id <= last)) {
      if (out) *out = *it;
      if (remove) headless.queue.erase(it);
      return true;
    }
  }
  // Only a peek that finds nothing costs time (1 ms), so a polling loop still moves the clock
  // toward the limit.
  advance(1000);
  return false;
}

void platformPostMessage(const PlatformMessage& message) { headless.queue.push_back(message); }

void platformWaitMessage(uint32_t deadline) {
  feedEvents();
  feedTimer();
  if (!headless.queue.empty()) return;
  // Straight on to whatever comes first: the deadline, the next timer tick
  // or the end of a scripted sleep; at least to the next millisecond.
  uint64_t nowMs = headless.nowMicros / 1000;
  // The signed difference survives wrapping: deadline 5 with nowMs 0xFFFFFFFE gives 7. A past
  // deadline gives 0 or less.
  int32_t ahead = (int32_t)(deadline - (uint32_t)nowMs);
  // With nowMs 1000 and deadline 1500 the target is 1,500,000 µs; a past deadline goes to the next
  // millisecond.
  uint64_t target = ahead > 0 ? (nowMs + (uint64_t)ahead) * 1000 : (nowMs + 1) * 1000;
  if (headless.timerPeriod && headless.nextTimerMicros > headless.nowMicros)
    target = std::min(target, headless.nextTimerMicros);
  if (headless.sleepArmed && headless.sleepUntilMicros > headless.nowMicros)
    target = std::min(target, headless.sleepUntilMicros);
  if (target <= headless.nowMicros) target = headless.nowMicros + 1;
  uint64_t limit = (uint64_t)headless.limitMs * 1000;
  // Capping at the limit makes advance land exactly on it, and checkLimit throws there.
  if (target > limit) target = limit;
  advance(target - headless.nowMicros, true);
  feedEvents();
  feedTimer();
}

bool platformInputWaiting() {
  // Timer messages do not count as input.
  for (const PlatformMessage& m : headless.queue)
    if (m.id != MSG_TIMER) return true;
  return false;
}

void platformStartTimer(uint32_t periodMs) {
  headless.timerPeriod = periodMs;
  // The first tick comes one period after the start; a period of 0 turns the timer off in
  // feedTimer.
  headless.nextTimerMicros = headless.nowMicros + (uint64_t)periodMs * 1000;
}

// A timer message already queued stays there.
void platformStopTimer() { headless.timerPeriod = 0; }

void platformNoteWaitingForPlayer(PlayerWait kind) {
  // Counting before feeding lets a held `wait` event release within this same call.
  headless.waitsSeen++;
  feedEvents();
  // Automatic clicks only start once the script is used up; each wait then gets exactly one click.
  bool eventsUsed = headless.nextEvent >= headless.events.size();
  if (kind == WAIT_CLICK && headless.autoClick && eventsUsed) pushClick(MSG_LBUTTONDOWN, MSG_LBUTTONUP);
  if (kind == WAIT_MENU && headless.autoLeaveMenus && eventsUsed) pushClick(MSG_RBUTTONDOWN, MSG_RBUTTONUP);
}

void platformCreateWindow(int width, int height) {
  // platformJoinThread uses this flag to choose whether waiting moves the virtual clock.
  headless.engineRunning = true;
  platformResizeWindow(width, height);
}

void platformResizeWindow(int width, int height) {
  headless.width = width;
  headless.height = height;
  // A resize clears the picture to black, with rows padded as rowBytes gives.
  headless.picture.assign((size_t)rowBytes(width) * height, 0);
}

void platformShowWindow() {}

void platformSetCaption(const char* sjisText) { headless.caption = platformSjisToUtf8(sjisText); }

uint8_t* platformWindowPicture() { return headless.picture.data(); }

// The strip's pixels are ignored; only its height is kept.
void platformSetMenuStrip(const uint32_t*, int, int height) { headless.menuStripHeight = height; }

void platformSetPopup(const uint32_t* pixels, int, int, int, int) { headless.popupShown = pixels != nullptr; }

bool platformSetFullScreen(bool on) {
  headless.fullScreen = on;
  return true;
}

void platformWindowPictureChanged(int, int) {}

bool platformDialogsInWindow() { return false; }

void platformReportError(const char*, const char*) {}

MessageBoxAnswer platformMessageBox(const char* sjisTitle, const char* sjisText, MessageBoxKind kind) {
  std::string shown = "== " + platformSjisToUtf8(sjisTitle) + " ==\n" + platformSjisToUtf8(sjisText);
  // The "== " prefix keeps shown from being empty, so back() is always valid.
  if (shown.back() != '\n') shown += '\n';
  headless.messageLog += shown;
  if (headless.echoMessages) fputs(shown.c_str(), stderr);
  if (kind == BOX_OK) return ANSWER_OK;
  // The wait runs feedEvents, so a reply event that follows a `wait` is taken up before the answer
  // is read.
  platformNoteWaitingForPlayer(WAIT_DIALOG);
  int reply = headless.pendingReply;
  headless.pendingReply = -1;
  // With no reply pending (-1), the answer is yes.
  return reply == 0 ? ANSWER_NO : ANSWER_YES;
}

int platformChooseFromList(const char* sjisTitle, const std::string* sjisLines, int count, int selected) {
  std::string shown = "== " + platformSjisToUtf8(sjisTitle) + " ==\n";
  for (int i = 0; i < count; i++)
    shown += (i == selected ? "* " : "  ") + std::to_string(i) + " " + platformSjisToUtf8(sjisLines[i]) + "\n";
  headless.messageLog += shown;
  if (headless.echoMessages) fputs(shown.c_str(), stderr);
  platformNoteWaitingForPlayer(WAIT_DIALOG);
  int choice = headless.pendingSelect;
  headless.pendingSelect = -1;
  // -1 and any position at or past count give Cancel.
  return choice < count ? choice : -1;
}

void platformStartTextInput(int, int, int, int) { headless.textInput = true; }

void platformStopTextInput() {
  headless.textInput = false;
  headless.composition.clear();
}

std::string platformCompositionText() { return headless.composition; }

int platformLoadCursor(const char* name) {
  // The file is only checked to be readable; its contents are not read.
  FILE* f = platformOpenFile(name, "rb");
  if (!f) return 0;
  fclose(f);
  headless.cursors.push_back(name);
  // The handle is the index plus one, so 0 stays free for failure and the arrow. Freed entries are
  // never reused.
  return (int)headless.cursors.size();
}

void platformFreeCursor(int cursor) {
  if (cursor > 0 && (size_t)cursor <= headless.cursors.size()) headless.cursors[cursor - 1].clear();
  // Freeing the cursor on show falls back to the arrow.
  if (headless.currentCursor == cursor) headless.currentCursor = 0;
}

void platformSetCursor(int cursor) { headless.currentCursor = cursor; }

void platformPointerPosition(int* x, int* y) {
  *x = headless.pointerX;
  *y = headless.pointerY;
}

void platformMovePointer(int x, int y) {
  headless.pointerX = x;
  headless.pointerY = y;
  // Unlike a posted message, this move goes to the front and is delivered before anything already
  // queued.
  headless.queue.push_front(PlatformMessage{MSG_MOUSEMOVE, 0, x, y});
}

bool platformRemembersFullScreen() { return false; }

bool platformReadAloud() { return headless.readAloud; }

void platformSetReadAloud(bool on) { headless.readAloud = on; }

void platformSpeak(const char* sjisText) {
  // Nothing is logged when reading aloud is off or the text is null or empty.
  if (!headless.readAloud || !sjisText || !*sjisText) return;
  std::string text = platformSjisToUtf8(sjisText);
  // Line breaks and tabs become spaces, so each utterance stays one line with a single tab after
  // its time.
  for (char& c : text)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  headless.speechLog += std::to_string(headless.nowMicros / 1000) + "\t" + text + "\n";
}

int platformListCdSources(std::string* names, int capacity) {
  int count = 0;
  // The drives come first, up to capacity; listCueImages then continues from the count so far.
  for (const std::string& drive : headless.cdDrives)
    if (count < capacity) names[count++] = drive;
  return listCueImages(names, count, capacity);
}

void platformNoteTextLine(const char* sjisText) {
  headless.transcript += platformSjisToUtf8(sjisText);
  headless.transcript += '\n';
}

// Throwing satisfies [[noreturn]]; the runner and the tests catch HeadlessExit and read status.
void platformExitProcess(int code) { throw HeadlessExit{code}; }
