/*
 * Builds small sound, music, cue-sheet and video files in memory for tests, runs the game runner
 * with its audio and media log written to files, and reads them back. The WAV, AIFF and AVI
 * builders draw samples from one sine generator. The recorded WAV is parsed into a Recording,
 * whose peak and lengthMs feed soundSpans to find where sound was heard, while commandTime pulls
 * command timestamps from the media log so tests can line the two up.
 */
#include "media_fixture.h"

#include <cmath>
#include <cstring>
#include <sstream>

#include "shell_fixture.h"

namespace {

// Appends the low bytes of value lowest first: putLe(out, 0x1234, 2) adds 0x34 then 0x12; putBe
// adds them highest first.
void putLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; i++) out += (char)((value >> (8 * i)) & 0xFF);
}

void putBe(std::string& out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; i--) out += (char)((value >> (8 * i)) & 0xFF);
}

// Sample i is amplitude * sin(2π f i / rate), rounded; at 44100 Hz and 441 Hz one period spans 100
// samples. amplitude must stay within 32767 to fit the int16 samples.
std::vector<int16_t> tone(int frames, double frequency, int amplitude, int rate) {
  std::vector<int16_t> out((size_t)frames);
  for (int i = 0; i < frames; i++) out[i] = (int16_t)std::lround(amplitude * std::sin(2 * M_PI * frequency * i / rate));
  return out;
}

uint32_t le(const std::string& s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; i++) v |= (uint32_t)(unsigned char)s[at + i] << (8 * i);
  return v;
}

}  // namespace

std::string toneWav(int ms, double frequency, int amplitude, int rate, int channels) {
  // The frame count is computed in 64 bits so rate * ms cannot overflow: 44100 Hz for 500 ms gives
  // 22050 frames, each written once per channel.
  std::vector<int16_t> t = tone((int)((int64_t)rate * ms / 1000), frequency, amplitude, rate);
  std::string data;
  for (int16_t s : t)
    for (int c = 0; c < channels; c++) putLe(data, (uint16_t)s, 2);
  std::string out = "RIFF";
  // The RIFF size counts everything after its own field: 36 header bytes plus the data.
  putLe(out, 36 + (uint32_t)data.size(), 4);
  out += "WAVEfmt ";
  putLe(out, 16, 4);
  putLe(out, 1, 2);
  putLe(out, (uint32_t)channels, 2);
  putLe(out, (uint32_t)rate, 4);
  putLe(out, (uint32_t)(rate * channels * 2), 4);
  putLe(out, (uint32_t)(channels * 2), 2);
  putLe(out, 16, 2);
  out += "data";
  putLe(out, (uint32_t)data.size(), 4);
  return out + data;
}

// Headerless stereo 16-bit frames at kTestRate with the same sample in both channels, four bytes a
// frame; the AVI sound chunks are cut from this.
std::string toneFrames(int ms, double frequency, int amplitude) {
  std::string out;
  for (int16_t s : tone(kTestRate * ms / 1000, frequency, amplitude, kTestRate)) {
    putLe(out, (uint16_t)s, 2);
    putLe(out, (uint16_t)s, 2);
  }
  return out;
}

std::string toneAiff(int ms, double frequency, int amplitude) {
  std::vector<int16_t> t = tone(kTestRate * ms / 1000, frequency, amplitude, kTestRate);
  std::string common;
  putBe(common, 1, 2);
  putBe(common, (uint32_t)t.size(), 4);
  putBe(common, 16, 2);
  // 44100 as an 80-bit extended number.
  common += std::string("\x40\x0E\xAC\x44\x00\x00\x00\x00\x00\x00", 10);
  std::string sound;
  putBe(sound, 0, 4);
  putBe(sound, 0, 4);
  for (int16_t s : t) putBe(sound, (uint16_t)s, 2);
  std::string body = "AIFF";
  body += "COMM";
  putBe(body, (uint32_t)common.size(), 4);
  body += common;
  body += "SSND";
  putBe(body, (uint32_t)sound.size(), 4);
  body += sound;
  std::string out = "FORM";
  putBe(out, (uint32_t)body.size(), 4);
  return out + body;
}

