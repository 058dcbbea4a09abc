#!/usr/bin/env python3
"""The bundled demo's branching scene in the real program's window, played by
the mouse and keys (xdotool) and checked on screenshots (ImageMagick's
import): the title's selection, a frame of the film, a name typed into the
input dialog and used in the text, a choice, a picture button, a text link,
the right-click menu, a page of the text history, a save into slot 3; then
the program is quit, started again and loads slot 3 from its title, showing
the page that was saved; the game then goes on to its end.

    demo_tour_e2e.py PATH/TO/quillrune

Runs itself under xvfb-run with SDL's dummy sound driver; exits 77 (skipped)
when the X tools are missing, or fails when the CI environment variable is
set.
"""
import os
import shutil
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_harness import (H, ROW, W, Failure, Shot, check, expect_end, main, near, open_window, poll,  # noqa: E402
                            private_env, run, start_program, stop)
from window_menu_e2e import DEMO, DEMO_CAPTION, ENTRIES, Bar, box_on_screen, find_entries  # noqa: E402
from input_dialog_e2e import FIELD_LEFT, FIELD_TOP, TITLE, field_ink  # noqa: E402
from window_menu_e2e import TITLE_BAR, WHITE  # noqa: E402

# The demo's text window: rows of 28 pixels from y = 334, cells of 23 pixels
# from x = 26, 18 cells a row; the window's backdrop spans (14, 322)-(459, 469).
TEXT_LEFT, TEXT_TOP, PITCH_X, PITCH_Y, CELLS = 26, 334, 23, 28, 18
WINDOW_BOX = (14, 322, 459, 469)
CAPTION_ON, CAPTION_OFF = (0xFF, 0xFF, 0xA0), (0x88, 0x90, 0xB0)  # selectcolor of the demo
LINK = (0xFF, 0xFF, 0x40)
LOOKBACK = (0xFF, 0xFF, 0x40)
MENU_ON, MENU_OFF, MENU_DISABLED = (0xFF, 0xFF, 0xFF), (0xAA, 0xAA, 0xAA), (0x55, 0x55, 0x99)
FILM_SKY = (30, 20, 90)                  # the film's sky above its moon and stars
DOOR_UNLIT, DOOR_LIT = (70, 80, 130), (250, 210, 100)
DOORS_X = (110, 220, 330)                # each 80 wide, from y = 70 to 189
ANYWHERE = (560, 250)                    # a click here hits no caption, button or link
# Centred menus (menu pitch 26 x 28): the right-click menu's six entries from
# y = 156; the nine slots from y = 156; はい and いいえ on y = 268.
RMENU_SAVE, RMENU_HISTORY = (320, 170), (320, 226)
SLOT_3 = (320, 156 + 2 * 28 + 14)
YES = (255, 282)


def row_strip(row, left=TEXT_LEFT, right=TEXT_LEFT + CELLS * PITCH_X):
    top = TEXT_TOP + row * PITCH_Y
    return (left, top, right, top + PITCH_Y)


def count(window, shot, box, wanted, slack=10, step=1):
    x1, y1, x2, y2 = box
    return sum(near(window.pixel(shot, x, y), wanted, slack)
               for y in range(y1, y2, step) for x in range(x1, x2, step))


def region(window, shot, box):
    x1, y1, x2, y2 = box
    return [window.pixel(shot, x, y) for y in range(y1, y2) for x in range(x1, x2)]


CURSOR_COLOURS = {(160, 160, 255), (210, 210, 255), (80, 80, 160), (105, 105, 160)}


def cursor_box(window, shot):
    """Where the click-wait cursor is, from the colours of its first two
    animation cells (the third is white, like the text); None when none
    shows."""
    x1, y1, x2, y2 = WINDOW_BOX
    found = [(x, y) for y in range(y1, y2, 2) for x in range(x1, x2, 2)
             if window.pixel(shot, x, y) in CURSOR_COLOURS]
    if len(found) < 4:
        return None
    xs, ys = [x for x, _ in found], [y for _, y in found]
    return (min(xs) - 18, min(ys) - 18, max(xs) + 18, max(ys) + 18)


