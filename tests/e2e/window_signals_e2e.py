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
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
SCRIPT = "*define\ngame\n*start\n*idle\nwait 1000\ngoto *idle\n"


def private_env(root, **extra):
    env = dict(os.environ, **extra)
    for name in ("XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "TMPDIR"):
        env[name] = tempfile.mkdtemp(dir=root)
        os.chmod(env[name], 0o700)
    # In a sanitizer build, X and SDL's D-Bus keep memory to the end of the
    # process; the leak report would only speak of them and change the status.
    env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
    return env


def check(condition, what):
    if not condition:
        raise AssertionError(what)
    print("ok:", what, flush=True)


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
        raise AssertionError(f"{signal.Signals(signo).name}: the program did not end")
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


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    program = os.path.abspath(sys.argv[1])
    if os.environ.get("QR_E2E_ON_XVFB") != "1":
        if shutil.which("xvfb-run") is None or shutil.which("xauth") is None:
            print("SKIP: this test needs xvfb-run and xauth (Debian packages xvfb, xauth)")
            return 1 if os.environ.get("CI") else SKIP
        env = dict(os.environ, QR_E2E_ON_XVFB="1")
        return subprocess.call(["xvfb-run", "-a", "-s", "-screen 0 1024x768x24", sys.executable,
                                os.path.abspath(__file__), program], env=env, timeout=170)
    root = tempfile.mkdtemp(prefix="qr-signals-")
    try:
        ends_on(program, root, signal.SIGTERM)
        ends_on(program, root, signal.SIGINT)
        # A script error's message box waits for the player; the signal still ends it.
        ends_on(program, root, signal.SIGTERM, "*define\ngame\n*start\nnosuchcommand\n",
                " with a message box open")
        refuses_without_display(program, root)
    except (AssertionError, subprocess.SubprocessError) as problem:
        print("FAILED:", problem, flush=True)
        return 1
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("PASSED")
    return 0


if __name__ == "__main__":
    sys.exit(main())
