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

// In a build folder the plug-ins are in "plugins" beside the programs; an
// installed program finds them in the prefix's lib folder, at the path from
// its own folder that the build gives (QR_INSTALLED_PLUGINS).
std::string platformPluginFolder() {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "plugins/";
  std::string path(exe, (size_t)n);
  std::string folder = path.substr(0, path.rfind('/') + 1);
  std::string beside = folder + "plugins/";
#ifdef QR_INSTALLED_PLUGINS
  if (access(beside.c_str(), F_OK) != 0) return folder + QR_INSTALLED_PLUGINS "/";
#endif
  return beside;
}
