// The engine's own Japanese texts are written in UTF-8 in the source; where
// they meet script text they must be Shift_JIS. engineText converts a text
// once and keeps the result, by its content, for the life of the process.
#pragma once

const char* engineText(const char* utf8);
