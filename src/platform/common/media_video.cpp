// Video through ffmpeg's libraries. The file is opened twice: the pictures
// are read on the engine's thread when a frame is due, the sound by the
// mixer's producer, each at its own pace.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <vector>

#include "platform/common/media_decode.h"

// One clip holds two separate decoding chains over the same file, each with its own format
// context, decoder and end flags, so the picture and the sound keep their own read positions.
// Either chain may be missing; the sound side touches only the sound fields, the picture side only
// the picture fields.
struct VideoClip {
  // Pictures
  AVFormatContext* videoFile = nullptr;
  AVCodecContext* videoCodec = nullptr;
  int videoStream = -1;
  AVFrame* frame = nullptr;    // decoded, waiting for its time
  // True while `frame` holds a decoded picture whose time has not yet come; videoNextChangeMs
  // reports that time.
  bool haveFrame = false;
  AVFrame* shown = nullptr;    // the last frame whose time has come
  bool haveShown = false;
  // Set once decoding gives no more pictures, or at opening when there is no picture stream;
  // `ended` is reported only after lastFrameEnd has also passed.
  bool videoEnded = false;
  // Set by decodeNext once the file's end was read and the decoder was sent its drain packet; from
  // then on an EAGAIN ends decoding instead of reading again.
  bool videoFlushed = false;
  double videoTimeBase = 0;
  // The stream's start time in time-base units, subtracted so that the first frame lands near 0
  // ms; 0 when the stream gives none.
  int64_t videoStart = 0;
  double lastFrameEnd = 0;     // ms
  SwsContext* scaler = nullptr;
  std::vector<uint8_t> scaled;
  // Sound
  AVFormatContext* soundFile = nullptr;
  AVCodecContext* soundCodec = nullptr;
  int soundStream = -1;
  SwrContext* resampler = nullptr;
  AVFrame* soundFrame = nullptr;
  // Resampled interleaved stereo, two samples per frame, not yet handed out; pendingAt counts
  // samples, not frames, already copied.
  std::vector<int16_t> pending;
  size_t pendingAt = 0;
  bool soundEnded = false;
  bool soundFlushed = false;
};