def cursor_shown(window, shot):
    return cursor_box(window, shot) is not None


def client_rows(window, shot, hole):
    """The client area's rows as bytes, with the hole (the cursor) left out."""
    rows = []
    for cy in range(H):
        sx, sy = window.screen(0, cy)
        at = 3 * (sy * shot.width + sx)
        row = shot.pixels[at:at + 3 * W]
        if hole[1] <= cy <= hole[3]:
            left, right = max(hole[0], 0), min(hole[2], W - 1)
            row = row[:3 * left] + row[3 * (right + 1):]
        rows.append(row)
    return rows


class Player:
    def __init__(self, window):
        self.window = window

    def click_through(self, what):
        """Waits for a click wait's cursor and clicks until the screen
        changes beside the cursor (the next text, page or menu)."""
        w = self.window
        shot = poll(f"{what}: the click-wait cursor shows", lambda s: cursor_shown(w, s), timeout=15)
        hole = cursor_box(w, shot)
        waiting = client_rows(w, shot, hole)
        for _ in range(3):
            w.click(*ANYWHERE)
            deadline = time.time() + 2
            while time.time() < deadline:
                if client_rows(w, Shot(), hole) != waiting:
                    print(f"ok: {what}: a click goes on", flush=True)
                    return
                time.sleep(0.1)
        raise Failure(f"{what}: three clicks did not end the wait")

    def choose_caption(self, what, row, x=60, wait_until_gone=True):
        w = self.window
        poll(f"{what}: the choices show", lambda s: count(w, s, row_strip(row), CAPTION_OFF) >= 20, timeout=15)
        w.move(x, TEXT_TOP + row * PITCH_Y + PITCH_Y // 2)
        poll(f"{what}: the caption under the pointer lights up",
             lambda s: count(w, s, row_strip(row), CAPTION_ON) >= 20)
        w.click(x, TEXT_TOP + row * PITCH_Y + PITCH_Y // 2)
        if wait_until_gone:
            poll(f"{what}: the choices go", lambda s: count(w, s, row_strip(row), CAPTION_ON) == 0
                 and count(w, s, row_strip(row), CAPTION_OFF) == 0)

    def centred_choice(self, what, at, check_lit=True):
        w = self.window
        w.move(*at)
        if check_lit:
            poll(f"{what}: lit under the pointer",
                 lambda s: count(w, s, (at[0] - 100, at[1] - 12, at[0] + 100, at[1] + 12), MENU_ON, 4) >= 20)
        w.click(*at)

    def open_right_menu(self):
        w = self.window
        w.move(*ANYWHERE)
        run("xdotool", "click", "3")
        poll("a right click opens the menu of the demo (six entries)",
             lambda s: count(w, s, (216, 156, 424, 324), MENU_OFF, 6) >= 200)


def start(program, game, root):
    env = private_env(root, SDL_AUDIODRIVER="dummy")
    process = start_program(program, game, env, os.path.join(root, "program.log"), "a")
    window = open_window(DEMO_CAPTION, "the demo's window is 640 wide with its menu strip", search_timeout=30,
                         timeout=10)
    run("xdotool", "windowfocus", "--sync", window.wid)
    return process, window


def quit_by_menu(window, process):
    rows = window.strip_height // ROW
    shot = poll("the menu strip is drawn", lambda s: near(window.pixel(s, W - 4, -rows * ROW + 3), (0xF0,) * 3))
    bar = Bar(window, find_entries(window, shot, rows))
    # Without mode_ext the bar has no オートモード; 終了 is the last entry.
    check(len(bar.entries) == len(ENTRIES) - 1, f"the menu bar shows {len(ENTRIES) - 1} entries")
    window.click(*bar.entry_center(len(bar.entries) - 1))
    poll("終了 asks for confirmation", lambda s: box_on_screen(window, s) is not None)
    window.key("Return")
    expect_end(process)


def the_saved_page(window, shot):
    """Rows 0..2 of the page saved on (the cursor waits on row 3)."""
    return region(window, shot, (TEXT_LEFT, TEXT_TOP, TEXT_LEFT + CELLS * PITCH_X, TEXT_TOP + 3 * PITCH_Y))


def same_page(window, shot, page):
    """The page exactly as it was, pixel for pixel."""
    return the_saved_page(window, shot) == page


def first_run(program, game, root):
    process, window = start(program, game, root)
    p = Player(window)
    try:
        # The title: the second caption goes straight to the branching scene.
        # The film that follows lasts 3 s, so the first screenshot after the
        # click looks for it at once; a slow screenshot could miss it otherwise.
        p.choose_caption("the title", 2, wait_until_gone=False)

        # The film covers the window: its sky across the top rows.
        poll("a frame of the film shows", lambda s: all(near(window.pixel(s, x, 8), FILM_SKY, 6)
                                                        for x in (8, 200, 420, 630)), timeout=15)
        p.click_through("the first line after the film")

        # The name: typed into the input dialog at the window's top-left corner.
        def dialog_open(s):
            return near(window.pixel(s, *TITLE), TITLE_BAR, 12) and \
                near(window.pixel(s, FIELD_LEFT + 100, FIELD_TOP + 12), WHITE, 8)

        poll("inputstr asks for the name", dialog_open, timeout=15)
        run("xdotool", "type", "--delay", "60", "ほし")
        poll("the name shows in the edit line", lambda s: field_ink(window, s) > 40)
        window.key("Return")
        poll("Enter closes the dialog", lambda s: not dialog_open(s))

        # "ようこそ、ほしさん。" on row 2: ten cells, the name in cells 5 and 6.
        shot = poll("the greeting waits for a click", lambda s: cursor_shown(window, s), timeout=15)
        top = TEXT_TOP + 2 * PITCH_Y
        ink = [count(window, shot, (TEXT_LEFT + c * PITCH_X, top, TEXT_LEFT + (c + 1) * PITCH_X, top + PITCH_Y),
                     WHITE, 8) for c in range(CELLS)]
        check(all(ink[c] > 0 for c in range(9)) and not any(ink[11:]),
              f"the greeting is ten cells long with the two-character name (ink by cell: {ink})")
        p.click_through("the greeting")

        # The selection: 森の小道へ on row 3.
        p.choose_caption("two ways", 3)
        p.click_through("the walk in the woods")

        # Picture buttons: the door under the pointer is drawn from the lit picture.
        def door_at(s, i):
            return window.pixel(s, DOORS_X[i] + 30, 170)

        poll("three unlit doors show", lambda s: all(near(door_at(s, i), DOOR_UNLIT, 4) for i in range(3)),
             timeout=15)
        window.move(DOORS_X[1] + 30, 170)
        poll("the door under the pointer lights up",
             lambda s: near(door_at(s, 1), DOOR_LIT, 4) and near(door_at(s, 0), DOOR_UNLIT, 4))
        window.click(DOORS_X[1] + 30, 170)
        poll("the doors go after the click", lambda s: not near(door_at(s, 1), DOOR_LIT, 40)
             and not near(door_at(s, 1), DOOR_UNLIT, 40))
        p.click_through("behind the star door")

        # Text links on row 2: 東の湖へ (cells 0..3) and 西の塔へ (cells 6..9).
        link2 = (TEXT_LEFT + 6 * PITCH_X, TEXT_LEFT + 10 * PITCH_X)
        underline = TEXT_TOP + 2 * PITCH_Y + PITCH_Y - 2
        poll("the links show in the link colour", lambda s: count(window, s, row_strip(2), LINK, 8) >= 40,
             timeout=15)
        window.move((link2[0] + link2[1]) // 2, TEXT_TOP + 2 * PITCH_Y + 12)
        poll("the link under the pointer is underlined",
             lambda s: count(window, s, (link2[0], underline, link2[1] - 1, underline + 1), LINK, 8) >= link2[1]
             - link2[0] - 4 and count(window, s, (TEXT_LEFT, underline, TEXT_LEFT + 4 * PITCH_X, underline + 1),
                                       LINK, 8) == 0)
        window.click((link2[0] + link2[1]) // 2, TEXT_TOP + 2 * PITCH_Y + 12)
        p.click_through("the tower")

        # The page to save on.
        before = poll("the page to save on waits", lambda s: cursor_shown(window, s), timeout=15)
        saved_page = the_saved_page(window, before)

        # The right-click menu, then the text history: the last page read in
        # the lookback colour; Up turns to the page before it; a right click
        # brings back the page as it was.
        p.open_right_menu()
        p.centred_choice("文章の履歴", RMENU_HISTORY)
        shot = poll("the text history shows the last page read",
                    lambda s: count(window, s, WINDOW_BOX, LOOKBACK, 8, 2) >= 20, timeout=10)
        last_page = region(window, shot, WINDOW_BOX)
        window.key("Up")
        poll("Up turns to the page before", lambda s: count(window, s, WINDOW_BOX, LOOKBACK, 8, 2) >= 20
             and region(window, s, WINDOW_BOX) != last_page)
        run("xdotool", "click", "3")
        poll("a right click leaves the history with the page as it was",
             lambda s: count(window, s, WINDOW_BOX, LOOKBACK, 8, 2) == 0 and same_page(window, s, saved_page))

        # Save into slot 3.
        p.open_right_menu()
        p.centred_choice("セーブ", RMENU_SAVE)
        poll("the save menu lists nine empty slots",
             lambda s: count(window, s, (100, 156, 540, 156 + 9 * 28), MENU_DISABLED, 6, 2) >= 200)
        p.centred_choice("しおり３", SLOT_3)
        poll("the save is asked for", lambda s: count(window, s, (40, 212, 600, 240), WHITE, 8, 2) >= 30
             and count(window, s, (200, 268, 460, 296), MENU_OFF, 6) >= 20)
        p.centred_choice("はい", YES)
        poll("after the save the page is back as it was", lambda s: same_page(window, s, saved_page))
        check(os.path.exists(os.path.join(game, "save3.dat")), "save3.dat is written")

        quit_by_menu(window, process)
    finally:
        stop(process)
    return saved_page


def second_run(program, game, root, saved_page):
    process, window = start(program, game, root)
    p = Player(window)
    try:
        # セーブした続きから: the load menu offers slot 3 only.
        p.choose_caption("the title", 3)
        poll("the load menu shows slot 3 taken and the others empty",
             lambda s: count(window, s, (100, SLOT_3[1] - 14, 540, SLOT_3[1] + 14), MENU_OFF, 6) >= 30
             and count(window, s, (100, 156, 540, 184), MENU_OFF, 6) == 0
             and count(window, s, (100, 156, 540, 184), MENU_DISABLED, 6) >= 30, timeout=10)
        p.centred_choice("しおり３", SLOT_3)
        poll("the load is asked for", lambda s: count(window, s, (200, 268, 460, 296), MENU_OFF, 6) >= 20)
        p.centred_choice("はい", YES)
        poll("the loaded game shows the page saved on",
             lambda s: cursor_shown(window, s) and same_page(window, s, saved_page), timeout=15)

        # On to the end: past the page, 先へ進む, the last page.
        p.click_through("the page saved on")
        p.choose_caption("load or go on", 2)
        p.click_through("the last page")
        expect_end(process, "the demo reaches its end with status 0")
    finally:
        stop(process)


def tour(program, root):
    game = os.path.join(root, "game")
    shutil.copytree(DEMO, game)
    saved_page = first_run(program, game, root)
    second_run(program, game, root, saved_page)
    # The music, the wind, the click voice, the MP3 and the film's sound
    # played on SDL's dummy device without a complaint.
    output = open(os.path.join(root, "program.log"), errors="replace").read()
    check("error" not in output.lower() and "エラー" not in output,
          f"the program reports no error (its output: {output!r})")


if __name__ == "__main__":
    sys.exit(main(__doc__, tour, timeout=170, prefix="qr-e2e-tour-"))
