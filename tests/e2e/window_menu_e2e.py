#!/usr/bin/env python3
"""The real program in a real X window: drives the menu bar, its pop-ups, the
in-window boxes and dialogs with the mouse and keys (xdotool), reads the
screen back (ImageMagick's import) and checks what every menu command
changed, then the "envdata" file the program writes when it ends.

    window_menu_e2e.py PATH/TO/quillrune

Runs itself under xvfb-run; exits 77 (skipped) when the X tools are missing,
or fails when the CI environment variable is set.
"""
import os
import shutil
import struct
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_harness import (H, ROW, W, Shot, check, dark, engine_env, expect_end, main, near, open_window,  # noqa: E402
                            poll, run, start_program, stop)

CAPTION = "Quillrune window test"
DEMO_CAPTION = "Quillrune demo"
DEMO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "demo")
LIGHT = (0xF0, 0xF0, 0xF0)  # menus and dialogs
HIGHLIGHT = (0x33, 0x99, 0xFF)
TITLE_BAR = (0x0A, 0x24, 0x6A)
WHITE = (0xFF, 0xFF, 0xFF)
BLACK = (0, 0, 0)
ENTRIES = ["画面", "フォント", "表示形式", "文字速度", "ＷＡＶＥ", "選択肢まで進む", "オートモード",
           "バージョン情報", "ＣＤーDA", "終了"]
SCREEN, FONT, DISPLAY, SPEED, WAVE, SKIP_ENTRY, AUTO, VERSION, CD, EXIT = range(10)

SCRIPT = f"""*define
mode_ext
caption "{CAPTION}"
game
*start
mousecursor "hand.cur"
*idle
wait 100
goto *idle
"""


def find_entries(window, shot, rows):
    """The bar's entries, left to right and row after row, as client
    (left, right, row) found from the ink of their titles: entries are
    separated by 16 pixels of bare strip, glyphs of one title by fewer."""
    entries = []
    for row in range(rows):
        ink = []
        for cx in range(W):
            column = [window.pixel(shot, cx, -rows * ROW + row * ROW + dy) for dy in range(3, 17)]
            ink.append(any(dark(c) for c in column))
        start = None
        gap = 0
        for cx in range(W + 1):
            inked = cx < W and ink[cx]
            if inked:
                if start is None:
                    start = cx
                gap = 0
                last = cx
            elif start is not None:
                gap += 1
                if gap >= 10 or cx == W:
                    entries.append((start - 8, last + 9, row))
                    start = None
    return entries


