#include "platform/common/cd_images.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace {

bool endsWithCue(const std::string& name) {
  if (name.size() <= 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail)
    if (c >= 'A' && c <= 'Z') c = (char)(c + 32);
  return tail == ".cue";
}

}  // namespace

int listCueImages(std::string* names, int first, int capacity) {
  std::vector<std::string> found;
  if (DIR* folder = opendir(".")) {
    while (dirent* entry = readdir(folder)) {
      std::string name = entry->d_name;
      struct stat st;
      if (endsWithCue(name) && stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) found.push_back(name);
    }
    closedir(folder);
  }
  std::sort(found.begin(), found.end());
  int count = first;
  for (const std::string& name : found) {
    if (count >= capacity) break;
    names[count++] = name;
  }
  return count;
}
