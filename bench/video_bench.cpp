// Video against real time: each iteration decodes the next frame of a clip
// and presents it, scaled and converted, into a 640 x 480 window picture,
// as `avi` does while it plays. The counter "frame_share" is the processor
// time one drawn frame takes / the clip's frame period, so 1 / frame_share
// frames could be made in each frame's time (10m: a hundredth of the
// period, 100 frames to spare). The clips are made once, before timing, with ffmpeg's own
// encoders: MPEG-1 at 320 x 240 (shown at double size), MPEG-4 part 2 and
// H.264 at 640 x 480, all at 30 frames a second.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <cstdio>
#include <string>
#include <vector>

#include "platform/common/media_decode.h"

namespace {

constexpr int kFps = 30;
constexpr int kClipFrames = 60;
constexpr int kWindowWidth = 640, kWindowHeight = 480;

struct ClipCase {
  const char* encoder;
  const char* file;
  int width, height;
};

const ClipCase kClips[] = {
    {"mpeg1video", "/tmp/quillrune-bench-clip.mpg", 320, 240},
    {"mpeg4", "/tmp/quillrune-bench-clip.avi", 640, 480},
    {"libx264", "/tmp/quillrune-bench-clip.mp4", 640, 480},
};

// Moving shapes over a gradient, so that every frame differs from the last
// and the encoder has motion and detail to code.
void paintFrame(AVFrame* f, int k) {
  for (int y = 0; y < f->height; y++)
    for (int x = 0; x < f->width; x++) {
      int ring = ((x - k * 5) * (x - k * 5) + (y - 120) * (y - 120)) / 512;
      f->data[0][y * f->linesize[0] + x] = (uint8_t)((x + y + k * 3) / 4 + (ring % 2) * 80);
    }
  for (int y = 0; y < f->height / 2; y++)
    for (int x = 0; x < f->width / 2; x++) {
      f->data[1][y * f->linesize[1] + x] = (uint8_t)(128 + ((x + k) % 64) - 32);
      f->data[2][y * f->linesize[2] + x] = (uint8_t)(128 + ((y * 2 + k) % 64) - 32);
    }
}

bool writeClip(const ClipCase& c) {
  av_log_set_level(AV_LOG_QUIET);
  const AVCodec* codec = avcodec_find_encoder_by_name(c.encoder);
  AVFormatContext* out = nullptr;
  if (!codec || avformat_alloc_output_context2(&out, nullptr, nullptr, c.file) < 0) return false;
  AVStream* stream = avformat_new_stream(out, nullptr);
  AVCodecContext* encoder = avcodec_alloc_context3(codec);
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  bool ok = stream && encoder && frame && packet;
  if (ok) {
    encoder->width = c.width;
    encoder->height = c.height;
    encoder->time_base = AVRational{1, kFps};
    encoder->framerate = AVRational{kFps, 1};
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->gop_size = 15;
    encoder->max_b_frames = 2;
    encoder->bit_rate = c.width * c.height * 4;
    if (out->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ok = avcodec_open2(encoder, codec, nullptr) == 0 && avcodec_parameters_from_context(stream->codecpar, encoder) >= 0;
  }
  if (ok) {
    stream->time_base = encoder->time_base;
    frame->format = encoder->pix_fmt;
    frame->width = c.width;
    frame->height = c.height;
    ok = av_frame_get_buffer(frame, 0) == 0 && avio_open(&out->pb, c.file, AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(out, nullptr) >= 0;
  }
  auto drain = [&] {
    while (avcodec_receive_packet(encoder, packet) == 0) {
      av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
      packet->stream_index = stream->index;
      av_interleaved_write_frame(out, packet);
    }
  };
  for (int k = 0; ok && k < kClipFrames; k++) {
    ok = av_frame_make_writable(frame) == 0;
    paintFrame(frame, k);
    frame->pts = k;
    ok = ok && avcodec_send_frame(encoder, frame) == 0;
    drain();
  }
  if (ok) {
    avcodec_send_frame(encoder, nullptr);
    drain();
    ok = av_write_trailer(out) == 0;
  }
  if (out->pb) avio_closep(&out->pb);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&encoder);
  avformat_free_context(out);
  return ok;
}

void BM_VideoFrame(benchmark::State& state) {
  const ClipCase& c = kClips[state.range(0)];
  state.SetLabel(std::string(c.encoder) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
  VideoClip* clip = writeClip(c) ? openVideoClip(c.file) : nullptr;
  if (!clip) {
    state.SkipWithError("the clip could not be made or opened");
    remove(c.file);
    return;
  }
  std::vector<uint8_t> picture((size_t)kWindowWidth * 3 * kWindowHeight);
  // The clock moves one frame period an iteration; a coder that reorders
  // frames may start its timestamps a period or two late, so frames are
  // counted as drawn and the clip starts again once it has ended.
  int tick = 0;
  int64_t drawn = 0;
  for (auto _ : state) {
    uint32_t ms = (uint32_t)((tick * 1000 + kFps - 1) / kFps);
    bool ended = false;
    if (drawVideoFrame(clip, ms, picture.data(), kWindowWidth, kWindowHeight, 0, 0, kWindowWidth, kWindowHeight,
                       ended))
      drawn++;
    benchmark::DoNotOptimize(picture.data());
    tick++;
    if (ended) {
      state.PauseTiming();
      closeVideoClip(clip);
      clip = openVideoClip(c.file);
      tick = 0;
      state.ResumeTiming();
    }
  }
  closeVideoClip(clip);
  remove(c.file);
  state.counters["frame_share"] =
      benchmark::Counter((double)drawn / kFps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["frames"] = (double)drawn;
}
BENCHMARK(BM_VideoFrame)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
