// MIDI through libfluidsynth: one synthesizer for the process, loaded with
// a General MIDI soundfont; each song is a player on it, timed by the
// samples made, so a song sounds the same however fast it is made.
#include <dirent.h>
#include <fluidsynth.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/common/media_decode.h"
#include "platform/common/read_file.h"

// `bytes` holds the file for as long as the song lives, because rewindMidiSong builds a new player
// from it.
struct MidiSong {
  fluid_player_t* player;
  std::string bytes;
  int tailFrames;  // made since the last event of the file; -1 before
};

namespace {

// These are process-wide and created once by startSynth. loadedFont is the soundfont now in the
// synth; chosenFont is the one set by setSoundFont.
fluid_settings_t* settings = nullptr;
fluid_synth_t* synth = nullptr;
std::string loadedFont;
std::string chosenFont;
// All songs share one synth, so openMidiSong refuses a second song while this one is open.
MidiSong* activeSong = nullptr;

// An empty path or anything other than a regular file gives false.
bool isFile(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Returns the first .sf2 file of the current folder in byte order, with the extension matched
// case-insensitively. The name needs at least one character before ".sf2".
std::string gameFolderFont() {
  std::vector<std::string> found;
  if (DIR* folder = opendir(".")) {
    while (dirent* entry = readdir(folder)) {
      std::string name = entry->d_name;
      if (name.size() < 5) continue;
      std::string tail = name.substr(name.size() - 4);
      for (char& c : tail) c = (char)((c >= 'A' && c <= 'Z') ? c + 32 : c);
      if (tail == ".sf2" && isFile(name)) found.push_back(name);
    }
    closedir(folder);
  }
  std::sort(found.begin(), found.end());
  return found.empty() ? "" : found[0];
}

// Silences fluidsynth's log at every level. The sample rate matches the mixer. Sample timing makes
// the player advance with the frames written rather than with the wall clock.
bool startSynth() {
  if (synth) return true;
  for (int level = 0; level < LAST_LOG_LEVEL; level++) fluid_set_log_function(level, nullptr, nullptr);
  settings = new_fluid_settings();
  if (!settings) return false;
  fluid_settings_setnum(settings, "synth.sample-rate", kMixRate);
  fluid_settings_setint(settings, "synth.cpu-cores", 1);
  fluid_settings_setstr(settings, "player.timing-source", "sample");
  synth = new_fluid_synth(settings);
  return synth != nullptr;
}

// The synthesizer with the soundfont of the moment loaded.
bool readySynth() {
  // The font is looked up on each call, so a new choice takes effect the next time a song opens.
  std::string font = findSoundFont();
  if (font.empty() || !startSynth()) return false;
  if (font == loadedFont) return true;
  // Unloads every font before loading the new one. loadedFont is cleared first, so after a failed
  // load the next call tries again.
  while (fluid_synth_sfcount(synth) > 0) {
    fluid_sfont_t* old = fluid_synth_get_sfont(synth, 0);
    fluid_synth_sfunload(synth, fluid_sfont_get_id(old), 1);
  }
  loadedFont.clear();
  if (fluid_synth_sfload(synth, font.c_str(), 1) == FLUID_FAILED) return false;
  loadedFont = font;
  return true;
}

// The system reset clears notes and controllers left over from the song before. A player that
// fails to load or start is deleted, and null is returned.
fluid_player_t* startPlayer(const std::string& bytes) {
  fluid_synth_system_reset(synth);
  fluid_player_t* player = new_fluid_player(synth);
  if (!player) return nullptr;
  if (fluid_player_add_mem(player, bytes.data(), bytes.size()) != FLUID_OK || fluid_player_play(player) != FLUID_OK) {
    delete_fluid_player(player);
    return nullptr;
  }
  return player;
}

// A song ends with its last event, as a sequencer ends; the notes still
// sounding then may ring out for a moment.
constexpr int kLongestTailFrames = kMixRate * 3 / 10;

// Returns 0, which ends the stream, once the player is done or the tail is over. The tail starts
// when the current tick reaches the total. It then lasts until no voice sounds or
// kLongestTailFrames have passed (13230 at 44.1 kHz). For example, with tailFrames at 13000, a
// request for 1024 frames writes 230.
int makeMidi(void* state, int16_t* out, int frames) {
  auto* song = static_cast<MidiSong*>(state);
  if (!song->player || fluid_player_get_status(song->player) == FLUID_PLAYER_DONE) return 0;
  int total = fluid_player_get_total_ticks(song->player);
  if (song->tailFrames < 0 && total > 0 && fluid_player_get_current_tick(song->player) >= total)
    song->tailFrames = 0;
  if (song->tailFrames >= 0) {
    if (song->tailFrames >= kLongestTailFrames || fluid_synth_get_active_voice_count(synth) == 0) return 0;
    frames = std::min(frames, kLongestTailFrames - song->tailFrames);
    song->tailFrames += frames;
  }
  // Writes left samples from offset 0 and right samples from offset 1, each with a step of 2, so
  // `out` comes out interleaved.
  if (fluid_synth_write_s16(synth, frames, out, 0, 2, out, 1, 2) != FLUID_OK) return 0;
  return frames;
}

}  // namespace

void setSoundFont(const std::string& path) { chosenFont = path; }

// The game folder font is returned with an absolute path built from the working directory.
std::string findSoundFont() {
  if (!chosenFont.empty()) return chosenFont;
  std::string own = gameFolderFont();
  if (!own.empty()) {
    char here[4096];
    if (getcwd(here, sizeof here)) return std::string(here) + "/" + own;
  }
  // Reading fluidsynth's default setting needs the settings object, so the synth is started first.
  if (startSynth()) {
    char* fallback = nullptr;
    if (fluid_settings_dupstr(settings, "synth.default-soundfont", &fallback) == FLUID_OK && fallback) {
      std::string path = fallback;
      fluid_free(fallback);
      if (isFile(path)) return path;
    }
  }
  for (const char* known : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                            "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/soundfonts/default.sf2",
                            "/usr/share/sounds/sf3/default-GM.sf3", "/usr/share/soundfonts/FluidR3_GM.sf2"})
    if (isFile(known)) return known;
  return "";
}

