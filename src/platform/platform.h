// The operations the engine needs from the operating system. Two backends
// implement this header (sdl/ for the real program, headless/ for the runner
// and the tests); the program picks one at link time. Engine text crossing
// this boundary is Shift_JIS; the backends convert where they must.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Message ids keep the numbers of the window system the engine was designed
// for, so that `lastMessage` comparisons read naturally.
enum : uint32_t {
  MSG_DESTROY = 0x0002,
  MSG_PAINT = 0x000F,
  MSG_CLOSE = 0x0010,
  MSG_QUIT = 0x0012,
  MSG_ENDSESSION = 0x0016,  // a signal asks the program to end, without asking the player
  MSG_KEYDOWN = 0x0100,
  MSG_KEYUP = 0x0101,
  MSG_CHAR = 0x0102,
  MSG_IMECOMPOSITION = 0x010F,  // the input method's composition changed
  MSG_COMMAND = 0x0111,
  MSG_TIMER = 0x0113,
  MSG_MOUSEMOVE = 0x0200,
  MSG_LBUTTONDOWN = 0x0201,
  MSG_LBUTTONUP = 0x0202,
  MSG_RBUTTONDOWN = 0x0204,
  MSG_RBUTTONUP = 0x0205,
  MSG_MOUSEWHEEL = 0x020A,
  MSG_MCINOTIFY = 0x03B9,
  // The headless runner's save and load requests; wParam is the slot number.
  MSG_SAVE_SLOT = 0x8001,
  MSG_LOAD_SLOT = 0x8002,
  // Alt+Enter: full screen on or off, as the menu's entries do it.
  MSG_TOGGLE_FULL_SCREEN = 0x8003,
};

enum : uint32_t {
  KEY_BACK = 0x08,
  KEY_RETURN = 0x0D,
  KEY_ESCAPE = 0x1B,
  KEY_SPACE = 0x20,
  KEY_END = 0x23,
  KEY_HOME = 0x24,
  KEY_LEFT = 0x25,
  KEY_UP = 0x26,
  KEY_RIGHT = 0x27,
  KEY_DOWN = 0x28,
  KEY_DELETE = 0x2E,
};

// The arrow keys a game controller sends (its d-pad and stick) carry this in
// `x`, so that the engine can move the pointer from item to item with them.
constexpr int32_t kKeyFromController = 1;

struct PlatformMessage {
  uint32_t id;
  uint32_t wParam;  // key code, character, command id, timer id, notify code
  int32_t x, y;     // client coordinates for mouse messages
};

// What the engine is waiting for when it waits for the player.
enum PlayerWait { WAIT_CLICK, WAIT_SELECT, WAIT_BUTTON, WAIT_MENU, WAIT_DIALOG };

enum MessageBoxKind { BOX_OK, BOX_YESNO };
enum MessageBoxAnswer { ANSWER_OK = 1, ANSWER_YES = 6, ANSWER_NO = 7 };

// Clock: milliseconds, 32-bit and wrapping. A sleep of 0 yields once.
uint32_t platformTicks();
void platformSleep(uint32_t ms);

// Message queue. Peek looks for the first message whose id lies in
// [first, last] (0, 0 = any) and removes it when asked.
bool platformPeekMessage(PlatformMessage* out, uint32_t first, uint32_t last, bool remove);
void platformPostMessage(const PlatformMessage& message);
// True when a message other than a timer message waits; never moves the
// clock and never redraws the window.
bool platformInputWaiting();
// Blocks until a message waits or the clock reaches `deadline`, whichever
// comes first; the window's changed picture is shown before it blocks. The
// headless backend moves its virtual clock straight on to the deadline (or
// to the next scripted event or timer tick, when that comes sooner).
void platformWaitMessage(uint32_t deadline);
void platformStartTimer(uint32_t periodMs);
// True once a signal (SIGINT, SIGTERM, SIGHUP) asked the program to end;
// MSG_ENDSESSION also comes through the queue to wake a wait.
bool platformEndRequested();
void platformStopTimer();
// Called once at the start of every wait for the player.
void platformNoteWaitingForPlayer(PlayerWait kind);

// Window. The picture is W x H, 24-bit, bottom-up, rows padded to 4 bytes.
void platformCreateWindow(int width, int height);
void platformResizeWindow(int width, int height);
void platformShowWindow();
void platformSetCaption(const char* sjisText);
uint8_t* platformWindowPicture();
// The menu bar, drawn by the engine: a strip of `height` rows above the
// client area (over its top in full screen); height 0 takes it away. A
// pop-up picture may lie over the client area at (x, y); null takes it away.
// Both are 0x00RRGGBB pixels, rows top-down, copied by the call.
void platformSetMenuStrip(const uint32_t* pixels, int width, int height);
void platformSetPopup(const uint32_t* pixels, int x, int y, int width, int height);
// Desktop full screen with the picture scaled up; false when it cannot be done.
bool platformSetFullScreen(bool on);
// Marks rows [top, bottom] of the window picture as changed.
void platformWindowPictureChanged(int top, int bottom);

