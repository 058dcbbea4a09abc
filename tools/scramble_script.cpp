// qrun-scramble: joins a game's numbered script files "0.txt" .. "99.txt"
// (in number order, as the engine reads them) and writes one of the two
// single-file forms.
//   qrun-scramble keyed  GAME_FOLDER OUTPUT   -> a "qrun_sec.dat"
//   qrun-scramble masked GAME_FOLDER OUTPUT   -> a "qrunipt.dat"
// Each file is read as the engine reads a numbered file (CR LF becomes LF,
// Ctrl-Z ends its text) and followed by a line feed, so the scrambled game
// holds exactly the text the numbered files give.
#include <cstdio>
#include <cstring>
#include <string>

#include "script/script_key.h"

int main(int argc, char** argv) {
  if (argc != 4 || (strcmp(argv[1], "keyed") != 0 && strcmp(argv[1], "masked") != 0)) {
    fprintf(stderr, "usage: qrun-scramble keyed|masked GAME_FOLDER OUTPUT\n");
    return 4;
  }
  bool keyed = strcmp(argv[1], "keyed") == 0;
  std::string text;
  int files = 0;
  for (int i = 0; i < 100; i++) {
    std::string name = std::string(argv[2]) + "/" + std::to_string(i) + ".txt";
    FILE* f = fopen(name.c_str(), "rb");
    if (!f) continue;
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    fclose(f);
    for (size_t k = 0; k < bytes.size() && bytes[k] != 26; k++)
      if (!(bytes[k] == '\r' && k + 1 < bytes.size() && bytes[k + 1] == '\n')) text += bytes[k];
    text += '\n';
    files++;
  }
  if (files == 0) {
    fprintf(stderr, "qrun-scramble: no 0.txt .. 99.txt in %s\n", argv[2]);
    return 1;
  }
  for (size_t k = 0; k < text.size(); k++) text[k] = (char)(text[k] ^ (keyed ? kScriptKey[k % 5] : kScriptMask));
  FILE* out = fopen(argv[3], "wb");
  if (!out || fwrite(text.data(), 1, text.size(), out) != text.size() || fclose(out) != 0) {
    fprintf(stderr, "qrun-scramble: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
