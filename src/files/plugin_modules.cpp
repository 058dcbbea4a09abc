// The plug-in module table shared by image decoders, archive readers,
// sound-press converters and the MP3 decoder. A plug-in name from the
// script is tried in the game folder (a Windows DLL there does not load and
// is passed over), then as the same base name with ".so", then in the
// engine's own plug-in folder; when none loads, the engine's own plug-in of
// that kind serves, so a game that names a Windows-only plug-in still runs.
#include <string>

#include "files/files.h"

namespace {

// The engine's own plug-ins, by kind, in the plug-in folder.
const char* const kBundledPlugins[] = {nullptr, "qrimage.so", "qrarchive.so", "qrsoundpress.so", "mp3dec.so"};

std::string baseName(const std::string& name) {
  size_t cut = name.find_last_of("/\\");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

// "axzip.spi" -> "axzip.so"; "folder\\mp3dec.dll" -> "folder\\mp3dec.so".
std::string withSoExtension(const std::string& name) {
  size_t base = name.find_last_of("/\\");
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || (base != std::string::npos && dot < base)) return name + ".so";
  return name.substr(0, dot) + ".so";
}

void* loadFromGameFolder(const std::string& name) {
  std::string path;
  if (!platformResolvePath(name.c_str(), path)) return nullptr;
  // A bare name would send dlopen to the system's library path.
  if (path.find('/') == std::string::npos) path = "./" + path;
  return platformLoadLibrary(path.c_str());
}

void* loadPlugin(const std::string& name, PluginKind kind, bool& standIn) {
  standIn = false;
  std::string so = withSoExtension(name);
  if (void* module = loadFromGameFolder(name)) return module;
  if (void* module = loadFromGameFolder(so)) return module;
  std::string folder = platformPluginFolder();
  if (void* module = platformLoadLibrary((folder + baseName(so)).c_str())) return module;
  if (kind == PLUGIN_ANY || !kBundledPlugins[kind]) return nullptr;
  standIn = true;
  return platformLoadLibrary((folder + kBundledPlugins[kind]).c_str());
}

}  // namespace

void* findOrLoadPlugin(const char* name, PluginKind kind) {
  Engine& e = *theEngine;
  if (!name || !*name) return nullptr;
  for (int i = 0; i < kPluginCapacity; i++) {
    if (e.pluginNames[i].empty()) {
      bool standIn;
      e.pluginModules[i] = loadPlugin(name, kind, standIn);
      e.pluginNames[i] = name;
      e.pluginKinds[i] = standIn ? kind : PLUGIN_ANY;
      return e.pluginModules[i];
    }
    // A stand-in serves only its own kind: the same name asked for as
    // another kind of plug-in gets a slot of its own.
    if (e.pluginNames[i] == name && (e.pluginKinds[i] == PLUGIN_ANY || e.pluginKinds[i] == kind))
      return e.pluginModules[i];
  }
  return nullptr;
}

bool pluginFileFound(const char* name) {
  std::string path, so = withSoExtension(name);
  if (platformResolvePath(name, path) || platformResolvePath(so.c_str(), path)) return true;
  return platformFileExists((platformPluginFolder() + baseName(so)).c_str());
}

void releasePlugins() {
  Engine& e = *theEngine;
  for (int i = 0; i < kPluginCapacity && !e.pluginNames[i].empty(); i++) {
    platformFreeLibrary(e.pluginModules[i]);
    e.pluginModules[i] = nullptr;
    e.pluginNames[i].clear();
  }
}