// A failure the player or the author must hear of even where no box can be
// shown: one line on standard error (the headless backend prints every
// message box there already).
void platformReportError(const char* sjisTitle, const char* sjisText);

// Message boxes; texts in Shift_JIS. Where the window can show them, the
// engine draws its dialogs itself (showMessageBox); elsewhere, and before
// the window exists, the platform shows them.
bool platformDialogsInWindow();
MessageBoxAnswer platformMessageBox(const char* sjisTitle, const char* sjisText, MessageBoxKind kind);
// A list to choose one line from, where the engine cannot draw its dialog
// in the window: the chosen position, or -1 for Cancel.
int platformChooseFromList(const char* sjisTitle, const std::string* sjisLines, int count, int selected);

// Typing into the engine's edit fields. While text input is on, what the
// player types (an input method's finished text included) arrives as MSG_CHAR
// messages, one for each Shift_JIS byte, and every change of the input
// method's composition as a MSG_IMECOMPOSITION message; the composition
// itself (Shift_JIS, "" when none) is read with platformCompositionText. The
// rectangle, in client coordinates, is the edit line: the input method puts
// its window beside it.
void platformStartTextInput(int x, int y, int width, int height);
void platformStopTextInput();
std::string platformCompositionText();

// Mouse cursors. A cursor file (.cur) becomes a colour cursor with the hot
// spot its file gives; 0 when it cannot be read. Cursor 0 is the standard
// arrow.
int platformLoadCursor(const char* name);
void platformFreeCursor(int cursor);
void platformSetCursor(int cursor);
// Where the pointer is, in client coordinates.
void platformPointerPosition(int* x, int* y);
// Moves the pointer to a client position (a game controller chose an item
// there) and posts the MSG_MOUSEMOVE that says so.
void platformMovePointer(int x, int y);
// Full screen was on when the player last left the program.
bool platformRemembersFullScreen();

// Reading aloud, switched by the player and kept with the player's own
// settings. platformSpeak says a text (Shift_JIS, free of the text display's
// control characters) when reading aloud is on; the speech service is
// started on first use, and when it cannot be, that is said once on
// standard error and nothing more happens.
bool platformReadAloud();
void platformSetReadAloud(bool on);
void platformSpeak(const char* sjisText);

// Where CD audio can come from: the CD drives of the system (device paths),
// then the cue-sheet disc images (*.cue) of the game folder by name; at most
// `capacity`, gives the count. The names are as the file system spells them.
int platformListCdSources(std::string* names, int capacity);

// Hands each text line given to the text display to whoever records it.
void platformNoteTextLine(const char* sjisText);

// Exit statuses of the program and of the headless runner, which passes the
// engine's on. 3, 4 and 7 are the runner's own.
enum ExitStatus : int {
  EXIT_GAME_ENDED = 0,     // the game or the player ended it
  EXIT_LIMIT_REACHED = 3,  // the runner's virtual-time limit
  EXIT_USAGE = 4,          // the runner's command line
  EXIT_SCRIPT_ERROR = 5,   // a script error was shown, then the engine shut down
  EXIT_REFUSED = 6,        // another engine holds the single-instance lock
  EXIT_OUTPUT_FAILED = 7,  // the runner could not write a file it was asked for
};

// Ends the process with an ExitStatus. The headless backend unwinds to the
// runner instead.
[[noreturn]] void platformExitProcess(int code);

// Text conversion (code page 932 <-> UTF-8). Unconvertible bytes become '?'.
std::string platformSjisToUtf8(const std::string& sjis);
std::string platformUtf8ToSjis(const std::string& utf8);

// Fonts. Face names are Shift_JIS. A face that is not installed or does not
// cover Japanese is replaced by an installed Japanese fixed-pitch face.
// Lists installed fixed-pitch faces that cover Japanese, sorted, at most
// `capacity`; gives the count.
int platformListFonts(std::string* sjisNames, int capacity);
// Opens a font the way the window system makes one from a cell height (ascent
// plus descent) and the width of a half-width character, in pixels. Fonts are
// kept by (face, sizes, bold): asking again is cheap and gives the same
// handle. The least recently asked for of many fonts is closed to make room;
// its handle then draws nothing and is never given to another font. -1 when
// no Japanese face is installed at all.
int platformOpenFont(const char* sjisFace, int cellHeight, int halfWidth, bool bold);
int platformFontAscent(int font);
// Draws text into an 8-bit coverage picture (rows top-down, 0 = nothing) with
// the top-left of its cell at (x, y), so the baseline lies at y + ascent. Each
// pixel keeps the larger of its coverage and the glyph's, so drawing twice
// overstrikes. Everything outside width x height is clipped. A null picture
// only measures. Both give the advance width. Shift_JIS: one byte for ASCII
// and half-width katakana, two bytes otherwise; bytes that are no character
// draw nothing.
int platformDrawSjisText(int font, const char* sjis, int length, uint8_t* coverage, int width, int height,
                         int stride, int x, int y);
