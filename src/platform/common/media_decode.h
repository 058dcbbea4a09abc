// Decoders of the shared media code.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/common/media_mixer.h"

// A whole sound file as 44.1 kHz 16-bit stereo frames: WAV through SDL,
// anything else libsndfile reads. False when it cannot be read.
bool decodeSoundFile(const std::string& path, std::vector<int16_t>& frames);

// Converts interleaved 16-bit sound at any rate and channel count (1 or 2)
// to 44.1 kHz stereo.
bool convertToMixFormat(const int16_t* samples, size_t frames, int channels, int rate, std::vector<int16_t>& out);

// MIDI through fluidsynth: a producer for the whole file; null when the file
// or the soundfont cannot be read.
struct MidiSong;
MidiSong* openMidiSong(const std::string& path);
StreamProducer midiProducer(MidiSong* song);
// Back to the start (with mixerProducerLock held).
void rewindMidiSong(MidiSong* song);
void closeMidiSong(MidiSong* song);
// The soundfont chosen by the runner's --soundfont ("" = look for one).
void setSoundFont(const std::string& path);
// The soundfont that a song would use now: --soundfont, else a .sf2 of the
// game folder, else fluidsynth's default, else a known place; "" if none.
std::string findSoundFont();

// CD audio from a drive or a cue-sheet image.
struct CdDisc;
CdDisc* openCdDisc(const std::string& source);  // "" = the first CD source
int cdTrackCount(CdDisc* disc);
// A producer for tracks [first, last] (last 0: to the end of the disc);
// null when the track does not hold audio.
StreamProducer cdProducer(CdDisc* disc, int first, int last);
void closeCdDisc(CdDisc* disc);

// Video through ffmpeg's libraries.
struct VideoClip;
VideoClip* openVideoClip(const std::string& path);
// The sound of the clip as a producer (state null when it has none).
StreamProducer videoSoundProducer(VideoClip* clip);
// Draws the frame due `ms` after the start into a bottom-up 24-bit picture
// scaled to width x height at (x, y) within a picture of pictureWidth x
// pictureHeight; false when no new frame was due. `ended` tells when the
// last frame's time has passed.
bool drawVideoFrame(VideoClip* clip, uint32_t ms, uint8_t* picture, int pictureWidth, int pictureHeight, int x,
                    int y, int width, int height, bool& ended);
// The clip's time (ms) at which drawVideoFrame next has something to do:
// the next frame's time, or the end of the last one; -1 when unknown.
double videoNextChangeMs(VideoClip* clip);
void closeVideoClip(VideoClip* clip);
