#!/usr/bin/env python3
"""Makes the sounds and the video of the bundled demo game in demo/ (standard
library only; the files are small enough for the repository).

    python3 tools/make-demo-media.py [FOLDER]

demo_theme.mid   background music: eight bars of music box, strings and harp,
                 Standard MIDI File format 0, played looped with `play`
demo_wind.wav    ambient wind, 3 s, 8-bit mono 11,025 Hz, seamless when looped
                 with `waveloop`
demo_click.wav   the click voice (`clickvoice`), 30 ms, 16-bit mono 22,050 Hz
demo_chime.mp3   a one-second tone for `mp3` (the MP3 of the test data; MP3 is
                 not written here)
demo_movie.avi   3 s of video for `avi`: 160 x 120, 12 frames a second,
                 8-bit run-length coded pictures (a moon rising in a dusk sky, a
                 shooting star) and an 8-bit mono 8,000 Hz sound track
"""
import math
import os
import shutil
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


# --- MIDI -------------------------------------------------------------------

def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def theme_midi():
    ticks = 480                       # a quarter note
    events = []                       # (tick, order, bytes): note-offs before note-ons

    def note(channel, tick, length, key, velocity):
        events.append((tick, 1, bytes((0x90 | channel, key, velocity))))
        events.append((tick + length, 0, bytes((0x80 | channel, key, 0))))

    setup = [bytes((0xFF, 0x51, 3)) + (666667).to_bytes(3, "big")]  # 90 beats a minute
    for channel, program, volume in ((0, 10, 100), (1, 48, 70), (2, 46, 85)):  # music box, strings, harp
        setup += [bytes((0xC0 | channel, program)), bytes((0xB0 | channel, 7, volume)),
                  bytes((0xB0 | channel, 91, 60))]
    for data in setup:
        events.append((0, 0, data))
    # Melody in beats, bar by bar.
    melody = [[(76, 1), (79, 1), (84, 2)], [(81, 1), (79, 1), (76, 2)], [(77, 1), (81, 1), (84, 1), (81, 1)],
              [(79, 3), (74, 1)], [(76, 1), (79, 1), (84, 1), (86, 1)], [(84, 2), (81, 2)],
              [(77, 1), (81, 1), (79, 1), (74, 1)], [(72, 4)]]
    # Chords: (root, minor) for each half bar.
    chords = [(48, 0), (48, 0), (45, 1), (45, 1), (41, 0), (41, 0), (43, 0), (43, 0),
              (48, 0), (48, 0), (45, 1), (45, 1), (41, 0), (43, 0), (48, 0), (48, 0)]
    for bar, notes in enumerate(melody):
        at = bar * 4 * ticks
        for key, beats in notes:
            note(0, at, beats * ticks - 30, key, 84)
            at += beats * ticks
    for half, (root, minor) in enumerate(chords):
        at = half * 2 * ticks
        third = root + (3 if minor else 4)
        if half % 2 == 0 or chords[half - 1] != (root, minor):
            length = 4 * ticks if half % 2 == 0 and chords[half + 1] == (root, minor) else 2 * ticks
            for key in (root, root + 7, third + 12):
                note(1, at, length - 10, key, 46)
        tones = [root - 12, root - 5, root, third]
        for step, index in enumerate((0, 1, 2, 3, 2, 1, 2, 1)):
            note(2, at + step * ticks // 4, ticks // 4, tones[index] + 12, 58 if step else 70)
    events.append((32 * ticks, 2, bytes((0xFF, 0x2F, 0))))
    events.sort(key=lambda e: (e[0], e[1]))
    track, last = bytearray(), 0
    for tick, _, data in events:
        track += variable_length(tick - last) + data
        last = tick
    return (b"MThd" + struct.pack(">IHHH", 6, 0, 1, ticks) + b"MTrk" + struct.pack(">I", len(track)) +
            bytes(track))


# --- waves ------------------------------------------------------------------

def wav(rate, bits, samples):
    """samples: mono, -1.0 .. 1.0."""
    if bits == 8:
        data = bytes(max(0, min(255, int(round(128 + 127 * s)))) for s in samples)
    else:
        data = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(32767 * s))))) for s in samples)
    block = bits // 8
    return (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * block, block, bits) +
            b"data" + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b""))


