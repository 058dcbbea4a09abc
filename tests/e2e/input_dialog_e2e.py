#!/usr/bin/env python3
"""The input dialogs in the real program's window: inputstr shows its
dialog at the window's top-left corner, takes typed text (xdotool type) and
Enter; inputnum refuses a bad number with its message box and takes the
next answer. The answers come back through the window's title.

    input_dialog_e2e.py PATH/TO/quillrune

Runs itself under xvfb-run; exits 77 (skipped) when the X tools are missing,
or fails when the CI environment variable is set.
"""
import os
import shutil
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_harness import H, W, Window, check, dark, engine_env, find_window, main, near, poll, run  # noqa: E402
from window_harness import expect_end, start_program, stop  # noqa: E402
from window_menu_e2e import TITLE_BAR, WHITE  # noqa: E402

CAPTION = "Quillrune input test"
SCRIPT = f"""*define
caption "{CAPTION}"
game
*start
bg white,1
inputstr $1,"名前を入力してください",16,0
caption $1
inputnum %2,"数を入力してください"
if %2 == 42 caption "forty-two"
click
end
"""
# Where the dialog's parts lie in the client area (the dialog stands at its
# top-left corner): the title bar, and the edit line's inside.
TITLE = (100, 10)
FIELD_LEFT, FIELD_TOP, FIELD_WIDTH, FIELD_HEIGHT = 12, 60, 228, 24


def field_ink(window, shot):
    return sum(dark(window.pixel(shot, x, y))
               for x in range(FIELD_LEFT + 2, FIELD_LEFT + 60) for y in range(FIELD_TOP + 4, FIELD_TOP + 20))


def message_box_shown(window, shot):
    """A message box's title bar down the middle, below the dialog."""
    return any(near(window.pixel(shot, W // 2, y), TITLE_BAR, 12) for y in range(120, H))


def window_name(wid):
    return run("xdotool", "getwindowname", wid).strip()


def test(program, game):
    with open(os.path.join(game, "0.txt"), "wb") as f:
        f.write(SCRIPT.encode("cp932"))
    runtime = tempfile.mkdtemp(prefix="qr-e2e-run-")
    process = start_program(program, game, engine_env(runtime, runtime), os.path.join(game, "program.log"))
    try:
        wid = find_window(CAPTION)
        window = Window(wid)
        run("xdotool", "windowfocus", "--sync", wid)

        def dialog_open(shot):
            window.refresh()
            return near(window.pixel(shot, *TITLE), TITLE_BAR, 12) and \
                near(window.pixel(shot, FIELD_LEFT + FIELD_WIDTH - 4, FIELD_TOP + 12), WHITE, 8)

        poll("inputstr shows its dialog at the window's top-left corner", dialog_open, timeout=10)
        run("xdotool", "type", "--delay", "40", "Quill")
        poll("the typed text shows in the edit line", lambda s: field_ink(window, s) > 40)
        window.key("Return")
        deadline = time.time() + 6
        while window_name(wid) != "Quill" and time.time() < deadline:
            time.sleep(0.1)
        check(window_name(wid) == "Quill", "Enter stores the answer (the title is now the answer)")

        poll("inputnum shows its dialog", dialog_open)
        run("xdotool", "type", "--delay", "40", "4x")
        window.key("Return")
        poll("a number with a letter is refused with a message box", lambda s: message_box_shown(window, s))
        window.key("Return")
        poll("the box closes and the dialog comes back", lambda s: not message_box_shown(window, s) and dialog_open(s))
        run("xdotool", "type", "--delay", "40", "42")  # replaces the refused answer
        window.key("Return")
        deadline = time.time() + 6
        while window_name(wid) != "forty-two" and time.time() < deadline:
            time.sleep(0.1)
        check(window_name(wid) == "forty-two", "the number 42 is stored")
        window.key("Return")  # the script waits for a click, so the title stays until it is read
        expect_end(process, timeout=10)
    finally:
        stop(process)
        shutil.rmtree(runtime, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(__doc__, test, timeout=110, prefix="qr-e2e-input-"))
