// MP3 streaming: a worker thread per stream reads the whole file, feeds the
// decoder plug-in 2048 bytes at a time and keeps four 8192-byte buffers
// going through the wave output; the wave output's callback decodes and
// queues the next buffer each time one has played. The threads share only
// the stream's flags and its buffer counter, all atomic; no lock is taken.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine.h"
#include "files/files.h"
#include "media/media.h"
#include "media/mp3dec_abi.h"
#include "script/script.h"

namespace {

constexpr int kChunkSize = 2048;
constexpr int kBlockSize = 8192;
constexpr int kBufferCount = 4;
constexpr uint32_t kStopWaitMs = 4000;
constexpr size_t kLargestMp3 = (size_t)512 << 20;

struct Mp3Stream {
  std::atomic<int32_t> stopRequest{0};
  std::atomic<int32_t> streaming{0};
  // Buffers queued on the wave output or being handled by its callback.
  std::atomic<int32_t> buffersInFlight{0};
  unsigned char inChunk[kChunkSize];
  unsigned char outBlock[kBlockSize];
  // The input stream record: the file's bytes and the read position.
  std::string bytes;
  size_t readPosition = 0;
  std::string path;
  bool loop = false;
  InitMP3Function initMp3 = nullptr;
  GetWaveformatFunction getWaveformat = nullptr;
  DecodeMP3Function decode = nullptr;
  ExitMP3Function exitMp3 = nullptr;
  int device = -1;
  PlatformWaveBuffer headers[kBufferCount];
  unsigned char* blocks[kBufferCount] = {};
  std::shared_ptr<Mp3Stream> self;  // the worker's share, let go when it ends
};

DecodeMP3Function decodeMP3 = nullptr;  // taken when the program starts
std::shared_ptr<Mp3Stream> currentStream;
void* mp3Thread = nullptr;

int fillChunk(Mp3Stream& s) {
  size_t n = std::min<size_t>(kChunkSize, s.bytes.size() - s.readPosition);
  memcpy(s.inChunk, s.bytes.data() + s.readPosition, n);
  memset(s.inChunk + n, 0, kChunkSize - n);
  s.readPosition += n;
  return (int)n;
}

void submitBlock(Mp3Stream& s, int index, const unsigned char* bytes, int length) {
  memcpy(s.blocks[index], bytes, (size_t)length);
  s.headers[index].data = s.blocks[index];
  s.headers[index].length = (uint32_t)length;
  s.buffersInFlight++;
  platformWaveOutWrite(s.device, &s.headers[index]);
}

void waveOutDone(int, void* instance, PlatformWaveBuffer* header) {
  Mp3Stream& s = *static_cast<Mp3Stream*>(instance);
  int index = (int)(header - s.headers);
  // The count drops only once this buffer is queued again or let go, so
  // the worker never sees no buffer while one is still on its way back.
  struct Release {
    Mp3Stream& s;
    ~Release() { s.buffersInFlight--; }
  } release{s};
  if (index < 0 || index >= kBufferCount || s.streaming == 0) return;
  int produced = 0;
  int result = s.decode(nullptr, 0, s.outBlock, kBlockSize, &produced);
  // A block of nothing counts as asking for input, so a decoder that fails
  // cannot keep an empty buffer going round.
  while (result == 1 || produced <= 0) {
    if (s.stopRequest) return;
    int n = fillChunk(s);
    if (n == 0) {
      s.streaming = 0;
      return;
    }
    produced = 0;
    result = s.decode(s.inChunk, n, s.outBlock, kBlockSize, &produced);
  }
  if (!s.stopRequest) submitBlock(s, index, s.outBlock, std::min(produced, kBlockSize));
}

bool readWholeFile(Mp3Stream& s) {
  s.readPosition = 0;
  return platformReadWholeFile(s.path.c_str(), s.bytes, kLargestMp3);
}

// One play pass; false when the file cannot be played at all. `sounded`
// tells whether the decoder made any sound of it.
bool playPass(Mp3Stream& s, bool& sounded) {
  sounded = false;
  s.initMp3();
  if (!readWholeFile(s)) return false;
  s.buffersInFlight = 0;
  // A stream before this one may have left the flag set.
  s.streaming = 0;
  int n = fillChunk(s);
  Mp3WaveFormat format{};
  s.getWaveformat(&format, s.inChunk, n);
  s.device = platformWaveOutOpen(format.channels, (int)format.samplesPerSec, format.bitsPerSample, waveOutDone, &s);
  if (s.device < 0) {
    s.exitMp3();
    return false;
  }
  for (int i = 0; i < kBufferCount; i++) {
    s.blocks[i] = new unsigned char[kBlockSize];
    s.headers[i] = PlatformWaveBuffer{s.blocks[i], 0};
  }

  // Priming: up to four blocks queued before the callback takes over.
  int next = 0;
  bool priming = true;
  while (priming && !s.stopRequest && n >= 1) {
    int produced = 0;
    int result = s.decode(s.inChunk, n, s.outBlock, kBlockSize, &produced);
    while (result == 0 && produced > 0) {
      if (s.stopRequest || next == kBufferCount) {
        priming = false;
        break;
      }
      submitBlock(s, next++, s.outBlock, std::min(produced, kBlockSize));
      if (next == kBufferCount) {
        priming = false;
        break;
      }
      produced = 0;
      result = s.decode(nullptr, 0, s.outBlock, kBlockSize, &produced);
    }
    if (priming) n = fillChunk(s);
  }
  sounded = next > 0;
  s.streaming = 1;

  for (;;) {
    uint32_t seen = platformMediaEvents();
    if (!((!s.stopRequest && s.streaming) || s.buffersInFlight != 0)) break;
    // With nothing queued, nothing can end the stream any more: it is over.
    if (s.buffersInFlight == 0) break;
    platformWaitMediaEvent(seen);
  }

  platformWaveOutClose(s.device);
  s.device = -1;
  s.exitMp3();
  for (int i = 0; i < kBufferCount; i++) {
    delete[] s.blocks[i];
    s.blocks[i] = nullptr;
  }
  return true;
}

void mp3ThreadMain(void* argument) {
  Mp3Stream& s = *static_cast<Mp3Stream*>(argument);
  std::shared_ptr<Mp3Stream> keep = std::move(s.self);
  for (;;) {
    bool sounded;
    bool played = playPass(s, sounded);
    std::string().swap(s.bytes);
    // A file the decoder makes nothing of is not played over and over: the
    // stream ends, as a damaged file's does.
    if (!played || !sounded || s.stopRequest || !s.loop) break;
  }
}

}  // namespace