namespace {

// 4096 x 4096: far beyond any video a game plays. A few hundred bytes of
// file can declare a frame of 16000 x 16000 pixels of 8 bytes each; given
// this count, ffmpeg's decoders refuse a larger frame before they allocate
// for it: ours, and those that decode the first frames for the stream's
// details.
constexpr int64_t kMostVideoPixels = 4096LL * 4096;

// Opens a single-threaded decoder for the stream, with the pixel cap set before avcodec_open2 so
// that it holds from the first frame; null when no decoder exists or setup fails, with the context
// it allocated freed.
AVCodecContext* openDecoder(AVFormatContext* file, int stream) {
  const AVCodecParameters* parameters = file->streams[stream]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
  if (!codec) return nullptr;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  if (!context) return nullptr;
  context->thread_count = 1;
  context->max_pixels = kMostVideoPixels;
  if (avcodec_parameters_to_context(context, parameters) < 0 || avcodec_open2(context, codec, nullptr) < 0) {
    avcodec_free_context(&context);
    return nullptr;
  }
  return context;
}

// A video is the one file named: a playlist or a concat script that
// ffmpeg recognises in it may not open other files or addresses (itself
// again among them, without end). Demuxers open through io_open, or through
// inner contexts that inherit only the protocol whitelist, which is empty.
int refuseOtherFiles(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

// The file is read through a reader of our own, which ffmpeg leaves open.
void closeFile(AVFormatContext*& file) {
  if (!file) return;
  AVIOContext* reader = file->pb;
  avformat_close_input(&file);
  avio_closep(&reader);
}

// Opens `path` for one media type in order: our own reader, the demuxer with other files refused,
// stream probing under the pixel cap, then the best stream's decoder. On success `stream` and
// `codec` are set, and every other stream is discarded so its packets are skipped; on any failure
// it returns null with what it opened closed.
AVFormatContext* openFile(const std::string& path, AVMediaType type, int& stream, AVCodecContext*& codec) {
  AVIOContext* reader = nullptr;
  if (avio_open2(&reader, ("file:" + path).c_str(), AVIO_FLAG_READ, nullptr, nullptr) < 0) return nullptr;
  AVFormatContext* file = avformat_alloc_context();
  if (!file) {
    avio_closep(&reader);
    return nullptr;
  }
  file->pb = reader;
  file->io_open = refuseOtherFiles;
  // An empty whitelist, set after io_open so that inner contexts inherit it; allocated with
  // av_strdup because ffmpeg frees it with the context.
  file->protocol_whitelist = av_strdup("");
  // On failure avformat_open_input frees the context itself but not a reader it was given, so only
  // the reader is closed here.
  if (avformat_open_input(&file, path.c_str(), nullptr, nullptr) < 0) {
    avio_closep(&reader);
    return nullptr;
  }
  // One options dictionary per stream, as avformat_find_stream_info expects, each giving
  // max_pixels to the decoders it opens for probing; all are freed whatever the result.
  std::vector<AVDictionary*> limits(file->nb_streams, nullptr);
  for (AVDictionary*& limit : limits) av_dict_set_int(&limit, "max_pixels", kMostVideoPixels, 0);
  int found = avformat_find_stream_info(file, limits.data());
  for (AVDictionary*& limit : limits) av_dict_free(&limit);
  if (found < 0) {
    closeFile(file);
    return nullptr;
  }
  stream = av_find_best_stream(file, type, -1, -1, nullptr, 0);
  if (stream >= 0) codec = openDecoder(file, stream);
  if (stream < 0 || !codec) {
    stream = -1;
    closeFile(file);
    return nullptr;
  }
  for (unsigned i = 0; i < file->nb_streams; i++)
    if ((int)i != stream) file->streams[i]->discard = AVDISCARD_ALL;
  return file;
}

// The next decoded frame of `stream` into `frame`; false at the end.
bool decodeNext(AVFormatContext* file, AVCodecContext* codec, int stream, AVFrame* frame, bool& flushed) {
  // Takes a frame from the decoder first; on EAGAIN it feeds one packet and tries again, dropping
  // packets of other streams. At the file's end it sends a null packet once to drain buffered
  // frames and sets `flushed`, so the next EAGAIN returns false instead of reading on. EOF or any
  // other decoder error ends it at once.
  for (;;) {
    int got = avcodec_receive_frame(codec, frame);
    if (got == 0) return true;
    if (got != AVERROR(EAGAIN) || flushed) return false;
    AVPacket* packet = av_packet_alloc();
    if (!packet) return false;
    int read = av_read_frame(file, packet);
    if (read < 0) {
      avcodec_send_packet(codec, nullptr);
      flushed = true;
    } else if (packet->stream_index == stream) {
      avcodec_send_packet(codec, packet);
    }
    av_packet_free(&packet);
  }
}

// Example: time base 1/90000, pts 93600 and start 3600 give 90000 × (1/90000) × 1000 = 1000 ms; a
// frame with no timestamp counts as 0 ms.
double frameMs(VideoClip* c, const AVFrame* f) {
  int64_t pts = f->best_effort_timestamp == AV_NOPTS_VALUE ? f->pts : f->best_effort_timestamp;
  if (pts == AV_NOPTS_VALUE) pts = c->videoStart;
  return (double)(pts - c->videoStart) * c->videoTimeBase * 1000.0;
}

// Fills `out` with up to `frames` stereo frames. Leftover pending samples are copied first; when
// they run out, one audio frame is decoded and resampled into pending. It returns fewer frames
// than asked only once the sound has ended.
int makeVideoSound(void* state, int16_t* out, int frames) {
  auto* c = static_cast<VideoClip*>(state);
  int made = 0;
  while (made < frames) {
    if (c->pendingAt < c->pending.size()) {
      // n is in frames, and memcpy copies 4 bytes per frame. Example: pending of 10 samples,
      // pendingAt 4 and 2 frames still wanted give n = min(6 / 2, 2) = 2, and pendingAt moves to
      // 8.
      size_t n = std::min((c->pending.size() - c->pendingAt) / 2, (size_t)(frames - made));
      memcpy(out + made * 2, c->pending.data() + c->pendingAt, n * 4);
      c->pendingAt += n * 2;
      made += (int)n;
      continue;
    }
    c->pending.clear();
    c->pendingAt = 0;
    if (c->soundEnded) break;
    bool ok = decodeNext(c->soundFile, c->soundCodec, c->soundStream, c->soundFrame, c->soundFlushed);
    int inFrames = ok ? c->soundFrame->nb_samples : 0;
    // With no input (inFrames 0 after the end) this is what the resampler still buffers; when that
    // is nothing too, the sound is over.
    int outFrames = swr_get_out_samples(c->resampler, inFrames);
    if (outFrames <= 0 && !ok) {
      c->soundEnded = true;
      break;
    }
    // Sized to that bound plus two spare samples, then cut to what swr_convert really wrote; a
    // negative result leaves pending empty.
    c->pending.resize((size_t)std::max(outFrames, 0) * 2 + 2);
    uint8_t* to[1] = {(uint8_t*)c->pending.data()};
    int got = swr_convert(c->resampler, to, outFrames, ok ? (const uint8_t**)c->soundFrame->extended_data : nullptr,
                          inFrames);
    c->pending.resize((size_t)std::max(got, 0) * 2);
    if (ok) av_frame_unref(c->soundFrame);
    // The null-input convert above drained the resampler, so the sound ends here; the drained
    // samples left in pending are still copied out by the loop's first branch before it stops.
    if (!ok) c->soundEnded = true;
  }
  return made;
}

// Opens the sound-only view of the file and a resampler from the decoder's layout, format and rate
// to interleaved 16-bit stereo at kMixRate. If the resampler cannot be set up, everything opened
// here is freed and soundFile stays null, so the clip plays without sound.
void openSound(VideoClip* c, const std::string& path) {
  c->soundFile = openFile(path, AVMEDIA_TYPE_AUDIO, c->soundStream, c->soundCodec);
  if (!c->soundFile) return;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  if (swr_alloc_set_opts2(&c->resampler, &stereo, AV_SAMPLE_FMT_S16, kMixRate, &c->soundCodec->ch_layout,
                          c->soundCodec->sample_fmt, c->soundCodec->sample_rate, 0, nullptr) < 0 ||
      swr_init(c->resampler) < 0) {
    swr_free(&c->resampler);
    avcodec_free_context(&c->soundCodec);
    closeFile(c->soundFile);
    return;
  }
  c->soundFrame = av_frame_alloc();
}

}  // namespace

// Opens the picture side and the sound side independently and fails only when neither opens. A
// clip without a picture starts with videoEnded set, so drawVideoFrame never decodes and reports
// ended straight away. The log level set here holds for the whole process.
VideoClip* openVideoClip(const std::string& path) {
  av_log_set_level(AV_LOG_QUIET);
  auto* c = new VideoClip;
  c->videoFile = openFile(path, AVMEDIA_TYPE_VIDEO, c->videoStream, c->videoCodec);
  openSound(c, path);
  if (!c->videoFile && !c->soundFile) {
    delete c;
    return nullptr;
  }
  c->frame = av_frame_alloc();
  c->shown = av_frame_alloc();
  if (c->videoFile) {
    AVStream* s = c->videoFile->streams[c->videoStream];
    c->videoTimeBase = av_q2d(s->time_base);
    c->videoStart = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
  } else {
    c->videoEnded = true;
  }
  return c;
}

// A producer with no function when the clip has no usable sound, including when the sound frame
// could not be allocated.
StreamProducer videoSoundProducer(VideoClip* c) {
  if (!c || !c->soundFile || !c->soundFrame) return StreamProducer{nullptr, nullptr};
  return StreamProducer{makeVideoSound, c};
}

// Moves the picture on to time `ms`: every frame whose time has come is decoded and moved into
// `shown`, and the first future frame is kept in `frame` for the next call. It draws only when a
// new frame was shown in this call, scaling it to width × height into `picture`, a bottom-up
// 24-bit BGR bitmap with rows padded to 4 bytes, at (x, y) counted from the top.
bool drawVideoFrame(VideoClip* c, uint32_t ms, uint8_t* picture, int pictureWidth, int pictureHeight, int x, int y,
                    int width, int height, bool& ended) {
  bool fresh = false;
  while (!c->videoEnded) {
    if (!c->haveFrame) {
      c->haveFrame = decodeNext(c->videoFile, c->videoCodec, c->videoStream, c->frame, c->videoFlushed);
      if (!c->haveFrame) {
        c->videoEnded = true;
        break;
      }
    }
    double at = frameMs(c, c->frame);
    // A future frame stays waiting, with haveFrame still true, and is checked again on the next
    // call.
    if (at > ms) break;
#if LIBAVUTIL_VERSION_MAJOR >= 58
    int64_t frameDuration = c->frame->duration;
#else
    int64_t frameDuration = c->frame->pkt_duration;
#endif
    // Duration from the frame, else from the stream's average frame rate, else 40 ms. Example: a
    // rate of 25/1 gives 1000 × 1 / 25 = 40 ms, so a frame at 1000 ms ends at 1040 ms.
    double duration = frameDuration > 0 ? (double)frameDuration * c->videoTimeBase * 1000.0 : 0;
    if (duration <= 0) {
      AVRational rate = c->videoFile->streams[c->videoStream]->avg_frame_rate;
      duration = rate.num > 0 ? 1000.0 * rate.den / rate.num : 40.0;
    }
    c->lastFrameEnd = at + duration;
    // When several frames are due at once, the earlier ones are dropped without being drawn; only
    // the latest is scaled.
    av_frame_unref(c->shown);
    av_frame_move_ref(c->shown, c->frame);
    c->haveFrame = false;
    c->haveShown = true;
    fresh = true;
  }
  ended = c->videoEnded && ms >= c->lastFrameEnd;
  if (!fresh || width <= 0 || height <= 0) return false;
  // Scale into a top-down buffer, then copy the rows bottom-up, clipped.
  AVFrame* f = c->shown;
  // The cached context is reused while the source size, the format and the target size stay the
  // same.
  c->scaler = sws_getCachedContext(c->scaler, f->width, f->height, (AVPixelFormat)f->format, width, height,
                                   AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!c->scaler) return false;
  c->scaled.resize((size_t)width * 3 * (size_t)height);
  uint8_t* to[4] = {c->scaled.data(), nullptr, nullptr, nullptr};
  int toStride[4] = {width * 3, 0, 0, 0};
  sws_scale(c->scaler, f->data, f->linesize, 0, f->height, to, toStride);
  // Each bitmap row is 3 bytes per pixel rounded up to a multiple of 4; pictureWidth 641 gives
  // 1923, rounded to 1924.
  int stride = (pictureWidth * 3 + 3) & ~3;
  for (int row = 0; row < height; row++) {
    int py = y + row;
    if (py < 0 || py >= pictureHeight) continue;
    // Columns clipped to the picture. Example: x = -5, width 100, pictureWidth 640 give from 5 and
    // until 100, so scaled columns 5..99 land on picture columns 0..94.
    int from = std::max(0, -x), until = std::min(width, pictureWidth - x);
    if (until <= from) continue;
    // Row py, counted from the top, is written to bitmap row pictureHeight - 1 - py, because the
    // bitmap stores its bottom row first.
    memcpy(picture + (size_t)(pictureHeight - 1 - py) * stride + (size_t)(x + from) * 3,
           c->scaled.data() + (size_t)row * width * 3 + (size_t)from * 3, (size_t)(until - from) * 3);
  }
  return true;
}

// The time of the next picture change: the waiting frame's time, or, once decoding has ended, the
// last frame's end. It is -1 while nothing is waiting before the end, and for a clip that never
// showed a picture.
double videoNextChangeMs(VideoClip* c) {
  if (!c) return -1;
  if (c->haveFrame) return frameMs(c, c->frame);
  return c->videoEnded && c->haveShown ? c->lastFrameEnd : -1;
}

// Frees both chains; the ffmpeg free calls and closeFile accept null, so a clip with one side
// missing closes the same way.
void closeVideoClip(VideoClip* c) {
  if (!c) return;
  av_frame_free(&c->frame);
  av_frame_free(&c->shown);
  av_frame_free(&c->soundFrame);
  sws_freeContext(c->scaler);
  swr_free(&c->resampler);
  avcodec_free_context(&c->videoCodec);
  avcodec_free_context(&c->soundCodec);
  closeFile(c->videoFile);
  closeFile(c->soundFile);
  delete c;
}
