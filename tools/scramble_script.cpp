// qrun-scramble: joins a game's numbered script files "0.txt" .. "99.txt"
// and writes one of the two single-file forms.
//   qrun-scramble keyed  GAME_FOLDER OUTPUT   -> a "qrun_sec.dat"
//   qrun-scramble masked GAME_FOLDER OUTPUT   -> a "qrunipt.dat"
// The single file holds the script text exactly as the engine makes it from
// the numbered files: each file read as a text file (CR LF becomes LF, a
// Ctrl-Z ends it), in number order, with an LF after every file. The engine
// adds the last of those LFs itself when it reads a single file, so the file
// holds all but that one.
#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "script/script_key.h"
#include "script/script_files.h"

int main(int argc, char** argv) {
  if (argc != 4 || (strcmp(argv[1], "keyed") != 0 && strcmp(argv[1], "masked") != 0)) {
    fprintf(stderr, "usage: qrun-scramble keyed|masked GAME_FOLDER OUTPUT\n");
    return 4;
  }
  bool keyed = strcmp(argv[1], "keyed") == 0;
  std::string text;
  int files = 0;
  auto put = [&text](char c) {
    text += c;
    return true;
  };
  // The files as the engine finds them: "7.txt" spelt so, else in any case.
  std::string names[100];
  if (DIR* dir = opendir(argv[2])) {
    while (dirent* entry = readdir(dir)) {
      int number = scriptFileNumber(entry->d_name);
      if (number >= 0 && (names[number].empty() || entry->d_name == std::to_string(number) + ".txt"))
        names[number] = entry->d_name;
    }
    closedir(dir);
  }
  for (int i = 0; i < 100; i++) {
    if (names[i].empty()) continue;
    FILE* f = fopen((std::string(argv[2]) + "/" + names[i]).c_str(), "rb");
    if (!f) continue;
    TextModeFilter filter;
    char buffer[65536];
    size_t n;
    bool more = true;
    while (more && (n = fread(buffer, 1, sizeof buffer, f)) > 0) more = filter.feed(buffer, n, put);
    if (more) filter.finish(put);
    fclose(f);
    text += '\n';
    files++;
  }
  if (files == 0) {
    fprintf(stderr, "qrun-scramble: no 0.txt .. 99.txt in %s\n", argv[2]);
    return 1;
  }
  text.pop_back();  // the engine's own LF after the single file
  for (size_t k = 0; k < text.size(); k++) text[k] = (char)(text[k] ^ (keyed ? kScriptKey[k % 5] : kScriptMask));
  FILE* out = fopen(argv[3], "wb");
  if (!out || fwrite(text.data(), 1, text.size(), out) != text.size() || fclose(out) != 0) {
    fprintf(stderr, "qrun-scramble: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
