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
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_menu_e2e import (H, SKIP, TOOLS, TITLE_BAR, W, WHITE, Failure, Window, check, dark, near,  # noqa: E402
                             poll, run)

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
wait 500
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
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=runtime)
    env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
    log = open(os.path.join(game, "program.log"), "w")
    process = subprocess.Popen([program, game], stdout=log, stderr=subprocess.STDOUT, env=env)
    try:
        wid = run("xdotool", "search", "--sync", "--onlyvisible", "--name", CAPTION, timeout=20).split()[0]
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
        status = process.wait(timeout=10)
        check(status == 0, f"the program ends with status 0 (status {status})")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        log.close()
        shutil.rmtree(runtime, ignore_errors=True)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    program = os.path.abspath(sys.argv[1])
    if os.environ.get("QR_E2E_ON_XVFB") != "1":
        missing = [tool for tool in TOOLS if shutil.which(tool) is None]
        if missing:
            print("SKIP: the window test needs " + ", ".join(missing) +
                  " (Debian packages xvfb, xauth, xdotool, imagemagick)")
            return 1 if os.environ.get("CI") else SKIP
        env = dict(os.environ, QR_E2E_ON_XVFB="1")
        return subprocess.call(["xvfb-run", "-a", "-s", "-screen 0 1024x768x24", sys.executable,
                                os.path.abspath(__file__), program], env=env, timeout=110)
    game = tempfile.mkdtemp(prefix="qr-e2e-input-")
    started = time.time()
    try:
        test(program, game)
    except (Failure, subprocess.SubprocessError) as problem:
        print("FAILED:", problem, flush=True)
        log = os.path.join(game, "program.log")
        if os.path.exists(log):
            print("program output:\n" + open(log, errors="replace").read())
        return 1
    finally:
        print(f"({time.time() - started:.1f} s)")
        shutil.rmtree(game, ignore_errors=True)
    print("PASSED")
    return 0


if __name__ == "__main__":
    sys.exit(main())
