#!/usr/bin/env python3
"""The real program's window at any size: the player resizes it (xdotool
windowsize) and the picture, its menu strip with it, keeps its aspect in the
middle of black borders; F9 steps through the ways of scaling (sharp-smooth,
sharp, smooth), and sharp mode enlarges every pixel column alike; clicks at
the scaled places choose the right selection line and clicks in the border
choose nothing; Alt+Enter goes to full screen and back. The player's
settings file keeps the way of scaling, the size and full screen, and the
next start comes back to them. Reading aloud switched on where no speech
service is installed is said to be unavailable once, and the game plays on.

    window_scaling_e2e.py PATH/TO/quillrune

Runs itself under xvfb-run; exits 77 (skipped) when the X tools are missing,
or fails when the CI environment variable is set.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_harness import (Failure, Shot, check, engine_env, expect_end, find_window, main, run,  # noqa: E402
                            start_program, stop)

CAPTION = "Quillrune scaling test"
SCREEN_W, SCREEN_H = 1920, 1200
W, H = 640, 480
RED, BLUE = (255, 0, 0), (0, 0, 255)
SCRIPT = f"""*define
caption "{CAPTION}"
game
*start
bg "stripes.bmp",1
click
textspeed 0
setwindow 8,16,23,16,26,26,0,2,0,0,0,#000000,0,0,639,479
*again
select "いち",*a,"に",*b,"さん",*c,"おわり",*d
*a
caption "chose 1"
goto *again
*b
caption "chose 2"
goto *again
*c
caption "chose 3"
goto *again
*d
end
"""
SPEECH_SCRIPT = """*define
caption "Quillrune speech test"
game
*start
textspeed 0
一行目です。
二行目です。
end
"""
# The selection lines of the setwindow above: 26-pixel cells from (8, 16),
# one line every 28 pixels.
def line_centre(i):
    return (8 + 26, 16 + 28 * i + 14)


def stripes_bmp():
    """640 x 480, 24 bits: red and blue pixel columns in turn."""
    row = b"".join(bytes((0, 0, 255)) if x % 2 == 0 else bytes((255, 0, 0)) for x in range(W))
    pixels = row * H
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    return header + info + pixels


def layout(cw, ch, dw, dh, mode):
    """Where the canvas goes in the window, as the program lays it out."""
    whole = min(dw // cw, dh // ch)

    def fit():
        if dw * ch <= dh * cw:
            w, h = dw, (dw * ch + cw // 2) // cw
        else:
            w, h = (dh * cw + ch // 2) // ch, dh
        return ((dw - w) // 2, (dh - h) // 2, w, h)

    if whole >= 1 and mode == "sharp":
        return ((dw - cw * whole) // 2, (dh - ch * whole) // 2, cw * whole, ch * whole)
    return fit()


def is_picture(c):
    return c is not None and c[1] < 80 and max(c[0], c[2]) > 80


class Program:
    def __init__(self, program, game, config, caption=CAPTION):
        self.game = game
        self.runtime = tempfile.mkdtemp(prefix="qr-e2e-run-")
        env = engine_env(self.runtime, config, self.runtime)
        self.log_path = os.path.join(game, "program.log")
        self.process = start_program(program, game, env, self.log_path, "a")
        self.wid = find_window(caption)
        self.mode = "sharp-smooth"
        self.full_screen = False
        self.strip = 0

    def geometry(self):
        values = dict(line.split("=", 1) for line in run("xdotool", "getwindowgeometry", "--shell", self.wid).split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def wait_for(self, what, condition, timeout=8.0):
        deadline = time.time() + timeout
        while True:
            result = condition()
            if result:
                print("ok:", what, flush=True)
                return result
            if time.time() > deadline:
                raise Failure(what)
            time.sleep(0.1)

    def resize(self, width, height):
        run("xdotool", "windowsize", self.wid, str(width), str(height))
        self.wait_for(f"the window is {width}x{height}", lambda: self.geometry()[2:] == (width, height))

    def canvas_height(self):
        return H if self.full_screen else H + self.strip

    def placed(self):
        """The window's place and the canvas in it."""
        x, y, w, h = self.geometry()
        return x, y, layout(W, self.canvas_height(), w, h, self.mode)

    def screen_point(self, cx, cy):
        """The screen point at the centre of a client pixel."""
        x, y, (lx, ly, lw, lh) = self.placed()
        top = 0 if self.full_screen else self.strip
        return (x + lx + ((2 * cx + 1) * lw) // (2 * W) // 1,
                y + ly + ((2 * (cy + top) + 1) * lh) // (2 * self.canvas_height()))

    def click_client(self, cx, cy):
        sx, sy = self.screen_point(cx, cy)
        self.click_screen(sx, sy)

    def click_screen(self, sx, sy):
        run("xdotool", "mousemove", str(sx), str(sy))
        time.sleep(0.05)
        run("xdotool", "click", "1")
        time.sleep(0.05)

    def key(self, name):
        run("xdotool", "windowfocus", "--sync", self.wid)
        run("xdotool", "key", name)
        time.sleep(0.1)

    def name(self):
        return run("xdotool", "getwindowname", self.wid).strip()

    def choose(self, line, expected_caption):
        cx, cy = line_centre(line)
        self.click_client(cx, cy)
        self.wait_for(f"line {line + 1} chosen at {self.geometry()[2:]} ({self.mode})",
                      lambda: self.name() == expected_caption)
        # Back to the test's own title, so that the next choice is seen.
        run("xdotool", "set_window", "--name", CAPTION, self.wid)

    def end(self):
        cx, cy = line_centre(3)
        self.click_client(cx, cy)
        expect_end(self.process)
        shutil.rmtree(self.runtime, ignore_errors=True)

    def kill(self):
        stop(self.process)
        shutil.rmtree(self.runtime, ignore_errors=True)


def picture_box(program, shot):
    """The picture's extent on the screen, read along its middle row and column."""
    x, y, (lx, ly, lw, lh) = program.placed()
    mid_x, mid_y = x + lx + lw // 2, y + ly + lh - lh // 4
    left = right = mid_x
    while is_picture(shot.at(left - 1, mid_y)):
        left -= 1
    while is_picture(shot.at(right + 1, mid_y)):
        right += 1
    top = bottom = mid_y
    while is_picture(shot.at(mid_x, top - 1)):
        top -= 1
    while is_picture(shot.at(mid_x, bottom + 1)):
        bottom += 1
    return left, top, right - left + 1, bottom - top + 1


def check_picture(program, what, factor=None):
    """The picture keeps its aspect where the layout puts it; with a whole
    factor every pixel column is exactly that wide."""
    x, y, (lx, ly, lw, lh) = program.placed()
    scale = lw / W
    want_w, want_h = round(W * scale), round(H * scale)

    def placed_right():
        shot = Shot()
        left, top, width, height = picture_box(program, shot)
        return abs(width - want_w) <= 1 and abs(height - want_h) <= 1 and abs(left - (x + lx)) <= 1 and (shot, top)

    shot, top = program.wait_for(f"{what}: the picture is {want_w}x{want_h}, aspect kept, in the middle", placed_right)
    if factor:
        row = top + 5
        runs, colour, length = [], None, 0
        for sx in range(x + lx, x + lx + lw):
            c = shot.at(sx, row)
            if c == colour:
                length += 1
            else:
                if colour is not None:
                    runs.append((colour, length))
                colour, length = c, 1
        runs.append((colour, length))
        colours_pure = all(c in (RED, BLUE) for c, _ in runs)
        check(colours_pure and all(n == factor for _, n in runs) and len(runs) == W,
              f"{what}: {W} columns, each {factor} pixels wide, pure red or blue")
    return shot


def settings_of(config):
    path = os.path.join(config, "quillrune", "player.ini")
    values = {}
    for line in open(path):
        if "=" in line and not line.startswith("#"):
            key, value = line.strip().split("=", 1)
            values[key] = value
    return values


def test_scaling(binary, game, config):
    with open(os.path.join(game, "0.txt"), "wb") as f:
        f.write(SCRIPT.encode("cp932"))
    with open(os.path.join(game, "stripes.bmp"), "wb") as f:
        f.write(stripes_bmp())
    p = Program(binary, game, config)
    try:
        _, _, w, h = p.wait_for("the window has the picture's width and a menu strip",
                                lambda: (lambda g: g[2] == W and g[3] > H and g)(p.geometry()))
        p.strip = h - H
        check_picture(p, "its own size", factor=1)
        p.resize(2 * W, 2 * (H + p.strip))
        check_picture(p, "twice its size, sharp-smooth", factor=2)
        p.resize(1000, 700)
        shot = check_picture(p, "1000x700, sharp-smooth")
        x, y, (lx, ly, lw, lh) = p.placed()
        blended = sum(1 for sx in range(x + lx, x + lx + 200) if shot.at(sx, y + ly + lh // 2) not in (RED, BLUE))
        check(blended > 50, f"1000x700, sharp-smooth: the columns are filtered ({blended} of 200 mixed)")

        p.key("F9")
        p.mode = "sharp"
        check_picture(p, "1000x700, sharp: the picture's own size in a border", factor=1)
        p.resize(1500, 1150)
        check_picture(p, "1500x1150, sharp: twice, in a border", factor=2)
        p.key("F9")
        p.mode = "smooth"
        p.resize(1000, 700)
        check_picture(p, "1000x700, smooth")

        # On to the selection.
        p.click_client(W // 2, H - 40)
        time.sleep(0.5)
        p.choose(1, "chose 2")
        p.resize(1500, 1150)
        p.choose(2, "chose 3")
        # In the border, level with the first line: outside the picture.
        x, y, (lx, ly, lw, lh) = p.placed()
        _, sy = p.screen_point(*line_centre(0))
        p.click_screen(x + lx // 2, sy)
        time.sleep(0.5)
        check(p.name() == CAPTION, "a click in the border chooses nothing")
        p.choose(0, "chose 1")

        p.key("alt+Return")
        p.full_screen = True
        p.wait_for("Alt+Enter: full screen", lambda: p.geometry() == (0, 0, SCREEN_W, SCREEN_H))
        p.choose(1, "chose 2")
        p.key("alt+Return")
        p.full_screen = False
        p.wait_for("Alt+Enter again: the window as the player left it", lambda: p.geometry()[2:] == (1500, 1150))
        p.end()
    finally:
        p.kill()
    s = settings_of(config)
    print("player.ini:", s)
    check(s.get("scale") == "smooth" and s.get("window") == "1500x1150" and s.get("fullscreen") == "0",
          "the settings file keeps smooth, 1500x1150, window mode")

    # The next start comes back to them; full screen too.
    p = Program(binary, game, config)
    try:
        p.mode = "smooth"
        p.strip = 0
        p.wait_for("the next start: 1500x1150 again", lambda: p.geometry()[2:] == (1500, 1150))
        p.strip = 20
        p.key("alt+Return")
        p.full_screen = True
        p.wait_for("full screen", lambda: p.geometry() == (0, 0, SCREEN_W, SCREEN_H))
        p.click_client(W // 2, H - 40)
        time.sleep(0.3)
        p.end()
    finally:
        p.kill()
    check(settings_of(config).get("fullscreen") == "1", "the settings file keeps full screen")
    p = Program(binary, game, config)
    try:
        p.full_screen = True
        p.mode = "smooth"
        p.wait_for("the next start is in full screen", lambda: p.geometry() == (0, 0, SCREEN_W, SCREEN_H))
        # The menu bar shows over the picture's top until the pointer leaves it.
        run("xdotool", "mousemove", str(SCREEN_W // 2), str(SCREEN_H // 2))
        check_picture(p, "full screen at start, smooth")
        p.click_client(W // 2, H - 40)
        time.sleep(0.3)
        p.end()
    finally:
        p.kill()


def test_speech_unavailable(binary, game, config):
    """Reading aloud on, no speech service: said once, and the game goes on to its end."""
    os.makedirs(os.path.join(config, "quillrune"), exist_ok=True)
    with open(os.path.join(config, "quillrune", "player.ini"), "w") as f:
        f.write("read-aloud=1\n")
    with open(os.path.join(game, "0.txt"), "wb") as f:
        f.write(SPEECH_SCRIPT.encode("cp932"))
    runtime = tempfile.mkdtemp(prefix="qr-e2e-run-")
    env = engine_env(runtime, config, runtime)
    try:
        result = subprocess.run([binary, game], capture_output=True, text=True, env=env, timeout=30)
    finally:
        shutil.rmtree(runtime, ignore_errors=True)
    said = [line for line in result.stderr.splitlines() if "speech is unavailable" in line]
    print(result.stderr)
    check(result.returncode == 0, f"without a speech service the game plays to its end (status {result.returncode})")
    if shutil.which("speech-dispatcher") is None:
        check(len(said) == 1, f"that speech is unavailable is said once ({len(said)} times)")


def test(binary, scratch):
    game, config = os.path.join(scratch, "game"), os.path.join(scratch, "config")
    os.makedirs(game)
    test_scaling(binary, game, config)
    shutil.rmtree(config)
    test_speech_unavailable(binary, game, config)


if __name__ == "__main__":
    sys.exit(main(__doc__, test, timeout=230, prefix="qr-e2e-scaling-", log=os.path.join("game", "program.log"),
                  screen=f"{SCREEN_W}x{SCREEN_H}x24"))