std::string oneNoteMidi(int ms) {
  // 480 ticks a quarter note at 120 bpm: 960 ticks a second.
  uint32_t ticks = (uint32_t)ms * 960 / 1000;
  std::string events;
  events += std::string("\x00\xC0\x00", 3);      // piano
  events += std::string("\x00\x90\x3C\x64", 4);  // note on
  // The delta is a MIDI variable-length number built from the low end, 7 bits a byte with the high
  // bit set on all but the last: 480 ticks (500 ms) gives 0x83 0x60, and 0 still gives one zero
  // byte because first forces a pass.
  std::string delta;
  for (uint32_t v = ticks, first = 1; first || v; first = 0) {
    delta.insert(delta.begin(), (char)((v & 0x7F) | (first ? 0 : 0x80)));
    v >>= 7;
  }
  events += delta + std::string("\x80\x3C\x00", 3);
  events += std::string("\x00\xFF\x2F\x00", 4);
  std::string out = "MThd";
  putBe(out, 6, 4);
  putBe(out, 0, 2);
  putBe(out, 1, 2);
  putBe(out, 480, 2);
  out += "MTrk";
  putBe(out, (uint32_t)events.size(), 4);
  return out + events;
}

// One track per start given in seconds, written as minutes:seconds:00 and numbered from 01; a
// start of 75 becomes INDEX 01 01:15:00.
std::string cueSheet(const std::string& bin, const std::vector<int>& starts) {
  std::string out = "FILE \"" + bin + "\" BINARY\n";
  char line[80];
  for (size_t i = 0; i < starts.size(); i++) {
    snprintf(line, sizeof line, "  TRACK %02d AUDIO\n    INDEX 01 %02d:%02d:00\n", (int)i + 1, starts[i] / 60,
             starts[i] % 60);
    out += line;
  }
  return out;
}

int Recording::peak(int fromMs, int toMs) const {
  // Millisecond bounds become indexes into the interleaved samples: at 44100 Hz stereo, 10 to 20
  // ms covers 882 to 1764. The end is clamped to the samples held, and an empty range gives 0.
  size_t from = (size_t)std::max(fromMs, 0) * rate / 1000 * channels;
  size_t to = std::min(samples.size(), (size_t)std::max(toMs, 0) * rate / 1000 * channels);
  int best = 0;
  for (size_t i = from; i < to; i++) best = std::max(best, std::abs((int)samples[i]));
  return best;
}

// A rate of 0 gives 0 instead of dividing by it.
int Recording::lengthMs() const { return rate ? (int)(samples.size() / channels * 1000 / rate) : 0; }

// Accepts only the plain 44-byte layout with data right after a 16-byte fmt chunk; anything else,
// or a missing file, returns false.
bool readRecording(const std::string& path, Recording& out) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::string d = all.str();
  if (d.size() < 44 || d.compare(0, 4, "RIFF") != 0 || d.compare(8, 8, "WAVEfmt ") != 0) return false;
  out.channels = (int)le(d, 22, 2);
  out.rate = (int)le(d, 24, 4);
  out.bits = (int)le(d, 34, 2);
  uint32_t size = le(d, 40, 4);
  if (d.compare(36, 4, "data") != 0 || size > d.size() - 44) return false;
  out.samples.resize(size / 2);
  memcpy(out.samples.data(), d.data() + 44, out.samples.size() * 2);
  return true;
}

// Marks each millisecond whose peak exceeds threshold and joins it to the previous span when the
// gap is below joinMs: with joinMs 5, sound at 0–9 and 12–19 ms makes one span [0, 20).
std::vector<Span> soundSpans(const Recording& r, int threshold, int joinMs) {
  std::vector<Span> spans;
  int length = r.lengthMs();
  for (int ms = 0; ms < length; ms++) {
    if (r.peak(ms, ms + 1) <= threshold) continue;
    if (!spans.empty() && ms - spans.back().to < joinMs)
      spans.back().to = ms + 1;
    else
      spans.push_back(Span{ms, ms + 1});
  }
  return spans;
}

std::string describe(const std::vector<Span>& spans) {
  std::string out;
  for (const Span& s : spans) out += "[" + std::to_string(s.from) + "," + std::to_string(s.to) + ") ";
  return out;
}

// Log lines read "<time> <command>"; returns the time of the nth exact match counting from 0, or
// -1 when there are fewer.
int commandTime(const std::string& log, const std::string& command, int n) {
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    size_t space = line.find(' ');
    if (space == std::string::npos || line.substr(space + 1) != command) continue;
    if (n-- == 0) return atoi(line.c_str());
  }
  return -1;
}

std::vector<int> commandTimes(const std::string& log, const std::string& command) {
  std::vector<int> times;
  for (int n = 0, t; (t = commandTime(log, command, n)) >= 0; n++) times.push_back(t);
  return times;
}