class Random:
    """A small linear congruential generator, so every run writes the same bytes."""

    def __init__(self, seed):
        self.state = seed

    def uniform(self):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return self.state / 0x3FFFFFFF - 1.0


def wind(rate=11025, seconds=3):
    """Low-passed noise in gusts; the last 0.4 s of a longer run is faded
    into the start, so the loop has no seam."""
    length, fade = rate * seconds, int(rate * 0.4)
    noise = Random(2026)
    low = band = 0.0
    raw = []
    for i in range(length + fade):
        # A state-variable filter whose centre wanders: the whistle of wind.
        t = i / rate
        centre = 300 + 180 * math.sin(2 * math.pi * t / seconds) + 90 * math.sin(2 * math.pi * 3 * t / seconds)
        f = 2 * math.sin(math.pi * centre / rate)
        high = noise.uniform() - low - 0.35 * band
        band += f * high
        low += f * band
        raw.append(band)
    out = raw[:length]
    for i in range(fade):
        w = i / fade
        out[i] = raw[i] * math.sqrt(w) + raw[length + i] * math.sqrt(1 - w)
    peak = max(abs(s) for s in out)
    gust = [0.55 + 0.45 * math.sin(2 * math.pi * 2 * i / length) ** 2 for i in range(length)]
    return [0.6 * s / peak * g for s, g in zip(out, gust)]


def click(rate=22050):
    noise = Random(7)
    samples = []
    for i in range(int(rate * 0.03)):
        t = i / rate
        decay = math.exp(-t * 220)
        samples.append(0.5 * decay * (0.7 * math.sin(2 * math.pi * 1800 * t) + 0.3 * noise.uniform()))
    return samples


# --- video ------------------------------------------------------------------

VIDEO_W, VIDEO_H, VIDEO_FPS, VIDEO_FRAMES = 160, 120, 12, 36
SOUND_RATE = 8000
SKY_BANDS = 40       # the top 10 rows in the first colour, then a band every 2 or 3 rows
SKY_TOP = (30, 20, 90)


def video_palette():
    palette = [(0, 0, 0)] * 256
    for band in range(SKY_BANDS):  # dusk: purple at the top to orange at the horizon
        palette[band] = mix3(SKY_TOP, (250, 150, 90), band / (SKY_BANDS - 1))
    palette[60] = (20, 16, 40)     # hills
    palette[61] = (255, 250, 210)  # moon
    palette[62] = (255, 255, 255)  # stars and the shooting star's head
    palette[63] = (180, 190, 255)  # its tail
    return palette