void loadMp3Decoder() {
  void* module = findOrLoadPlugin("mp3dec.dll", PLUGIN_MP3);
  decodeMP3 = module ? reinterpret_cast<DecodeMP3Function>(platformFindSymbol(module, "decodeMP3")) : nullptr;
}

int stopMp3() {
  Engine& e = *theEngine;
  if (e.mp3Name[0] == 0) return 1;
  if (currentStream) currentStream->stopRequest = 1;
  if (mp3Thread) platformJoinThread(mp3Thread, kStopWaitMs);
  mp3Thread = nullptr;
  currentStream.reset();
  if (e.mp3IsTemp) platformDeleteFile(e.mp3TempPath);
  e.mp3IsTemp = 0;
  e.mp3Name[0] = 0;
  return 1;
}

int playMp3(const char* name, int loop) {
  Engine& e = *theEngine;
  stopMp3();
  e.mp3Loop = 0;
  if (!name || !*name) return 1;
  snprintf(e.mp3Name, sizeof e.mp3Name, "%s", name);
  std::string path;
  bool isCopy;
  if (!findDataFile(name, path, isCopy)) return 1;
  e.mp3IsTemp = isCopy;
  if (isCopy) snprintf(e.mp3TempPath, sizeof e.mp3TempPath, "%s", path.c_str());
  e.mp3Loop = loop;
  snprintf(e.mp3Path, sizeof e.mp3Path, "%s", path.c_str());

  // The worker gets everything it needs now: it never looks at the engine.
  auto stream = std::make_shared<Mp3Stream>();
  if (!platformResolvePath(path.c_str(), stream->path)) return 1;
  stream->loop = loop != 0;
  void* module = findOrLoadPlugin("mp3dec.dll", PLUGIN_MP3);
  if (module) {
    stream->initMp3 = reinterpret_cast<InitMP3Function>(platformFindSymbol(module, "InitMP3"));
    stream->getWaveformat = reinterpret_cast<GetWaveformatFunction>(platformFindSymbol(module, "GetWaveformat"));
    stream->exitMp3 = reinterpret_cast<ExitMP3Function>(platformFindSymbol(module, "ExitMP3"));
  }
  stream->decode = decodeMP3;
  // Without a whole decoder nothing plays.
  if (!stream->initMp3 || !stream->getWaveformat || !stream->exitMp3 || !stream->decode) return 1;
  stream->self = stream;
  currentStream = stream;
  mp3Thread = platformStartThread(mp3ThreadMain, stream.get());
  return 1;
}

static void cmdMp3(int) {
  std::string name = readString();
  playMp3(name.c_str(), 0);
}

static void cmdMp3loop(int) {
  std::string name = readString();
  playMp3(name.c_str(), 1);
}

void releaseMedia() {
  Engine& e = *theEngine;
  if (currentStream) currentStream->stopRequest = 1;
  if (mp3Thread) platformJoinThread(mp3Thread, kStopWaitMs);
  mp3Thread = nullptr;
  currentStream.reset();
  e.mp3Name[0] = 0;
  platformMediaCloseAll();
}

const CommandEntry mp3Commands[] = {
    {"mp3", MODE_GAME, "f", cmdMp3},
    {"mp3loop", MODE_GAME, "f", cmdMp3loop},
};
const CommandTable mp3CommandTable = commandTable(mp3Commands);