int platformDrawUtf8Text(int font, const char* utf8, uint8_t* coverage, int width, int height, int stride,
                         int x, int y);

// Files, looked up by the names scripts use: exactly, then without regard to
// ASCII case, with '\' read as '/', and as Shift_JIS converted to UTF-8.
bool platformResolvePath(const char* name, std::string& path);
bool platformFileExists(const char* name);
FILE* platformOpenFile(const char* name, const char* mode);  // binary modes
// Reads the whole file of that name: false, with `bytes` empty, when it
// cannot be opened or read or holds more than `limit` bytes.
bool platformReadWholeFile(const char* name, std::string& bytes, size_t limit = SIZE_MAX);
bool platformDeleteFile(const char* name);
// Creates a folder; an existing one is fine.
bool platformMakeFolder(const char* name);
// The names in a folder as the file system spells them, from one read of the
// folder (empty when it cannot be read). For looking up many names at once.
std::vector<std::string> platformListFolder(const char* folder);

// The registry (a REGEDIT4 text file in the user's configuration folder)
// and profile files. Both give false when the value is not there.
bool platformReadRegistry(const char* keyPath, const char* valueName, std::string& value);
bool platformReadProfile(const char* file, const char* section, const char* key, std::string& value);

// Plug-in libraries. Loading gives null when the file is not a library this
// system can load (a Windows DLL, for one). The engine's own plug-ins live in
// the folder "plugins" next to the executable; the path has a trailing '/'.
void* platformLoadLibrary(const char* path);
void* platformFindSymbol(void* library, const char* name);
void platformFreeLibrary(void* library);
std::string platformPluginFolder();

// The single-instance guard: an advisory lock on a file called `name` in the
// user's runtime folder. False only when another process holds the lock;
// otherwise *handle is the lock to keep (-1 when no lock file could be made,
// and the engine runs unguarded).
bool platformLockInstance(const char* name, int* handle);
void platformUnlockInstance(int handle);

// The private temporary folder, made under TMPDIR (default /tmp) and written
// to `out` with a trailing '/'; false when it cannot be made or does not fit.
bool platformMakeTempFolder(char* out, size_t size);
// Removes a folder and everything in it (symbolic links are not followed).
void platformRemoveFolder(const char* path);

// Writes a whole file through a temporary file beside it, flushed to the
// disk and renamed into place: at any moment the file is the old one or the
// new one, whole. False when it could not be written; the old file stays.
bool platformWriteFileReplacing(const char* name, const void* data, size_t size);

// Media. The engine drives sound and video with the media control strings
// it was designed for ("open ... type waveaudio alias qrunwave", "play
// cdaudio from 3 to 4 notify", "status myavi mode", ...), here interpreted
// over one audio mixer. The result is 0 or an error number; a reply, when
// asked for, is NUL-ended text ("playing", "stopped", a number). A play with
// "notify" posts MSG_MCINOTIFY (wParam kMediaNotifySuccessful) when it ends.
constexpr uint32_t kMediaNotifySuccessful = 1;
uint32_t platformMediaCommand(const char* sjisCommand, char* reply, size_t replySize);
// The text of an error number, Shift_JIS.
void platformMediaErrorText(uint32_t error, char* sjisText, size_t size);
// Closes every media device and voice at once, without logging (an engine
// thrown away within the process).
void platformMediaCloseAll();
// The CD voice's volume: left channel in the low 16 bits, right in the high.
uint32_t platformCdVolume();
void platformSetCdVolume(uint32_t volume);

// Wave output: a PCM stream (8 or 16 bits, 1 or 2 channels, any rate) into
// the mixer. Each written buffer plays to its end, then `done` runs on a
// thread of the platform with that buffer. Open gives -1 on failure.
struct PlatformWaveBuffer {
  const uint8_t* data;
  uint32_t length;
};
typedef void (*PlatformWaveDone)(int device, void* instance, PlatformWaveBuffer* buffer);
int platformWaveOutOpen(int channels, int samplesPerSec, int bitsPerSample, PlatformWaveDone done, void* instance);
void platformWaveOutWrite(int device, PlatformWaveBuffer* buffer);
void platformWaveOutClose(int device);

// Threads for media work, and media events: every returned wave buffer and
// every platformSignalMediaEvent counts one. platformWaitMediaEvent returns
// once the count differs from `seen` (read before testing what is waited
// for, so that nothing is missed). Joining gives up after `ms` (on the
// headless backend's clock) and leaves the thread to end by itself.
typedef void (*PlatformThreadMain)(void* argument);
void* platformStartThread(PlatformThreadMain main, void* argument);
bool platformJoinThread(void* thread, uint32_t ms);
uint32_t platformMediaEvents();
void platformWaitMediaEvent(uint32_t seen);
void platformSignalMediaEvent();
