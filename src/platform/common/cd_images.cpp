/*
 * Collects the regular files of the current folder whose names end in .cue, in any case, sorts
 * them by name and appends them to the caller's array up to capacity.
 */
#include "platform/common/cd_images.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "ascii_case.h"

namespace {

bool endsWithCue(const std::string& name) {
  return name.size() > 4 && equalsIgnoringAsciiCase(std::string_view(name).substr(name.size() - 4), ".cue");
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
  // With first 3, capacity 5 and four images found, two are stored and 5 is returned.
  int count = first;
  for (const std::string& name : found) {
    if (count >= capacity) break;
    names[count++] = name;
  }
  return count;
}