// The runtime, config and temp variables point into scratch during the run, and every output is
// read back before scratch goes out of scope.
MediaRun runWithSound(const GameFolder& game, const std::string& extra) {
  TempFolder scratch;
  ScopedEnv runtime("XDG_RUNTIME_DIR", scratch.path());
  ScopedEnv config("XDG_CONFIG_HOME", scratch.path());
  ScopedEnv temp("TMPDIR", scratch.path());
  MediaRun run;
  ProgramResult p = runRunner("--audio-out " + shellQuote(scratch.file("out.wav")) + " --media-log " +
                                  shellQuote(scratch.file("media.log")) + " " + extra,
                              game.path);
  run.status = p.status;
  run.errors = p.errorOutput;
  readRecording(scratch.file("out.wav"), run.sound);
  run.mediaLog = scratch.read("media.log");
  return run;
}

namespace {

// A RIFF chunk: id, little-endian body size, body, then a pad byte if the body is odd; the size
// leaves the pad out.
std::string chunk(const std::string& id, const std::string& body) {
  std::string out = id;
  putLe(out, (uint32_t)body.size(), 4);
  out += body;
  if (body.size() % 2) out += '\0';
  return out;
}

std::string list(const std::string& type, const std::string& body) { return chunk("LIST", type + body); }

}  // namespace

std::string solidColourAvi(int width, int height, int fps, const std::vector<uint32_t>& colours, bool withSound) {
  int frames = (int)colours.size();
  // Pixel rows are padded to four bytes: width 5 needs 15 bytes and is stored as 16.
  int stride = (width * 3 + 3) & ~3;
  uint32_t frameBytes = (uint32_t)(stride * height);
  int soundFrames = kTestRate / fps;
  std::string avih;
  for (uint32_t v : {1000000u / (uint32_t)fps, 0u, 0u, 0x10u, (uint32_t)frames, 0u, withSound ? 2u : 1u,
                     frameBytes, (uint32_t)width, (uint32_t)height, 0u, 0u, 0u, 0u})
    putLe(avih, v, 4);
  std::string strh = "vidsDIB ";
  for (uint32_t v : {0u, 0u, 0u, 1u, (uint32_t)fps, 0u, (uint32_t)frames, frameBytes, 0xFFFFFFFFu, 0u}) putLe(strh, v, 4);
  putLe(strh, 0, 4);
  putLe(strh, (uint32_t)(width | height << 16), 4);
  std::string strf;
  for (uint32_t v : {40u, (uint32_t)width, (uint32_t)height}) putLe(strf, v, 4);
  putLe(strf, 1, 2);
  putLe(strf, 24, 2);
  for (uint32_t v : {0u, frameBytes, 0u, 0u, 0u, 0u}) putLe(strf, v, 4);
  std::string headers = chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf));
  if (withSound) {
    std::string ash = "auds";
    putLe(ash, 0, 4);
    for (uint32_t v : {0u, 0u, 0u, 1u, (uint32_t)kTestRate, 0u, (uint32_t)(soundFrames * frames), 4u * 4410u,
                       0xFFFFFFFFu, 4u, 0u, 0u})
      putLe(ash, v, 4);
    std::string asf;
    putLe(asf, 1, 2);
    putLe(asf, 2, 2);
    putLe(asf, kTestRate, 4);
    putLe(asf, kTestRate * 4, 4);
    putLe(asf, 4, 2);
    putLe(asf, 16, 2);
    headers += list("strl", chunk("strh", ash) + chunk("strf", asf));
  }
  // One tone covers the whole clip; each frame's sound chunk takes the next kTestRate / fps frames
  // of four bytes.
  std::string sound = toneFrames(frames * 1000 / fps, 440);
  std::string movi;
  for (int k = 0; k < frames; k++) {
    std::string picture;
    uint32_t c = colours[k];
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) {
        // The low byte goes first, so a 0xRRGGBB colour is stored blue, green, red.
        picture += (char)(c & 0xFF);
        picture += (char)((c >> 8) & 0xFF);
        picture += (char)((c >> 16) & 0xFF);
      }
      picture.append(stride - width * 3, '\0');
    }
    movi += chunk("00db", picture);
    if (withSound) movi += chunk("01wb", sound.substr((size_t)k * soundFrames * 4, (size_t)soundFrames * 4));
  }
  std::string body = "AVI " + list("hdrl", headers) + list("movi", movi);
  return chunk("RIFF", body);
}
