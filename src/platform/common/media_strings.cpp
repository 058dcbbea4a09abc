// The media control strings the engine sends, interpreted over the mixer:
// the wave device (waveaudio), the MIDI sequencer, CD audio and video
// (avivideo). Only the words the engine uses are understood; anything else
// is refused with an error number, as the original interface would.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/common/media_backend.h"
#include "platform/common/media_decode.h"
#include "platform/common/media_mixer.h"

namespace {

// Error numbers returned by platformMediaCommand; platformMediaErrorText maps each of them to a
// message, and any other number gets its general text.
enum : uint32_t {
  ERROR_UNRECOGNIZED_KEYWORD = 259,
  ERROR_UNRECOGNIZED_COMMAND = 261,
  ERROR_INVALID_DEVICE_NAME = 263,
  ERROR_DEVICE_OPEN = 265,
  ERROR_CANNOT_LOAD_DRIVER = 266,
  ERROR_MISSING_PARAMETER = 273,
  ERROR_FILE_NOT_FOUND = 275,
  ERROR_DEVICE_NOT_READY = 276,
  ERROR_OUTOFRANGE = 282,
  ERROR_INVALID_FILE = 296,
};

// DEVICE_NONE marks a free slot in the device table; every open device has one of the other types.
enum DeviceType { DEVICE_NONE, DEVICE_WAVE, DEVICE_SEQUENCER, DEVICE_CD, DEVICE_VIDEO };
constexpr int kDeviceCapacity = 8;
// A video whose pictures are over may still be sounding.
constexpr uint32_t kVideoSoundTailLookMs = 10;

// One opened device. voice is a mixer voice or -1 for none; wave and sequencer devices get theirs
// at open, while CD and video devices open theirs at each play. The dest fields come from "put"
// and say where video pictures are drawn in the window picture.
struct Device {
  DeviceType type = DEVICE_NONE;
  std::string alias;
  int voice = -1;
  std::vector<int16_t> pcm;       // wave
  MidiSong* song = nullptr;       // sequencer
  CdDisc* disc = nullptr;         // cdaudio
  VideoClip* clip = nullptr;      // avivideo
  bool playing = false;           // video: between play and stop
  bool used = false;              // video: played since it was opened
  std::string path;               // video: the file, to start again
  uint32_t playStart = 0;         // video: the tick count at play
  int destX = 0, destY = 0, destWidth = 0, destHeight = 0;
};

// Fixed table of open devices; a ninth open fails with ERROR_CANNOT_LOAD_DRIVER.
Device devices[kDeviceCapacity];

// ASCII-only lowering; bytes outside A to Z, including those of multibyte text, pass through
// unchanged.
std::string lower(std::string s) {
  for (char& c : s) c = (char)((c >= 'A' && c <= 'Z') ? c + 32 : c);
  return s;
}

// Words separated by blanks; a double-quoted word keeps its blanks.
std::vector<std::string> words(const char* command) {
  // Example: open "a b.wav" alias x gives the words open, a b.wav, alias, x. A quote with no
  // closing quote takes the rest of the command.
  std::vector<std::string> out;
  const char* p = command;
  while (*p) {
    while (*p == ' ' || *p == '\t') p++;
    if (!*p) break;
    std::string word;
    if (*p == '"') {
      for (p++; *p && *p != '"'; p++) word += *p;
      if (*p == '"') p++;
    } else {
      for (; *p && *p != ' ' && *p != '\t'; p++) word += *p;
    }
    out.push_back(word);
  }
  return out;
}

// Aliases match without regard to case, so "BGM" finds a device opened as "bgm".
Device* find(const std::string& alias) {
  for (Device& d : devices)
    if (d.type != DEVICE_NONE && lower(d.alias) == lower(alias)) return &d;
  return nullptr;
}

// The value after `key` among the words from `first`, or "".
std::string after(const std::vector<std::string>& w, size_t first, const char* key) {
  // Needs a word after the key, so a key given as the last word yields "". Callers pass the key in
  // lower case, since only the command's word is lowered.
  for (size_t i = first; i + 1 < w.size(); i++)
    if (lower(w[i]) == key) return w[i + 1];
  return "";
}

bool has(const std::vector<std::string>& w, size_t first, const char* key) {
  for (size_t i = first; i < w.size(); i++)
    if (lower(w[i]) == key) return true;
  return false;
}

// Both avivideo and mpegvideo map to the video device.
DeviceType typeNamed(const std::string& name) {
  std::string t = lower(name);
  if (t == "waveaudio") return DEVICE_WAVE;
  if (t == "sequencer") return DEVICE_SEQUENCER;
  if (t == "cdaudio") return DEVICE_CD;
  if (t == "avivideo" || t == "mpegvideo") return DEVICE_VIDEO;
  return DEVICE_NONE;
}

// The device a file opens when no type is named: by the text after its
// last dot.
DeviceType typeOfFile(const std::string& path) {
  // A dot before the last slash or backslash is part of a directory name, so "dir.v1/song" has no
  // extension and gives DEVICE_NONE.
  size_t slash = path.find_last_of("/\\"), dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return DEVICE_NONE;
  std::string ext = lower(path.substr(dot + 1));
  if (ext == "wav") return DEVICE_WAVE;
  if (ext == "mid" || ext == "midi" || ext == "rmi") return DEVICE_SEQUENCER;
  if (ext == "avi" || ext == "mpg" || ext == "mpeg" || ext == "mp4" || ext == "wmv") return DEVICE_VIDEO;
  return DEVICE_NONE;
}

// Safe to call on a half-opened slot: the close helpers receive null for whatever was never
// opened, and every field returns to its free state.
void closeDevice(Device& d) {
  if (d.voice >= 0) mixerClose(d.voice);
  d.voice = -1;
  closeMidiSong(d.song);
  closeCdDisc(d.disc);
  closeVideoClip(d.clip);
  d.song = nullptr;
  d.disc = nullptr;
  d.clip = nullptr;
  d.pcm.clear();
  d.pcm.shrink_to_fit();
  d.type = DEVICE_NONE;
  d.alias.clear();
  d.playing = false;
  d.used = false;
  d.path.clear();
}

// Example: "open bgm.mid alias music" takes its type from the extension and is found later as
// "music"; "open cdaudio alias cd" is a bare device name with no file, so the path is never
// resolved.
uint32_t openDevice(const std::vector<std::string>& w) {
  if (w.size() < 2) return ERROR_MISSING_PARAMETER;
  std::string element = w[1];
  DeviceType type = typeNamed(after(w, 2, "type"));
  // A bare device name counts only when no "type" word is given; "open cdaudio type waveaudio"
  // treats "cdaudio" as a file name.
  bool bareDevice = typeNamed(element) != DEVICE_NONE && type == DEVICE_NONE;
  if (bareDevice) type = typeNamed(element);
  if (type == DEVICE_NONE) type = typeOfFile(element);
  if (type == DEVICE_NONE) return ERROR_CANNOT_LOAD_DRIVER;
  std::string alias = after(w, 2, "alias");
  if (alias.empty()) alias = element;
  // Checked before a slot is chosen, so a duplicate alias never takes a slot.
  if (find(alias)) return ERROR_DEVICE_OPEN;
  Device* d = nullptr;
  // Takes the first free slot.
  for (Device& slot : devices)
    if (slot.type == DEVICE_NONE && !d) d = &slot;
  if (!d) return ERROR_CANNOT_LOAD_DRIVER;

  std::string path;
  if (!bareDevice && !platformResolvePath(element.c_str(), path)) return ERROR_FILE_NOT_FOUND;
  mediaStartOutput();
  switch (type) {
    case DEVICE_WAVE:
      // Only CD audio can open with no file; the other types need one.
      if (bareDevice) return ERROR_MISSING_PARAMETER;
      if (!decodeSoundFile(path, d->pcm)) return ERROR_INVALID_FILE;
      // The voice reads d->pcm in place, and pcm is only released in closeDevice after mixerClose,
      // so the buffer outlives the voice. Two samples make one stereo frame.
      d->voice = mixerOpenPcm(d->pcm.data(), (uint32_t)(d->pcm.size() / 2));
      break;
    case DEVICE_SEQUENCER:
      if (bareDevice) return ERROR_MISSING_PARAMETER;
      d->song = openMidiSong(path);
      if (!d->song) return ERROR_INVALID_FILE;
      d->voice = mixerOpenStream(midiProducer(d->song), false);
      break;
    case DEVICE_CD:
      d->disc = openCdDisc(bareDevice ? "" : path);
      if (!d->disc) return ERROR_DEVICE_NOT_READY;
      break;
    case DEVICE_VIDEO:
      if (bareDevice) return ERROR_MISSING_PARAMETER;
      d->clip = openVideoClip(path);
      if (!d->clip) return ERROR_INVALID_FILE;
      d->path = path;
      break;
    default:
      break;
  }
  // A wave or sequencer device with no free mixer voice is freed again; closeDevice releases what
  // was loaded and returns the slot to DEVICE_NONE.
  if ((type == DEVICE_WAVE || type == DEVICE_SEQUENCER) && d->voice < 0) {
    d->type = type;
    closeDevice(*d);
    return ERROR_CANNOT_LOAD_DRIVER;
  }
  d->type = type;
  d->alias = alias;
  return 0;
}

// "from"/"to" positions: milliseconds, or tracks for CD audio (the track
// in the low byte of the tmsf form).
bool position(const std::vector<std::string>& w, const char* key, long& value) {
  // strtol reads only the leading number, so text that is not a number gives 0 and still counts as
  // present.
  std::string text = after(w, 2, key);
  if (text.empty()) return false;
  value = strtol(text.c_str(), nullptr, 10);
  return true;
}

uint32_t play(Device& d, const std::vector<std::string>& w) {
  bool notify = has(w, 2, "notify");
  long from = 0, to = 0;
  bool hasFrom = position(w, "from", from), hasTo = position(w, "to", to);
  switch (d.type) {
    case DEVICE_WAVE:
      // Milliseconds become frames at 44,100 Hz: "from 1500" seeks to 1500 * 44100 / 1000 = 66150.
      // Negative values are clamped to 0.
      if (hasFrom) mixerSeek(d.voice, (uint32_t)((uint64_t)std::max(from, 0L) * kMixRate / 1000));
      mixerPlay(d.voice, notify);
      return 0;
    case DEVICE_SEQUENCER:
      mixerPlay(d.voice, notify);
      return 0;
    case DEVICE_CD: {
      // Only the low byte is the track, so both "from 3" and a tmsf value with 3 in its low byte
      // start at track 3. With no "from", playing starts at track 1.
      int track = hasFrom ? (int)(from & 0xFF) : 1;
      if (track < 1 || track > cdTrackCount(d.disc)) return ERROR_OUTOFRANGE;
      // "to 5" gives last = 4; with no "to", last is 0.
      int last = hasTo ? (int)(to & 0xFF) - 1 : 0;
      // Each CD play drops the previous stream and opens a new one from the requested track.
      if (d.voice >= 0) mixerClose(d.voice);
      d.voice = -1;
      StreamProducer producer = cdProducer(d.disc, track, last);
      if (!producer.make) return ERROR_OUTOFRANGE;
      d.voice = mixerOpenStream(producer, true);
      if (d.voice < 0) return ERROR_DEVICE_NOT_READY;
      mixerPlay(d.voice, notify);
      return 0;
    }
    case DEVICE_VIDEO: {
      // Each play starts from the beginning (the engine always says "from 0").
      if (d.voice >= 0) mixerClose(d.voice);
      d.voice = -1;
      // A clip that has already played is reopened from its path so its pictures and sound start
      // from the beginning.
      if (d.used) {
        closeVideoClip(d.clip);
        d.clip = openVideoClip(d.path);
        if (!d.clip) return ERROR_INVALID_FILE;
      }
      d.used = true;
      StreamProducer sound = videoSoundProducer(d.clip);
      // A clip with no sound gets no voice; the picture timing then runs from playStart alone.
      if (sound.make) d.voice = mixerOpenStream(sound, false);
      if (d.voice >= 0) mixerPlay(d.voice, false);
      d.playing = true;
      d.playStart = platformTicks();
      return 0;
    }
    default:
      return ERROR_UNRECOGNIZED_COMMAND;
  }
}

bool videoEnded(Device& d) {
  if (!d.playing) return true;
  bool ended = false;
  // Drawing happens here as a side effect: each status "mode" query on a video draws the frame for
  // the time elapsed since play and marks rows destY through destY + destHeight - 1 as changed.
  uint32_t ms = platformTicks() - d.playStart;
  if (drawVideoFrame(d.clip, ms, platformWindowPicture(), d.destWidth, d.destHeight, d.destX, d.destY, d.destWidth,
                     d.destHeight, ended))
    platformWindowPictureChanged(d.destY, d.destY + d.destHeight - 1);
  // The video counts as ended only once the pictures are over and its sound voice is absent or has
  // finished.
  return ended && (d.voice < 0 || !mixerPlaying(d.voice));
}

uint32_t status(Device& d, const std::vector<std::string>& w, std::string& reply) {
  std::string item = w.size() > 2 ? lower(w[2]) : "";
  if (item == "mode") {
    bool playing = false;
    if (d.type == DEVICE_VIDEO)
      playing = !videoEnded(d);
    else
      playing = d.voice >= 0 && mixerPlaying(d.voice);
    reply = playing ? "playing" : "stopped";
    return 0;
  }
  if (item == "wait" && d.type == DEVICE_VIDEO) {
    // The engine's own item: milliseconds until the picture next changes,
    // so that the player's loop sleeps until then. After the last frame
    // only the sound's end is left, which is looked for now and then.
    uint32_t ms = platformTicks() - d.playStart;
    double at = d.playing ? videoNextChangeMs(d.clip) : -1;
    uint32_t wait = kVideoSoundTailLookMs;
    // Example: 100 ms after play with the next change at 133.4 ms, the wait is ceil(33.4) = 34;
    // waits are capped at 1000 ms. After the last frame, or once stopped, 10 ms is returned.
    if (at > ms) wait = (uint32_t)std::min(std::ceil(at - ms), 1000.0);
    reply = std::to_string(wait);
    return 0;
  }
  if (item == "number" && d.type == DEVICE_CD && has(w, 3, "tracks")) {
    reply = std::to_string(cdTrackCount(d.disc));
    return 0;
  }
  // Every device reports itself ready.
  if (item == "ready") {
    reply = "true";
    return 0;
  }
  return ERROR_UNRECOGNIZED_KEYWORD;
}

uint32_t run(const std::vector<std::string>& w, std::string& reply) {
  if (w.empty()) return ERROR_UNRECOGNIZED_COMMAND;
  std::string verb = lower(w[0]);
  if (verb == "open") return openDevice(w);
  // Every other verb names the device alias as its second word.
  if (w.size() < 2) return ERROR_MISSING_PARAMETER;
  Device* d = find(w[1]);
  if (!d) return ERROR_INVALID_DEVICE_NAME;
  if (verb == "close") {
    closeDevice(*d);
    return 0;
  }
  if (verb == "play") return play(*d, w);
  if (verb == "stop") {
    // A CD voice is closed because each play opens a new one. Other voices are only stopped, so
    // they keep their place.
    if (d->type == DEVICE_CD && d->voice >= 0) {
      mixerClose(d->voice);
      d->voice = -1;
    } else if (d->voice >= 0) {
      mixerStop(d->voice);
    }
    d->playing = false;
    return 0;
  }
  if (verb == "seek") {
    if (d->type == DEVICE_WAVE) mixerSeek(d->voice, 0);
    if (d->type == DEVICE_SEQUENCER) {
      // The voice is stopped first, then the song is rewound and the made-ahead sound cleared
      // under the producer lock, so mixerFeed cannot run the producer while it is being rewound.
      mixerStop(d->voice);
      std::lock_guard<std::recursive_mutex> making(mixerProducerLock());
      rewindMidiSong(d->song);
      mixerClearStream(d->voice);
    }
    return 0;
  }
  if (verb == "status") return status(*d, w, reply);
  if (verb == "set") return 0;  // time formats and the video's sound are as the engine asks
  if (verb == "window") return 0;
  if (verb == "put") {
    std::vector<std::string> rect;
    // Example: "put v destination at 10 20 320 240" takes the first four words after "at" as x, y,
    // width and height. Fewer than four is refused.
    for (size_t i = 2; i < w.size(); i++)
      if (lower(w[i]) == "at")
        for (size_t k = i + 1; k < w.size() && rect.size() < 4; k++) rect.push_back(w[k]);
    if (rect.size() != 4) return ERROR_MISSING_PARAMETER;
    d->destX = atoi(rect[0].c_str());
    d->destY = atoi(rect[1].c_str());
    d->destWidth = atoi(rect[2].c_str());
    d->destHeight = atoi(rect[3].c_str());
    return 0;
  }
  return ERROR_UNRECOGNIZED_COMMAND;
}

}  // namespace