MidiSong* openMidiSong(const std::string& path) {
  // This runs under the producer lock because makeMidi uses the same synth from mixerFeed under
  // that lock.
  std::lock_guard<std::recursive_mutex> making(mixerProducerLock());
  std::string bytes;
  if (!readWholeFileAt(path, bytes, 64u << 20)) return nullptr;
  // A standard MIDI file begins "MThd" (or is wrapped in a RIFF "RMID").
  if (bytes.size() < 14 || (bytes.compare(0, 4, "MThd") != 0 && bytes.compare(0, 4, "RIFF") != 0)) return nullptr;
  if (activeSong || !readySynth()) return nullptr;
  // tailFrames starts at -1, meaning the last event has not been reached yet.
  auto* song = new MidiSong{nullptr, std::move(bytes), -1};
  song->player = startPlayer(song->bytes);
  if (!song->player) {
    delete song;
    return nullptr;
  }
  activeSong = song;
  return song;
}

StreamProducer midiProducer(MidiSong* song) { return StreamProducer{makeMidi, song}; }

// Rebuilds the player from the kept bytes and restarts the tail. If startPlayer fails, player
// stays null and makeMidi returns 0.
void rewindMidiSong(MidiSong* song) {
  if (!song) return;
  if (song->player) {
    fluid_player_stop(song->player);
    delete_fluid_player(song->player);
  }
  song->player = startPlayer(song->bytes);
  song->tailFrames = -1;
}

void closeMidiSong(MidiSong* song) {
  if (!song) return;
  std::lock_guard<std::recursive_mutex> making(mixerProducerLock());
  if (song->player) {
    fluid_player_stop(song->player);
    delete_fluid_player(song->player);
  }
  // Resetting the synth silences notes still sounding. Clearing activeSong lets the next song
  // open.
  fluid_synth_system_reset(synth);
  if (activeSong == song) activeSong = nullptr;
  delete song;
}
