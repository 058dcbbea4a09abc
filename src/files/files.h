// Finding the game's files, for every part of the engine that reads them
// (pictures, sound, video, cursors): the plain file of the game folder, else
// a copy taken out of a registered archive into the temporary folder; and
// the plug-in module table every kind of plug-in shares, archive readers
// among them.
#pragma once
#include <cstddef>
#include <string>

#include "engine.h"

// What a plug-in is for. When a named plug-in cannot be loaded, the engine's
// own plug-in of the same kind stands in for it.
enum PluginKind { PLUGIN_ANY, PLUGIN_IMAGE, PLUGIN_ARCHIVE, PLUGIN_SOUND_PRESS, PLUGIN_MP3 };

// The loaded library for a plug-in name, loading it on first use; null when
// it cannot be loaded or the table is full. Libraries stay loaded.
void* findOrLoadPlugin(const char* name, PluginKind kind);
// True when a plug-in name from a script finds a library of its own (in the
// game folder, as a ".so" there, or in the engine's plug-in folder), without
// loading it; false when only the engine's stand-in would serve.
bool pluginFileFound(const char* name);
// Unloads every library (only for an engine that is thrown away in-process).
void releasePlugins();

// The part of a name after its last folder separator ('/' or '\\'); a
// separator byte inside a Japanese character does not count. Files a script
// names for the engine to make are kept to the game folder with it.
std::string fileBaseName(const char* name);

// The size of the path buffer of extractFromArchive.
constexpr size_t kArchivePathSize = 256;

// Looks for `path` in the registered archives, first registration first.
// On success the archive's copy is in the temporary folder, `path` holds its
// full path (the temporary folder and the requested base name) and the
// result is 1; the caller deletes the copy when done. Otherwise 0 and `path`
// is unchanged.
int extractFromArchive(char (&path)[kArchivePathSize]);
// The same for callers that keep names in strings.
bool extractFromArchive(const char* name, std::string& extractedPath);
// True when a registered archive holds `name` (nothing is taken out).
bool archiveHolds(const char* name);

// Registers "archive|plug-in" after the others; false when the table is
// full.
bool registerArchive(const std::string& entry);
// Forgets the registered archives (every engine pass starts without any).
void clearArchiveEntries();

// How game data is found: the plain file of the game folder when there is
// one, else a copy out of the registered archives (`isCopy` set; the caller
// deletes it when done).
bool findDataFile(const char* name, std::string& path, bool& isCopy);
