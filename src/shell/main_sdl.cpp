// The windowed program: runs the game in the folder given, or in the
// current folder.
#include <unistd.h>

#include <cstdio>

#include "shell/shell.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    fprintf(stderr, "usage: quillrune [GAME_FOLDER]\n");
    return 4;
  }
  if (argc == 2 && chdir(argv[1]) != 0) {
    perror(argv[1]);
    return 4;
  }
  startEngine();
}
