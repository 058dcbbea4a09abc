// Game files: the game folder first, then the registered archives, each
// asked through the plug-in that reads it, in the order of registration.
// The plug-in writes its copy into the temporary folder.
#include <cstdio>
#include <cstring>

#include "files/archive_abi.h"
#include "files/files.h"
#include "shift_jis.h"

std::string fileBaseName(const char* name) {
  size_t start = 0, n = strlen(name);
  for (size_t i = 0; i < n; i++) {
    unsigned char c = (unsigned char)name[i];
    if (isSjisLeadByte(c) && i + 1 < n)
      i++;
    else if (c == '/' || c == '\\')
      start = i + 1;
  }
  return std::string(name + start, n - start);
}

namespace {

// Asks one archive's plug-in where `name` is in the archive; 0 when it is not.
// `module` and `archivePath` are set for GetFile.
long findInArchive(const std::string& entry, const char* name, void*& module, std::string& archivePath) {
  size_t bar = entry.find('|');
  if (bar == std::string::npos) return 0;
  std::string archive = entry.substr(0, bar), plugin = entry.substr(bar + 1);

  // Archives name their members with '\\' between folders.
  char work[kArchivePathSize];
  snprintf(work, sizeof work, "%s", name);
  for (char* p = work; *p; p++)
    if (*p == '/') *p = '\\';

  module = findOrLoadPlugin(plugin.c_str(), PLUGIN_ARCHIVE);
  auto getFileInfo = reinterpret_cast<GetFileInfoFunction>(platformFindSymbol(module, "GetFileInfo"));
  if (!getFileInfo) return 0;
  // The plug-in gets the archive's real path, found like every game file.
  if (!platformResolvePath(archive.c_str(), archivePath)) return 0;
  ArchiveFileInfo info;
  memset(&info, 0, sizeof info);
  if (getFileInfo(archivePath.c_str(), 0, work, kArchiveIgnoreCase, &info) != 0) return 0;
  return (long)info.position;
}

// Asks one archive's plug-in for `name`; on success the copy is in the
// temporary folder.
bool extractWith(const std::string& entry, const char* name) {
  Engine& e = *theEngine;
  void* module = nullptr;
  std::string archivePath;
  long position = findInArchive(entry, name, module, archivePath);
  if (position == 0) return false;
  auto getFile = reinterpret_cast<GetFileFunction>(platformFindSymbol(module, "GetFile"));
  if (!getFile) return false;
  return getFile(archivePath.c_str(), position, e.tempFolder, 0, nullptr, 0) == 0;
}

}  // namespace

bool registerArchive(const std::string& entry) {
  Engine& e = *theEngine;
  if (e.archiveCount >= kArchiveCapacity) return false;
  e.archiveEntries[e.archiveCount++] = entry;
  return true;
}

void clearArchiveEntries() {
  Engine& e = *theEngine;
  for (int i = 0; i < e.archiveCount; i++) e.archiveEntries[i].clear();
  e.archiveCount = 0;
}

int extractFromArchive(char (&path)[kArchivePathSize]) {
  Engine& e = *theEngine;
  if (e.archiveCount == 0 || !e.tempFolder[0]) return 0;
  std::string base = fileBaseName(path);
  if (base.empty() || base == "." || base == "..") return 0;
  std::string copy = e.tempFolder + base;
  if (copy.size() >= kArchivePathSize) return 0;
  // An earlier copy spelt another way would be found in place of the new one.
  for (int left = 0; left < 16 && platformDeleteFile(copy.c_str()); left++) {
  }
  for (int i = 0; i < e.archiveCount; i++) {
    if (!extractWith(e.archiveEntries[i], path)) continue;
    // The plug-in names its copy as the archive spells it; the lookup finds
    // it whatever its case or encoding.
    if (!platformFileExists(copy.c_str())) continue;
    memcpy(path, copy.c_str(), copy.size() + 1);
    return 1;
  }
  return 0;
}

bool extractFromArchive(const char* name, std::string& extractedPath) {
  char path[kArchivePathSize];
  if (!name || strlen(name) >= sizeof path) return false;
  memcpy(path, name, strlen(name) + 1);
  if (!extractFromArchive(path)) return false;
  extractedPath = path;
  return true;
}

bool archiveHolds(const char* name) {
  Engine& e = *theEngine;
  if (!name || strlen(name) >= kArchivePathSize) return false;
  for (int i = 0; i < e.archiveCount; i++) {
    void* module = nullptr;
    std::string archivePath;
    if (findInArchive(e.archiveEntries[i], name, module, archivePath) != 0) return true;
  }
  return false;
}

bool findDataFile(const char* name, std::string& path, bool& isCopy) {
  isCopy = false;
  if (platformFileExists(name)) {
    path = name;
    return true;
  }
  if (!extractFromArchive(name, path)) return false;
  isCopy = true;
  return true;
}
