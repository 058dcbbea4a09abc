// The mixer and the MIDI synthesizer against real time: each iteration
// makes one 1024-frame block (23.2 ms of sound at 44.1 kHz), so the share of
// one core a sound needs is the time an iteration takes / 23.2 ms (the
// counter "core_share" gives it directly, with SI prefixes: 273u is
// 0.027 % of a core, 40.7m is 4.07 %).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/common/media_decode.h"
#include "platform/common/media_mixer.h"

namespace {

constexpr double kBlockSeconds = (double)kMixChunkFrames / kMixRate;

void reportShare(benchmark::State& state) {
  state.counters["core_share"] =
      benchmark::Counter((double)state.iterations() * kBlockSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MixEightVoices(benchmark::State& state) {
  std::vector<int16_t> tone((size_t)kMixRate * 2 * 10);
  for (size_t i = 0; i < tone.size(); i++) tone[i] = (int16_t)(8000 * std::sin(i * 0.03));
  int voices[8];
  for (int& v : voices) {
    v = mixerOpenPcm(tone.data(), (uint32_t)(tone.size() / 2));
    mixerPlay(v, false);
  }
  platformSetCdVolume(0x80008000u);
  int16_t out[kMixChunkFrames * 2];
  for (auto _ : state) {
    for (int v : voices)
      if (!mixerPlaying(v)) {
        mixerSeek(v, 0);
        mixerPlay(v, false);
      }
    mixerRender(out, kMixChunkFrames);
    benchmark::DoNotOptimize(out);
  }
  for (int v : voices) mixerClose(v);
  reportShare(state);
}
BENCHMARK(BM_MixEightVoices);

void putBe(std::string& out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; i--) out += (char)((value >> (8 * i)) & 0xFF);
}

// A typical General MIDI song: eight parts (piano chords, strings, bass,
// a lead, drums) of eighth notes at 120 bpm, over and over.
std::string busySong() {
  std::string events;
  auto event = [&](uint32_t delta, std::initializer_list<int> bytes) {
    std::string d;
    for (uint32_t v = delta, first = 1; first || v; first = 0) {
      d.insert(d.begin(), (char)((v & 0x7F) | (first ? 0 : 0x80)));
      v >>= 7;
    }
    events += d;
    for (int b : bytes) events += (char)b;
  };
  const int programs[] = {0, 0, 48, 48, 33, 73, 25, 0};
  for (int c = 0; c < 8; c++) event(0, {0xC0 | c, programs[c]});
  for (int bar = 0; bar < 64; bar++) {
    for (int step = 0; step < 8; step++) {
      int root = 48 + (bar % 4) * 2;
      for (int c = 0; c < 7; c++) event(0, {0x90 | c, root + c * 3 + (step % 3), 80});
      event(0, {0x99, step % 2 ? 38 : 36, 100});
      event(240, {0x80, root, 0});
      for (int c = 1; c < 7; c++) event(0, {0x80 | c, root + c * 3 + (step % 3), 0});
      event(0, {0x89, step % 2 ? 38 : 36, 0});
    }
  }
  event(0, {0xFF, 0x2F, 0x00});
  std::string out = "MThd";
  putBe(out, 6, 4);
  putBe(out, 0, 2);
  putBe(out, 1, 2);
  putBe(out, 480, 2);
  out += "MTrk";
  putBe(out, (uint32_t)events.size(), 4);
  return out + events;
}

void BM_MidiSynthesis(benchmark::State& state) {
  std::string path = "/tmp/quillrune-bench-song.mid";
  FILE* f = fopen(path.c_str(), "wb");
  std::string song = busySong();
  fwrite(song.data(), 1, song.size(), f);
  fclose(f);
  MidiSong* midi = openMidiSong(path);
  if (!midi) {
    state.SkipWithError("no soundfont");
    return;
  }
  StreamProducer producer = midiProducer(midi);
  int16_t out[kMixChunkFrames * 2];
  for (auto _ : state) {
    if (producer.make(producer.state, out, kMixChunkFrames) == 0) rewindMidiSong(midi);
    benchmark::DoNotOptimize(out);
  }
  closeMidiSong(midi);
  remove(path.c_str());
  reportShare(state);
}
BENCHMARK(BM_MidiSynthesis);

}  // namespace
