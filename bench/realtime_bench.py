#!/usr/bin/env python3
"""The real program in real time, as a player feels it.

Runs the windowed program (an X display is needed: tools/realtime-bench.sh
starts one with xvfb-run) on small games made here, and reports:
  - characters typed per second against the script's speed (20 ms, 0 ms);
  - CPU used at a click wait with nothing moving and with three animated
    sprites (percent of one core, from /proc over a measuring window);
  - presents per second and the shortest gap between two presents,
    against the display's refresh;
  - time from start to the first picture.
The program writes its own counters at exit to the file QR_STATS_FILE names.
"""
import os
import signal
import struct
import subprocess
import sys
import tempfile
import time

MEASURE_SECONDS = float(os.environ.get("QR_MEASURE_SECONDS", "10"))


def bmp(path, width, height, pixel):
    """A 24-bit BMP; pixel(x, y) gives (r, g, b), y counted from the top."""
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        rows.append(bytes(row))
    data = b"".join(rows)
    header = b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def make_game(folder, body):
    os.makedirs(folder, exist_ok=True)
    # A one-cell click cursor, so that a click wait itself moves nothing.
    bmp(os.path.join(folder, "still.bmp"), 16, 16, lambda x, y: (255, 255, 255))
    # A four-cell sprite: cells of 32x32 side by side, each a different colour.
    colours = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)]
    bmp(os.path.join(folder, "star.bmp"), 128, 32, lambda x, y: colours[x // 32])
    script = "*define\ngame\n*start\nsetcursor 0,\"still.bmp\",0,0\nsetcursor 1,\"still.bmp\",0,0\n" + body
    with open(os.path.join(folder, "0.txt"), "wb") as f:
        f.write(script.encode("cp932"))


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def run(program, folder, settle, measure):
    """Runs the game; after `settle` seconds measures CPU for `measure`
    seconds; ends it with SIGTERM. Gives (cpu percent, stats)."""
    env = dict(os.environ)
    private = tempfile.mkdtemp(prefix="qr-rt-")
    for name in ("XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "TMPDIR"):
        env[name] = tempfile.mkdtemp(dir=private)
    os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
    stats_path = os.path.join(private, "stats.txt")
    env["QR_STATS_FILE"] = stats_path
    proc = subprocess.Popen([program, folder], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    time.sleep(settle)
    percent = None
    if measure > 0:
        before, t0 = cpu_seconds(proc.pid), time.monotonic()
        time.sleep(measure)
        percent = 100.0 * (cpu_seconds(proc.pid) - before) / (time.monotonic() - t0)
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        raise SystemExit("the program did not end within 5 s of SIGTERM")
    stats = {}
    with open(stats_path) as f:
        for line in f:
            key, *values = line.split()
            stats[key] = [int(v) for v in values]
    return percent, stats


KANA = "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをんアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン"


def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/quillrune")
    work = tempfile.mkdtemp(prefix="qr-rt-games-")
    results = []

    for speed, count in ((20, 92), (0, 92)):
        folder = os.path.join(work, f"typing{speed}")
        make_game(folder, f"!s{speed}{KANA[:count]}\\\n")
        _, stats = run(program, folder, settle=2 + count * speed / 1000, measure=0)
        typing_ms = stats["waits_ms"][0] - stats["first_text_line_ms"][0]
        if speed:
            per_second = count * 1000.0 / max(typing_ms, 1)
            target = 1000.0 / speed
            results.append((f"typing at {speed} ms", f"{per_second:.1f} characters/s ({count} in {typing_ms} ms)",
                            f"{target:.0f} ± 5%", abs(per_second - target) <= 0.05 * target))
        else:
            frame = stats["refresh_ms"][0]
            results.append(("typing at 0 ms", f"{count} characters in {typing_ms} ms", f"within one frame ({frame} ms)",
                            typing_ms <= frame))

    folder = os.path.join(work, "idle")
    make_game(folder, "click\nend\n")
    cpu, stats = run(program, folder, settle=2, measure=MEASURE_SECONDS)
    results.append(("CPU at a click wait, nothing moving", f"{cpu:.2f}% of a core", "< 1%", cpu < 1))
    results.append(("time to first picture", f"{stats['first_picture_ms'][0]} ms", "—", True))

    folder = os.path.join(work, "sprites")
    make_game(folder, "lsp 1,\":l/4,150,0;star.bmp\",40,40\nlsp 2,\":l/4,120,0;star.bmp\",200,60\n"
                      "lsp 3,\":l/4,200,2;star.bmp\",400,80\nprint 1\nclick\nend\n")
    cpu, stats = run(program, folder, settle=2, measure=MEASURE_SECONDS)
    results.append(("CPU at a click wait, three animated sprites", f"{cpu:.2f}% of a core", "< 5%", cpu < 5))
    rate = stats["presents"][0] * 1000.0 / max(stats["run_ms"][0], 1)
    refresh = stats["refresh_ms"][0]
    gap = stats["shortest_gap_ms"][0]
    results.append(("presents per second (animated sprites)", f"{rate:.1f}/s, shortest gap {gap} ms",
                    f"gap ≥ {refresh} ms (one refresh)", gap >= refresh))

    width = max(len(r[0]) for r in results)
    for name, value, target, ok in results:
        print(f"{name:<{width}}  {value:<42} target {target:<24} {'ok' if ok else 'MISSED'}")
    return 0 if all(r[3] for r in results) else 1


if __name__ == "__main__":
    sys.exit(main())