class Bar:
    def __init__(self, window, entries):
        self.window, self.entries = window, entries

    def bar_y(self, index):
        rows = max(e[2] for e in self.entries) + 1
        top = 0 if self.window.full_screen else -rows * ROW
        return top + self.entries[index][2] * ROW + ROW // 2

    def entry_center(self, index):
        left, right, _ = self.entries[index]
        return ((left + right) // 2, self.bar_y(index))

    def popup_top(self):
        rows = max(e[2] for e in self.entries) + 1
        return rows * ROW if self.window.full_screen else 0

    def popup_left(self, index):
        return max(self.entries[index][0], 0)

    def open(self, index):
        self.window.click(*self.entry_center(index))
        left, top = self.popup_left(index), self.popup_top()
        poll(f"the pop-up of {ENTRIES[index]} is open",
             lambda s: near(self.window.pixel(s, left + 4, top + 4), LIGHT)
             and near(self.window.pixel(s, *self.entry_center(index)), HIGHLIGHT, 40))

    def close_with_escape(self, index):
        self.window.key("Escape")
        left, top = self.popup_left(index), self.popup_top()
        poll(f"Escape closes the pop-up of {ENTRIES[index]}",
             lambda s: not near(self.window.pixel(s, left + 4, top + 4), LIGHT))

    def item_center(self, index, item):
        return (self.popup_left(index) + 40, self.popup_top() + 1 + item * ROW + ROW // 2)

    def choose(self, index, item):
        self.open(index)
        self.window.click(*self.item_center(index, item))
        left, top = self.popup_left(index), self.popup_top()
        poll(f"{ENTRIES[index]}: item {item} chosen, the pop-up closes",
             lambda s: not near(self.window.pixel(s, left + 4, top + 4), LIGHT))

    def item_count(self, shot, index):
        left, top = self.popup_left(index), self.popup_top()
        count = 0
        while near(self.window.pixel(shot, left + 4, top + 1 + count * ROW + 2), LIGHT):
            count += 1
        return count

    def checked(self, shot, index, item, depth=0):
        left = self.popup_left(index) + 4 + 12 * depth
        top = self.popup_top() + 1 + item * ROW + 4
        marks = sum(dark(self.window.pixel(shot, left + dx, top + dy)) for dx in range(12) for dy in range(12))
        return marks >= 4

    def expect_checks(self, index, wanted):
        """wanted: {item: (checked, depth)}"""
        self.open(index)
        shot = Shot()
        for item, (on, depth) in wanted.items():
            check(self.checked(shot, index, item, depth) == on,
                  f"{ENTRIES[index]}: item {item} {'has' if on else 'has no'} check mark")
        self.close_with_escape(index)


def box_on_screen(window, shot):
    """The title bar of an in-window box or dialog, found down the middle."""
    for cy in range(H):
        if near(window.pixel(shot, W // 2, cy), TITLE_BAR, 12):
            return cy
    return None


# --- the files --------------------------------------------------------------

def cursor_file():
    """A 16 x 16 32-bit colour cursor with its hot spot at (3, 2)."""
    size = 16
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    colours = b"".join(struct.pack("<BBBB", 0, 0, 255, 255) for _ in range(size * size))
    mask = b"\0" * (4 * size)
    image = header + colours + mask
    directory = struct.pack("<HHH", 0, 2, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 3, 2, len(image), 22)
    return directory + image


def read_envdata(path):
    data = open(path, "rb").read()
    full, wave, speed, page = struct.unpack_from("<iiii", data, 0)
    face_end = data.index(b"\0", 16)
    face = data[16:face_end]
    (cd,) = struct.unpack_from("<i", data, face_end + 1)
    drive = data[face_end + 5:data.index(b"\0", face_end + 5)]
    return dict(full=full, wave=wave, speed=speed, page=page, face=face, cd=cd, drive=drive)


# --- the test ---------------------------------------------------------------

def test(program, game):
    with open(os.path.join(game, "0.txt"), "w", encoding="ascii") as f:
        f.write(SCRIPT)
    with open(os.path.join(game, "hand.cur"), "wb") as f:
        f.write(cursor_file())
    with open(os.path.join(game, "disc.cue"), "w") as f:
        f.write('FILE "disc.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n')
    # A runtime folder of its own, so that engines other test runs start
    # meanwhile do not hold the single-instance lock.
    runtime = tempfile.mkdtemp(prefix="qr-e2e-run-")
    process = start_program(program, game, engine_env(runtime, runtime), os.path.join(game, "program.log"))
    try:
        window = open_window(CAPTION, f"the window is {W} wide with a menu strip of whole rows")
        run("xdotool", "windowfocus", "--sync", window.wid)
        window.move(W // 2, H // 2)

        rows = window.strip_height // ROW
        shot = poll("the menu strip is drawn", lambda s: near(window.pixel(s, W - 4, -rows * ROW + 3), LIGHT))
        entries = find_entries(window, shot, rows)
        check(len(entries) == len(ENTRIES), f"the bar shows {len(ENTRIES)} entries (found {len(entries)})")
        bar = Bar(window, entries)

        # Radio groups: choose, then reopen and read the check marks.
        bar.expect_checks(SCREEN, {0: (False, 0), 1: (True, 0)})
        bar.choose(SPEED, 2)
        bar.expect_checks(SPEED, {0: (False, 0), 1: (False, 0), 2: (True, 0)})
        bar.choose(WAVE, 1)
        bar.expect_checks(WAVE, {0: (False, 0), 1: (True, 0)})
        bar.choose(DISPLAY, 1)
        bar.expect_checks(DISPLAY, {0: (False, 0), 1: (True, 0)})
        bar.choose(CD, 3)
        bar.expect_checks(CD, {2: (False, 1), 3: (True, 1)})

        # Fonts: the installed faces stand above デフォルト; choose the first.
        bar.open(FONT)
        font_items = bar.item_count(Shot(), FONT)
        check(font_items >= 1, f"the font menu lists {font_items} items")
        bar.close_with_escape(FONT)
        if font_items > 1:
            bar.choose(FONT, 0)
            bar.expect_checks(FONT, {0: (True, 0), font_items - 1: (False, 0)})

        # The version box, closed with Enter.
        window.click(*bar.entry_center(VERSION))
        poll("the version box shows", lambda s: box_on_screen(window, s) is not None)
        window.key("Return")
        poll("Enter closes the version box", lambda s: box_on_screen(window, s) is None)

        # The CD drive dialog: the list drops down under its field; Escape
        # closes the list, Down and Enter choose the first drive or image.
        bar.choose(CD, 0)
        title = poll("the CD drive dialog shows", lambda s: box_on_screen(window, s))
        shot = Shot()
        left = W // 2
        while near(window.pixel(shot, left - 1, title), TITLE_BAR, 12):
            left -= 1
        field = (left - 1 + 12 + 20, title - 1 + ROW + 12 + 10)
        window.click(*field)
        # Left of the text of the list's first line: bare dialog while it is closed.
        below = (left - 1 + 12 + 2, field[1] + 10 + 6)

        def list_open(s):
            return near(window.pixel(s, *below), WHITE, 8) or near(window.pixel(s, *below), HIGHLIGHT, 40)

        poll("the drive list drops down", list_open)
        window.key("Escape")
        poll("Escape closes the drive list", lambda s: near(window.pixel(s, *below), LIGHT))
        window.key("Down")
        window.key("Return")
        poll("OK closes the CD drive dialog", lambda s: box_on_screen(window, s) is None)

        # Full screen and back.
        bar.choose(SCREEN, 0)
        window.full_screen = True

        def full_screen_reached(_):
            window.refresh()
            return window.x == 0 and window.y == 0 and window.width > W

        poll("フルスクリーン fills the screen", full_screen_reached)
        window.move(W // 2, H // 2)
        poll("in full screen the bar hides while the pointer is below it",
             lambda s: all(window.pixel(s, cx, 5) == BLACK for cx in range(0, W, 16)))
        window.move(W // 2, 3)
        poll("in full screen the bar shows while the pointer is on it",
             lambda s: near(window.pixel(s, W - 4, 3), LIGHT))
        bar.expect_checks(SCREEN, {0: (True, 0), 1: (False, 0)})
        window.move(W // 2, 3)
        bar.choose(SCREEN, 1)
        window.full_screen = False

        def window_mode_reached(_):
            window.refresh()
            return window.width == W and window.height == H + rows * ROW

        poll("ウィンドウ brings the window back", window_mode_reached)
        check((window.x, window.y) == (20, 50), f"the window is back at (20, 50) (at ({window.x}, {window.y}))")
        bar.expect_checks(SCREEN, {0: (False, 0), 1: (True, 0)})

        # 終了 asks first; Enter answers はい.
        check(process.poll() is None, "the program still runs")
        window.click(*bar.entry_center(EXIT))
        poll("終了 asks for confirmation", lambda s: box_on_screen(window, s) is not None)
        window.key("Return")
        expect_end(process, timeout=10)
    finally:
        stop(process)
        shutil.rmtree(runtime, ignore_errors=True)

    settings = read_envdata(os.path.join(game, "envdata"))
    print("envdata:", settings)
    check(settings["full"] == 0, "envdata: window mode")
    check(settings["wave"] == 0, "envdata: ＷＡＶＥ オフ")
    check(settings["speed"] == 2, "envdata: 文字速度 高速")
    check(settings["page"] == 1, "envdata: 表示形式 一ページごと")
    check(settings["cd"] == 0, "envdata: ＣＤ－ＤＡ再生 オフ")
    check(settings["drive"] == b"D:\\", "envdata: the first drive or disc image, D:\\")
    default_face = "ＭＳ ゴシック".encode("cp932")
    if font_items > 1:
        check(settings["face"] not in (b"", default_face), f"envdata: the chosen face ({settings['face']!r})")
    else:
        check(settings["face"] == default_face, "envdata: the default face")


def test_demo(program, demo):
    """The bundled demo starts in the real window with its menu bar and
    shows its pictures."""
    game = tempfile.mkdtemp(prefix="qr-e2e-demo-")
    runtime = tempfile.mkdtemp(prefix="qr-e2e-run-")
    for name in os.listdir(demo):
        shutil.copy(os.path.join(demo, name), game)
    process = start_program(program, game, engine_env(runtime, runtime), os.path.join(game, "program.log"))
    try:
        window = open_window(DEMO_CAPTION, "the demo's window is 640 wide with a menu strip", search_timeout=30,
                             timeout=10)
        rows = window.strip_height // ROW
        poll("the demo draws its menu bar", lambda s: near(window.pixel(s, W - 4, -rows * ROW + 3), LIGHT),
             timeout=10)
        points = [(x, y) for x in range(40, W, 80) for y in range(40, H, 80)]
        poll("the demo shows its pictures", lambda s: any(not dark(window.pixel(s, x, y)) for x, y in points),
             timeout=30)
    finally:
        stop(process)
        shutil.rmtree(game, ignore_errors=True)
        shutil.rmtree(runtime, ignore_errors=True)


def test_both(program, game):
    test_demo(program, DEMO)
    test(program, game)


if __name__ == "__main__":
    sys.exit(main(__doc__, test_both, timeout=170, prefix="qr-e2e-"))
