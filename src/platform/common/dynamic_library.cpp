// Plug-in libraries through dlopen, and the folder of the engine's own
// plug-ins next to the executable.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/platform.h"

void* platformLoadLibrary(const char* path) {
  if (!path || !*path) return nullptr;
  // RTLD_LOCAL keeps the plug-ins' symbols apart: every plug-in exports the
  // same function names.
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void* platformFindSymbol(void* library, const char* name) {
  if (!library) return nullptr;
  return dlsym(library, name);
}

void platformFreeLibrary(void* library) {
  if (library) dlclose(library);
}

std::string platformPluginFolder() {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "plugins/";
  std::string path(exe, (size_t)n);
  size_t slash = path.rfind('/');
  return path.substr(0, slash + 1) + "plugins/";
}
