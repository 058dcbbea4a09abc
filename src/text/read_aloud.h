// Reading aloud: what appears for the player is also said, where the player
// switched reading aloud on (the V key).
#pragma once
#include <string>

// A text line as the text display shows it: its control characters (colour,
// links, waits, speed, `_`, `/`) taken out, spaces kept as word breaks.
std::string textWithoutDisplayControls(const char* sjis);
// Says a text line of the script (with its control characters).
void speakTextLine(const char* sjis);
// Says a caption, a menu entry, a prompt: text shown as it is.
void speakShownText(const char* sjis);
// The V key: reading aloud on or off, which is said either way.
void toggleReadAloud();
