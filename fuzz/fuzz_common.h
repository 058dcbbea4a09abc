// Shared set-up of the fuzz targets: every process works in a private
// folder of its own, with its own runtime, configuration and temporary
// folders, so fuzzers running side by side (and tests) never meet.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Makes the private folder (once per process) and points XDG_RUNTIME_DIR,
// XDG_CONFIG_HOME and TMPDIR into it. Gives its game folder's path, with a
// trailing '/'.
const std::string& fuzzSetUp();
// The engine runs in the game folder; libFuzzer reads and writes its corpus
// by the paths it was given, so the folder is left again after each input.
class InGameFolder {
 public:
  InGameFolder();
  ~InGameFolder();
  InGameFolder(const InGameFolder&) = delete;
  InGameFolder& operator=(const InGameFolder&) = delete;

 private:
  std::string previous_;
};
// Empties the game folder (a run may have written saves, envdata or
// pictures into it), then puts the small pictures the seeds use back.
void fuzzFreshGameFolder();
// A file of the private folder (outside the game folder).
std::string fuzzScratchFile(const char* name);
void fuzzWriteFile(const std::string& path, const uint8_t* data, size_t size);
// Runs the engine in the game folder (startEngine on the headless backend)
// until it ends or `limitMs` of virtual time pass, clicking through every
// wait; then lets go of the engine.
void fuzzRunEngine(uint32_t limitMs);
// A small game: `script` as its 0.txt and the input as the file `name` in
// the game folder, run as fuzzRunEngine does.
void fuzzRunGameWithFile(const char* script, const char* name, const uint8_t* data, size_t size, uint32_t limitMs);
