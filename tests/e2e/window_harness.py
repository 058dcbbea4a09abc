"""What every window test shares: the start under xvfb-run (or the skip
when the X tools are missing), the program started with folders of its own
and its window found, screenshots (ImageMagick's import) read pixel by
pixel, input sent with xdotool, and the report of a test's checks.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
TOOLS = ["xvfb-run", "xauth", "xdotool", "import"]
PACKAGES = {"xvfb-run": "xvfb", "xauth": "xauth", "xdotool": "xdotool", "import": "imagemagick"}
W, H = 640, 480             # the client area
ROW = 20                    # height of a bar row and of a pop-up item


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)
    print("ok:", what, flush=True)


def run(*args, timeout=10):
    return subprocess.run(args, capture_output=True, text=True, timeout=timeout, check=True).stdout


# --- starting the program ---------------------------------------------------

def engine_env(runtime, config, tmp=None, **extra):
    """The environment of one start of the program: its runtime and
    configuration folders (and temporary folder, when given)."""
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=config, **extra)
    if tmp is not None:
        env["TMPDIR"] = tmp
    # In a sanitizer build, X and SDL (and its D-Bus) keep memory to the end
    # of the process; the leak report would only speak of them.
    env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
    return env


def private_env(root, **extra):
    """An environment whose runtime, configuration and temporary folders are
    new folders of their own under root."""
    folders = []
    for _ in range(3):
        folders.append(tempfile.mkdtemp(dir=root))
        os.chmod(folders[-1], 0o700)
    return engine_env(*folders, **extra)


def start_program(program, game, env, log_path, mode="w"):
    """The program started on the game folder, its output going to log_path."""
    with open(log_path, mode) as log:
        return subprocess.Popen([program, game], stdout=log, stderr=subprocess.STDOUT, env=env)


def expect_end(process, what="the program ends with status 0", timeout=15):
    """Waits for the program to end by itself, with status 0."""
    status = process.wait(timeout=timeout)
    check(status == 0, f"{what} (status {status})")


def stop(process):
    """Ends the program if it still runs (a test that failed leaves it so)."""
    if process.poll() is None:
        process.kill()
        process.wait()


def find_window(caption, timeout=20):
    """The id of the visible window with this title, once it shows."""
    return run("xdotool", "search", "--sync", "--onlyvisible", "--name", caption, timeout=timeout).split()[0]


# --- the screen -------------------------------------------------------------

class Shot:
    def __init__(self):
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], capture_output=True, timeout=10,
                              check=True).stdout
        fields, at = [], 0
        while len(fields) < 4:  # P6, width, height, maxval; '#' lines are comments
            while data[at:at + 1].isspace():
                at += 1
            if data[at:at + 1] == b"#":
                at = data.index(b"\n", at)
                continue
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        self.width, self.height = int(fields[1]), int(fields[2])
        if int(fields[3]) != 255:
            raise Failure("the screenshot is not 8 bits a sample")
        self.pixels = data[at + 1:]

    def at(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            return None
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])


def near(color, wanted, slack=24):
    return color is not None and all(abs(a - b) <= slack for a, b in zip(color, wanted))


def dark(color):
    return color is not None and max(color) < 0x90


def poll(what, condition, timeout=6.0):
    """Takes screenshots until condition(shot) holds; gives what the
    condition gave, or the screenshot when that was True."""
    deadline = time.time() + timeout
    while True:
        shot = Shot()
        result = condition(shot)
        if result:
            print("ok:", what, flush=True)
            return shot if result is True else result
        if time.time() > deadline:
            shot_path = os.path.join(os.environ.get("QR_E2E_SHOTS", tempfile.gettempdir()), "e2e-failure.png")
            subprocess.run(["import", "-window", "root", shot_path], timeout=10)
            raise Failure(f"{what} (screen kept in {shot_path})")
        time.sleep(0.1)


# --- the window -------------------------------------------------------------

class Window:
    def __init__(self, wid):
        self.wid = wid
        self.full_screen = False
        self.refresh()

    def refresh(self):
        values = dict(line.split("=", 1) for line in run("xdotool", "getwindowgeometry", "--shell",
                                                              self.wid).split())
        self.x, self.y = int(values["X"]), int(values["Y"])
        self.width, self.height = int(values["WIDTH"]), int(values["HEIGHT"])

    @property
    def strip_height(self):
        return self.height - H

    @property
    def scale(self):
        return self.width / W if self.full_screen else 1.0

    def screen(self, cx, cy):
        """Screen position of a client position (the menu strip lies above the
        client area in window mode, over it in full screen)."""
        top = 0 if self.full_screen else self.strip_height
        return (self.x + round(cx * self.scale), self.y + round((cy + top) * self.scale))

    def move(self, cx, cy):
        sx, sy = self.screen(cx, cy)
        run("xdotool", "mousemove", str(sx), str(sy))
        time.sleep(0.05)

    def click(self, cx, cy):
        self.move(cx, cy)
        run("xdotool", "click", "1")
        time.sleep(0.05)

    def key(self, name):
        run("xdotool", "key", name)
        time.sleep(0.05)

    def pixel(self, shot, cx, cy):
        return shot.at(*self.screen(cx, cy))


def open_window(caption, what, search_timeout=20, timeout=6.0):
    """The program's window once it shows with this title and is laid out:
    W wide, with a menu strip of one or two whole rows above the client area."""
    window = Window(find_window(caption, search_timeout))

    def laid_out(_):
        window.refresh()
        return window.width == W and window.strip_height in (ROW, 2 * ROW)

    poll(what, laid_out, timeout=timeout)
    return window


# --- the test's run -----------------------------------------------------------

def main(doc, test, timeout, prefix, log="program.log", tools=TOOLS, screen="1024x768x24"):
    """A window test's whole run: the usage, the start again under xvfb-run
    (or the skip: status 77, or a failure when the CI variable is set, when
    a tool is missing), then test(program, scratch) in a new scratch folder
    that is removed afterwards. A Failure or a failed tool fails the test,
    with the program's output (the file `log` in the scratch folder)."""
    if len(sys.argv) != 2:
        print(doc, file=sys.stderr)
        return 2
    program = os.path.abspath(sys.argv[1])
    if os.environ.get("QR_E2E_ON_XVFB") != "1":
        missing = [tool for tool in tools if shutil.which(tool) is None]
        if missing:
            print("SKIP: the window test needs " + ", ".join(missing) +
                  " (Debian packages " + ", ".join(PACKAGES[tool] for tool in tools) + ")")
            return 1 if os.environ.get("CI") else SKIP
        env = dict(os.environ, QR_E2E_ON_XVFB="1")
        return subprocess.call(["xvfb-run", "-a", "-s", f"-screen 0 {screen}", sys.executable,
                                os.path.abspath(sys.modules["__main__"].__file__), program], env=env, timeout=timeout)
    scratch = tempfile.mkdtemp(prefix=prefix)
    started = time.time()
    try:
        test(program, scratch)
    except (Failure, subprocess.SubprocessError) as problem:
        print("FAILED:", problem, flush=True)
        log_path = os.path.join(scratch, log)
        if os.path.exists(log_path):
            print("program output:\n" + open(log_path, errors="replace").read())
        return 1
    finally:
        print(f"({time.time() - started:.1f} s)")
        shutil.rmtree(scratch, ignore_errors=True)
    print("PASSED")
    return 0
