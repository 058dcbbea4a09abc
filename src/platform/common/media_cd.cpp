// CD audio with libcdio: a real drive read through libcdio-paranoia, or a
// cue-sheet disc image of the game folder read sector by sector.
#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <cstring>

#include "platform/common/cd_images.h"
#include "platform/common/media_decode.h"

// CDIO_CD_FRAMESIZE_RAW is the 2352-byte raw audio sector. At four bytes per 16-bit stereo frame,
// that gives 588 frames.
constexpr int kSectorFrames = CDIO_CD_FRAMESIZE_RAW / 4;  // 588 stereo frames

// One opened disc. It is also the state of the producer that cdProducer returns: cdProducer sets
// the play range, and makeCd and readSector consume it.
struct CdDisc {
  CdIo_t* cdio = nullptr;
  cdrom_drive_t* drive = nullptr;        // real drives only
  cdrom_paranoia_t* paranoia = nullptr;  // real drives only
  int firstTrack = 1, trackCount = 0;
  // The play in progress: sectors [next, end).
  lsn_t next = 0, end = 0;
  // One decoded sector. When sectorPos reaches sectorFrames, everything in it has been handed out
  // and the next sector must be read.
  int16_t sector[kSectorFrames * 2];
  int sectorFrames = 0, sectorPos = 0;
};

namespace {

// Discards libcdio's messages so that none of them reach standard error.
void quietLog(cdio_log_level_t, const char*) {}

// Compares the last four characters case-insensitively, so "DISC.CUE" counts. Names shorter than
// four characters never do.
bool endsWithCue(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = (char)((c >= 'A' && c <= 'Z') ? c + 32 : c);
  return tail == ".cue";
}

// Returns false at the end of the range or on a read error; makeCd takes either as the end of the
// stream. Paranoia reads from its own position, set by the seek in cdProducer, so `next` only
// counts toward `end`. Without paranoia, sector `next` is read directly.
bool readSector(CdDisc* d) {
  if (d->next >= d->end) return false;
  if (d->paranoia) {
    int16_t* data = cdio_paranoia_read(d->paranoia, nullptr);
    if (!data) return false;
    memcpy(d->sector, data, sizeof d->sector);
  } else if (cdio_read_audio_sectors(d->cdio, d->sector, d->next, 1) != DRIVER_OP_SUCCESS) {
    return false;
  }
  d->next++;
  d->sectorFrames = kSectorFrames;
  d->sectorPos = 0;
  return true;
}

// The StreamProducer callback. It crosses sector boundaries as needed. For example, asked for 1000
// frames with an empty sector, it copies 588, reads another sector, and copies 412, leaving
// sectorPos at 412. It returns fewer frames than asked for only when a read fails.
int makeCd(void* state, int16_t* out, int frames) {
  auto* d = static_cast<CdDisc*>(state);
  int made = 0;
  while (made < frames) {
    if (d->sectorPos >= d->sectorFrames && !readSector(d)) break;
    int n = std::min(frames - made, d->sectorFrames - d->sectorPos);
    memcpy(out + made * 2, d->sector + d->sectorPos * 2, (size_t)n * 4);
    d->sectorPos += n;
    made += n;
  }
  return made;
}

}  // namespace

// With an empty source, it tries the first drive libcdio lists, then the first cue image. It
// returns null when neither exists, when opening fails, or when the disc has no tracks.
CdDisc* openCdDisc(const std::string& source) {
  cdio_log_set_handler(quietLog);
  std::string from = source;
  if (from.empty()) {
    std::string first[1];
    if (char** devices = cdio_get_devices(DRIVER_DEVICE)) {
      if (devices[0]) from = devices[0];
      cdio_free_device_list(devices);
    }
    if (from.empty() && listCueImages(first, 0, 1) == 1) from = first[0];
    if (from.empty()) return nullptr;
  }
  CdIo_t* cdio = endsWithCue(from) ? cdio_open_cue(from.c_str()) : cdio_open(from.c_str(), DRIVER_DEVICE);
  if (!cdio) return nullptr;
  auto* d = new CdDisc;
  d->cdio = cdio;
  track_t first = cdio_get_first_track_num(cdio), count = cdio_get_num_tracks(cdio);
  // A disc without a usable track table is closed again.
  if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) {
    closeCdDisc(d);
    return nullptr;
  }
  d->firstTrack = first;
  d->trackCount = count;
  // Paranoia is used only for drives. If identifying or opening the drive fails, paranoia stays
  // null and reads go through cdio_read_audio_sectors; closeCdDisc still closes the drive.
  if (!endsWithCue(from)) {
    d->drive = cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr);
    if (d->drive && cdio_cddap_open(d->drive) == 0) {
      d->paranoia = cdio_paranoia_init(d->drive);
      // Full correction, but with the never-skip bit cleared, so a sector that cannot be read may
      // be skipped.
      if (d->paranoia) cdio_paranoia_modeset(d->paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    }
  }
  return d;
}

int cdTrackCount(CdDisc* d) { return d ? d->trackCount : 0; }

// Tracks are counted from 1 relative to the disc's first track. For example, with firstTrack 1 and
// 10 tracks, first 2 and last 4 play from track 2 up to the start of track 5. A `last` of 10 or
// more becomes 0 and plays to the lead-out.
StreamProducer cdProducer(CdDisc* d, int first, int last) {
  if (!d || first < 1 || first > d->trackCount) return StreamProducer{nullptr, nullptr};
  if (last < first || last >= d->trackCount) last = 0;
  track_t from = (track_t)(d->firstTrack + first - 1);
  if (cdio_get_track_format(d->cdio, from) != TRACK_FORMAT_AUDIO) return StreamProducer{nullptr, nullptr};
  d->next = cdio_get_track_lsn(d->cdio, from);
  d->end = last ? cdio_get_track_lsn(d->cdio, (track_t)(d->firstTrack + last))
                : cdio_get_track_lsn(d->cdio, CDIO_CDROM_LEADOUT_TRACK);
  if (d->next == CDIO_INVALID_LSN || d->end == CDIO_INVALID_LSN) return StreamProducer{nullptr, nullptr};
  // Empties the sector buffer so the first makeCd call reads at the new start.
  d->sectorFrames = d->sectorPos = 0;
  if (d->paranoia) cdio_paranoia_seek(d->paranoia, d->next, SEEK_SET);
  return StreamProducer{makeCd, d};
}

// The order matters: paranoia is freed before the drive it reads, and the drive is closed without
// freeing the cdio it was built on, which is destroyed last.
void closeCdDisc(CdDisc* d) {
  if (!d) return;
  if (d->paranoia) cdio_paranoia_free(d->paranoia);
  if (d->drive) cdio_cddap_close_no_free_cdio(d->drive);
  if (d->cdio) cdio_destroy(d->cdio);
  delete d;
}
