#!/usr/bin/env python3
"""Draws the pictures of the bundled demo game into demo/ (standard library only).

    python3 tools/make-demo-pictures.py [FOLDER]

demo_sky.bmp, demo_night.bmp  backgrounds, 640 x 480, 8-bit
demo_girl.bmp                 standing picture with its mask in the right half (":a;")
demo_star.bmp                 four animation cells keyed on the top-left colour
demo_mask.bmp                 soft grey mask for the mask wipes
cursor0.bmp, cursor1.bmp      the click-wait and page-wait cursors, three cells
                              keyed on the top-left colour
demo_doors.bmp                three doors (moon, star, sun), each after a gap of the
                              top-left colour: the unlit buttons, shown as a sprite
demo_doors_lit.bmp            the same three doors lit, side by side: the button
                              picture (`btndef`)
demo_up_on.bmp, demo_up_off.bmp, demo_down_on.bmp, demo_down_off.bmp
                              the lookback's arrows, lit and unlit, keyed on the
                              top-left colour
"""
import math
import os
import struct
import sys


def write_bmp(path, width, height, bits, rows, palette=None):
    """rows: list of top-to-bottom rows; 24-bit rows hold (r, g, b), 8-bit rows indices."""
    stride = (width * bits + 31) // 32 * 4
    data = bytearray()
    for row in reversed(rows):
        line = bytearray()
        if bits == 24:
            for r, g, b in row:
                line += bytes((b, g, r))
        else:
            line += bytes(row)
        line += b"\0" * (stride - len(line))
        data += line
    pal = b""
    if palette:
        pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 54 + len(pal)
    header = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(data), 0, 0,
                       len(palette) if palette else 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pal + data)


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def sky(width=640, height=480):
    # Palette: 0..159 sky from deep blue to pale, 160..239 hills, 240 sun.
    palette = [mix((40, 90, 200), (220, 235, 255), i / 159) for i in range(160)]
    palette += [mix((30, 110, 40), (120, 190, 90), i / 79) for i in range(80)]
    palette += [(255, 230, 140)] + [(0, 0, 0)] * 15
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            hill = 330 + 40 * math.sin(x / 90.0) + 20 * math.sin(x / 37.0 + 1)
            if y > hill:
                row.append(160 + min(79, int((y - hill) / 2)))
            elif (x - 500) ** 2 + (y - 90) ** 2 < 40 ** 2:
                row.append(240)
            else:
                row.append(min(159, y * 159 // 330))
        rows.append(row)
    return rows, palette


def night(width=640, height=480):
    palette = [mix((5, 5, 30), (60, 40, 110), i / 199) for i in range(200)]
    palette += [(255, 255, 220)] + [(0, 0, 0)] * 55
    seed = 12345
    stars = set()
    for _ in range(180):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        stars.add((seed % width, (seed // width) % (height * 2 // 3)))
    rows = []
    for y in range(height):
        rows.append([200 if (x, y) in stars else min(199, y * 199 // height) for x in range(width)])
    return rows, palette


def girl(width=160, height=360):
    """A simple figure: colour half, then a soft-edged mask half (0 = opaque)."""
    colour, mask = [], []
    for y in range(height):
        crow, mrow = [], []
        for x in range(width):
            cx = x - width / 2
            head = math.hypot(cx, y - 60) - 42
            body_half = 30 + (y - 110) * 0.22
            body = max(abs(cx) - body_half, 110 - y, y - (height - 2)) if y >= 100 else 99
            d = min(head, body)  # < 0 inside
            alpha = max(0.0, min(1.0, 0.5 - d / 3.0))
            if head < body:
                c = mix((250, 220, 200), (200, 150, 130), max(0.0, min(1.0, (y - 20) / 90)))
                if y < 55 and head > -14:
                    c = (70, 40, 30)  # hair
            else:
                c = mix((200, 60, 90), (120, 30, 70), (y - 100) / (height - 100))
            crow.append(c)
            m = 255 - int(alpha * 255)
            mrow.append((m, m, m))
        colour.append(crow)
        mask.append(mrow)
    return [c + m for c, m in zip(colour, mask)]


def star_cells(size=32, cells=4):
    key = (255, 0, 255)
    rows = [[key] * (size * cells) for _ in range(size)]
    colours = [(255, 240, 120), (255, 200, 80), (255, 160, 60), (255, 255, 200)]
    for cell in range(cells):
        radius = 6 + 3 * cell
        for y in range(size):
            for x in range(size):
                dx, dy = x - size / 2 + 0.5, y - size / 2 + 0.5
                r = math.hypot(dx, dy)
                angle = math.atan2(dy, dx)
                edge = radius * (0.55 + 0.45 * abs(math.cos(2.5 * angle)))
                if r < edge:
                    rows[y][cell * size + x] = colours[cell]
    return rows


def soft_mask(size=64):
    palette = [(i, i, i) for i in range(256)]
    rows = []
    for y in range(size):
        rows.append([min(255, int(math.hypot(x - size / 2, y - size / 2) * 255 / (size * 0.71))) for x in range(size)])
    return rows, palette


def cursor_cells(page, size=16, cells=3):
    """A down-pointing triangle (click wait) or a small page (page wait) whose
    brightness pulses over the cells; magenta around it is transparent."""
    key = (255, 0, 255)
    rows = []
    for y in range(size):
        row = []
        for c in range(cells):
            level = (160, 210, 255)[c]
            for x in range(size):
                if page:
                    inside = 3 <= x <= 12 and 2 <= y <= 13 and not (x >= 10 and y <= 4 and x - 10 > y - 2)
                    edge = inside and (x in (3, 12) or y in (2, 13))
                else:
                    inside = 3 <= y <= 11 and abs(x - 7.5) <= (11 - y) * 0.6
                    edge = False
                if inside:
                    row.append((level, level, 255) if not edge else (level // 2, level // 2, 160))
                else:
                    row.append(key)
        rows.append(row)
    return rows


DOOR_W, DOOR_H, DOOR_GAP = 80, 120, 30
KEY = (255, 0, 255)


def door(symbol, lit):
    """One door: an arched panel in a square frame (a button is a rectangle),
    a symbol in its upper half and a knob; rows of (r, g, b)."""
    frame = (250, 240, 200) if lit else (40, 44, 80)
    panel = (250, 210, 100) if lit else (70, 80, 130)
    mark = (255, 255, 240) if lit else (150, 160, 200)
    rows = []
    cx = DOOR_W / 2
    for y in range(DOOR_H):
        row = []
        for x in range(DOOR_W):
            # The arch: a half circle over the rectangle of the panel.
            dy = y - DOOR_W / 2
            inner = (5 <= x < DOOR_W - 5 and y < DOOR_H - 5 and
                     (dy >= 0 or math.hypot(x + 0.5 - cx, dy + 0.5) <= DOOR_W / 2 - 5))
            c = frame
            if inner:
                c = panel
                sx, sy = x + 0.5 - cx, y + 0.5 - 42
                r, angle = math.hypot(sx, sy), math.atan2(sy, sx)
                if symbol == "moon" and r <= 15 and math.hypot(sx - 7, sy - 4) > 13:
                    c = mark
                elif symbol == "star" and r <= 17 * (0.4 + 0.6 * abs(math.cos(2.5 * angle + math.pi / 2)) ** 2):
                    c = mark
                elif symbol == "sun" and (r <= 9 or (12 <= r <= 17 and abs(math.cos(4 * angle)) > 0.7)):
                    c = mark
                if math.hypot(x + 0.5 - 62, y + 0.5 - 80) <= 4:
                    c = frame  # the knob
            row.append(c)
        rows.append(row)
    return rows


def doors(lit):
    """The three doors in a row: each after a gap of KEY (unlit, the sprite,
    keyed on its top-left pixel), or side by side (lit, the button picture)."""
    gap = 0 if lit else DOOR_GAP
    cells = [door(symbol, lit) for symbol in ("moon", "star", "sun")]
    rows = []
    for y in range(DOOR_H):
        row = []
        for cell in cells:
            row += [KEY] * gap + cell[y]
        rows.append(row)
    return rows


def arrow(up, lit, size=24):
    """A triangle pointing up or down on KEY."""
    colour = (255, 255, 128) if lit else (120, 120, 150)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            depth = (y - 4) if up else (size - 5 - y)  # 0 at the tip
            inside = 0 <= depth <= 14 and abs(x + 0.5 - size / 2) <= depth * 0.7 + 0.5
            row.append(colour if inside else KEY)
        rows.append(row)
    return rows


def to_palette(rows):
    """24-bit rows as 8-bit indices and a palette (at most 256 colours)."""
    palette, index, out = [], {}, []
    for row in rows:
        line = []
        for c in row:
            if c not in index:
                index[c] = len(palette)
                palette.append(c)
            line.append(index[c])
        out.append(line)
    return out, palette + [(0, 0, 0)] * (256 - len(palette))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "demo")
    rows, palette = sky()
    write_bmp(os.path.join(folder, "demo_sky.bmp"), 640, 480, 8, rows, palette)
    rows, palette = night()
    write_bmp(os.path.join(folder, "demo_night.bmp"), 640, 480, 8, rows, palette)
    write_bmp(os.path.join(folder, "demo_girl.bmp"), 320, 360, 24, girl())
    write_bmp(os.path.join(folder, "demo_star.bmp"), 128, 32, 24, star_cells())
    rows, palette = soft_mask()
    write_bmp(os.path.join(folder, "demo_mask.bmp"), 64, 64, 8, rows, palette)
    write_bmp(os.path.join(folder, "cursor0.bmp"), 48, 16, 24, cursor_cells(False))
    write_bmp(os.path.join(folder, "cursor1.bmp"), 48, 16, 24, cursor_cells(True))
    for name, lit in (("demo_doors.bmp", False), ("demo_doors_lit.bmp", True)):
        rows, palette = to_palette(doors(lit))
        write_bmp(os.path.join(folder, name), len(rows[0]), len(rows), 8, rows, palette)
    for name, up, lit in (("demo_up_on.bmp", True, True), ("demo_up_off.bmp", True, False),
                          ("demo_down_on.bmp", False, True), ("demo_down_off.bmp", False, False)):
        write_bmp(os.path.join(folder, name), 24, 24, 24, arrow(up, lit))


if __name__ == "__main__":
    main()