def mix3(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def video_frame(k):
    """Frame k as rows (top to bottom) of palette indices."""
    rows = [[0 if y < 10 else min(SKY_BANDS - 1, 1 + (y - 10) * (SKY_BANDS - 1) // 90)] * VIDEO_W
            for y in range(VIDEO_H)]
    stars = Random(99)
    for n in range(14):
        x = int((stars.uniform() + 1) / 2 * (VIDEO_W - 1))
        y = 16 + int((stars.uniform() + 1) / 2 * 50)
        if (k // 3 + n) % 4:  # twinkling
            rows[y][x] = 62
    moon_x, moon_y = 118, 95 - k * 1.6
    for y in range(VIDEO_H):
        for x in range(100, 140):
            if (x - moon_x) ** 2 + (y - moon_y) ** 2 <= 100:
                rows[y][x] = 61
    if 10 <= k < 26:  # the shooting star, right to left, down
        head_x, head_y = 150 - (k - 10) * 8, 20 + (k - 10) * 3
        for step in range(14):
            x, y = head_x + step * 2, head_y - round(step * 0.75)
            for dx in (0, 1):
                if 0 <= x + dx < VIDEO_W and 0 <= y < VIDEO_H:
                    rows[y][x + dx] = 62 if step < 2 else 63
    for x in range(VIDEO_W):  # hills over everything
        top = int(96 + 8 * math.sin(x / 19.0) + 4 * math.sin(x / 7.0 + 2))
        for y in range(top, VIDEO_H):
            rows[y][x] = 60
    return rows


def rle8_row(row):
    out = bytearray()
    x = 0
    while x < len(row):
        run = 1
        while x + run < len(row) and row[x + run] == row[x] and run < 255:
            run += 1
        out += bytes((run, row[x]))
        x += run
    return out


def rle8_frame(rows, previous):
    """Run-length codes a frame bottom row first; rows equal to the previous
    frame's are skipped with the delta code."""
    out = bytearray()
    skip = 0
    for line in range(VIDEO_H):
        row = rows[VIDEO_H - 1 - line]
        if previous is not None and previous[VIDEO_H - 1 - line] == row:
            skip += 1
            continue
        while skip:
            step = min(skip, 255)
            out += bytes((0, 2, 0, step))
            skip -= step
        out += rle8_row(row) + b"\0\0"
    return bytes(out + b"\0\1")


def chunk(fourcc, body):
    return fourcc + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")


def movie_sound():
    """A soft major chord swelling and fading over the three seconds."""
    length = SOUND_RATE * VIDEO_FRAMES // VIDEO_FPS
    out = []
    for i in range(length):
        t = i / SOUND_RATE
        level = math.sin(math.pi * i / length) * 0.25
        tone = sum(math.sin(2 * math.pi * f * t) for f in (261.6, 329.6, 392.0, 523.3)) / 4
        out.append(level * tone * (0.8 + 0.2 * math.sin(2 * math.pi * 5 * t)))
    return bytes(max(0, min(255, int(round(128 + 127 * s)))) for s in out)


def movie_avi():
    palette = video_palette()
    sound = movie_sound()
    per_frame = SOUND_RATE // VIDEO_FPS
    frames, previous = [], None
    for k in range(VIDEO_FRAMES):
        rows = video_frame(k)
        frames.append(rle8_frame(rows, previous))
        previous = rows
    biggest = max(len(f) for f in frames)
    avih = struct.pack("<14I", 1000000 // VIDEO_FPS, 0, 0, 0x110, VIDEO_FRAMES, 0, 2, biggest, VIDEO_W, VIDEO_H,
                       0, 0, 0, 0)
    vids = struct.pack("<4s4sIHHIIIIIIIIhhhh", b"vids", b"mrle", 0, 0, 0, 0, 1, VIDEO_FPS, 0, VIDEO_FRAMES,
                       biggest, 0xFFFFFFFF, 0, 0, 0, VIDEO_W, VIDEO_H)
    bitmap = struct.pack("<IiiHHIIiiII", 40, VIDEO_W, VIDEO_H, 1, 8, 1, VIDEO_W * VIDEO_H, 0, 0, 256, 0)
    bitmap += b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    auds = struct.pack("<4s4sIHHIIIIIIIIhhhh", b"auds", b"\0\0\0\0", 0, 0, 0, 0, 1, SOUND_RATE, 0, len(sound),
                       per_frame, 0xFFFFFFFF, 1, 0, 0, 0, 0)
    wave_format = struct.pack("<HHIIHH", 1, 1, SOUND_RATE, SOUND_RATE, 1, 8)
    headers = (chunk(b"avih", avih) + chunk(b"LIST", b"strl" + chunk(b"strh", vids) + chunk(b"strf", bitmap)) +
               chunk(b"LIST", b"strl" + chunk(b"strh", auds) + chunk(b"strf", wave_format)))
    movi, index = bytearray(b"movi"), bytearray()
    for k, frame in enumerate(frames):
        piece = sound[k * per_frame:(k + 1) * per_frame]
        for fourcc, body, flags in ((b"00dc", frame, 0x10 if k == 0 else 0), (b"01wb", piece, 0x10)):
            index += fourcc + struct.pack("<III", flags, len(movi), len(body))
            movi += chunk(fourcc, body)
    body = b"AVI " + chunk(b"LIST", b"hdrl" + headers) + chunk(b"LIST", bytes(movi)) + chunk(b"idx1", bytes(index))
    return chunk(b"RIFF", body)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "demo")
    with open(os.path.join(folder, "demo_theme.mid"), "wb") as f:
        f.write(theme_midi())
    with open(os.path.join(folder, "demo_wind.wav"), "wb") as f:
        f.write(wav(11025, 8, wind()))
    with open(os.path.join(folder, "demo_click.wav"), "wb") as f:
        f.write(wav(22050, 16, click()))
    shutil.copyfile(os.path.join(HERE, "..", "tests", "data", "tone_1s.mp3"), os.path.join(folder, "demo_chime.mp3"))
    with open(os.path.join(folder, "demo_movie.avi"), "wb") as f:
        f.write(movie_avi())


if __name__ == "__main__":
    main()
