#!/usr/bin/env python3
"""The real program ends cleanly when asked: SIGTERM and SIGINT end it with
status 0 within a second, its settings file ("envdata") written, its
private temporary folder removed; without a display it refuses to start,
says why on standard error and writes nothing into the game folder.

    window_signals_e2e.py PATH/TO/quillrune

Runs itself under xvfb-run; exits 77 (skipped) when xvfb-run is missing,
or fails when the CI environment variable is set.
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_harness import Failure, check, main, private_env  # noqa: E402

SCRIPT = "*define\ngame\n*start\n*idle\nwait 1000\ngoto *idle\n"


def ends_on(program, root, signo, script=SCRIPT, what=""):
    game = tempfile.mkdtemp(dir=root)
    with open(os.path.join(game, "0.txt"), "w") as f:
        f.write(script)
    env = private_env(root)
    proc = subprocess.Popen([program, game], env=env, stderr=subprocess.PIPE)
    # Started once its private temporary folder exists; then let it reach its wait.
    deadline = time.monotonic() + 20
    while not os.listdir(env["TMPDIR"]) and time.monotonic() < deadline:
        time.sleep(0.05)
    time.sleep(1.0)
    check(proc.poll() is None, f"the program runs ({signal.Signals(signo).name})")
    sent = time.monotonic()
    proc.send_signal(signo)
    try:
        status = proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        raise Failure(f"{signal.Signals(signo).name}: the program did not end")
    took = time.monotonic() - sent
    name = signal.Signals(signo).name + what
    check(status == 0, f"{name}: exit status 0 (got {status})")
    check(took < 1.0, f"{name}: ended within a second ({took:.2f} s)")
    check(os.path.exists(os.path.join(game, "envdata")), f"{name}: envdata written")
    check(not os.listdir(env["TMPDIR"]), f"{name}: no private temporary folder left")


def refuses_without_display(program, root):
    game = tempfile.mkdtemp(dir=root)
    with open(os.path.join(game, "0.txt"), "w") as f:
        f.write(SCRIPT)
    env = private_env(root)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    result = subprocess.run([program, game], env=env, capture_output=True, text=True, timeout=20)
    check(result.returncode != 0, f"no display: non-zero exit status (got {result.returncode})")
    check("no display" in result.stderr, "no display: says so on standard error")
    check(os.listdir(game) == ["0.txt"], "no display: nothing written into the game folder")


def test(program, root):
    ends_on(program, root, signal.SIGTERM)
    ends_on(program, root, signal.SIGINT)
    # A script error's message box waits for the player; the signal still ends it.
    ends_on(program, root, signal.SIGTERM, "*define\ngame\n*start\nnosuchcommand\n", " with a message box open")
    refuses_without_display(program, root)


if __name__ == "__main__":
    sys.exit(main(__doc__, test, timeout=170, prefix="qr-signals-", tools=["xvfb-run", "xauth"]))