uint32_t platformMediaCommand(const char* sjisCommand, char* reply, size_t replySize) {
  // The reply is emptied first, so failures and commands without an answer leave an empty string.
  if (reply && replySize) reply[0] = 0;
  if (!sjisCommand) return ERROR_UNRECOGNIZED_COMMAND;
  mediaLogCommand(sjisCommand);
  std::string answer;
  uint32_t result = run(words(sjisCommand), answer);
  // snprintf cuts the answer to fit replySize, always ending it with a terminator.
  if (reply && replySize) snprintf(reply, replySize, "%s", answer.c_str());
  return result;
}

void platformMediaErrorText(uint32_t error, char* sjisText, size_t size) {
  // The first text is the fallback for any error number not listed below.
  const char* text = "メディア デバイスでエラーが発生しました。";
  switch (error) {
    case ERROR_UNRECOGNIZED_KEYWORD: text = "指定されたコマンド パラメータは認識できません。"; break;
    case ERROR_UNRECOGNIZED_COMMAND: text = "指定されたコマンドは認識できません。"; break;
    case ERROR_INVALID_DEVICE_NAME: text = "指定されたデバイスは開かれていないか、認識できません。"; break;
    case ERROR_DEVICE_OPEN: text = "デバイス名は既に使われています。"; break;
    case ERROR_CANNOT_LOAD_DRIVER: text = "指定されたデバイス ドライバを読み込めませんでした。"; break;
    case ERROR_MISSING_PARAMETER: text = "指定されたコマンドにはパラメータが必要です。"; break;
    case ERROR_FILE_NOT_FOUND: text = "指定されたファイルが見つかりません。"; break;
    case ERROR_DEVICE_NOT_READY: text = "デバイスの準備ができていません。"; break;
    case ERROR_OUTOFRANGE: text = "指定されたパラメータ値は範囲外です。"; break;
    case ERROR_INVALID_FILE: text = "このファイルは再生できません。"; break;
  }
  // The UTF-8 message is converted to Shift-JIS, then cut to fit `size`.
  snprintf(sjisText, size, "%s", platformUtf8ToSjis(text).c_str());
}

void platformMediaCloseAll() {
  for (Device& d : devices)
    if (d.type != DEVICE_NONE) closeDevice(d);
  // mixerCloseAll then closes any voices not held by a device, such as wave-output voices.
  mixerCloseAll();
}
