// The player's files in the game folder: saved games, the global variables,
// the file log and the settings. They are replaced whole or not at all, and
// the player hears of a write that failed.
#include <cstdio>

#include "script/script.h"
#include "shell/shell.h"

namespace {

// Larger than any state the engine writes; a bigger file is not one of ours.
constexpr size_t kLargestPlayerFile = 256u << 20;

}  // namespace

bool writePlayerFile(const char* name, const std::string& bytes) {
  if (platformWriteFileReplacing(name, bytes.data(), bytes.size())) return true;
  std::string text = platformUtf8ToSjis(std::string(name) + "に書き込めませんでした。前のファイルはそのまま残っています。");
  showMessageBox(platformUtf8ToSjis("書き込みエラー").c_str(), text.c_str(), BOX_OK);
  return false;
}

bool readPlayerFile(const char* name, std::string& bytes) {
  return platformReadWholeFile(name, bytes, kLargestPlayerFile);
}
