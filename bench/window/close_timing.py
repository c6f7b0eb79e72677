#!/usr/bin/env python3
"""Times how long the real program takes to end after its window is closed during a scan.

For each moment it starts the program (a fresh data folder each time) in an X11 window,
chooses "All file types", adds FOLDER through the folder picker, presses Scan, and MS
milliseconds later closes the window the way a window manager's close button does
(WM_DELETE_WINDOW, close_window.py). It prints one line per moment: how far the scan had
come (the last progress the log shows), whether its sets were found, and exit_ms, the time
from the close to the end of the process. A moment "done" closes the window once the list
is shown. Runs its own Xvfb when DISPLAY is not set. Drives the window by the positions of
its controls in the default layout (the window fills the screen).

usage: close_timing.py [--program PATH] [--shots DIR] [--perf PREFIX] [--limit S] FOLDER MOMENT...
  PATH defaults to build/src/App/velmora; MOMENT is milliseconds after Scan, "walkedMS" for
  MS milliseconds after progress reached 100 (the list being made), "sortMS" for MS
  milliseconds after a Sort chosen on the filled list, or "done".
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))


def xdotool(*args, check=True):
    out = subprocess.run(["xdotool", *args], capture_output=True, text=True)
    if check and out.returncode != 0:
        raise RuntimeError(f"xdotool {' '.join(args)}: {out.stderr.strip()}")
    return out.stdout.strip()


def wait_for(what, test, limit):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        got = test()
        if got:
            return got
        time.sleep(0.02)
    raise RuntimeError(f"timed out waiting for {what}")


def log_text(data):
    try:
        with open(os.path.join(data, "JQLog.txt"), encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def window_of(pid, name):
    ids = xdotool("search", "--pid", str(pid), "--name", name, check=False).split()
    return ids[0] if ids else None


def click(window, x, y):
    xdotool("mousemove", "--window", window, str(x), str(y), "click", "1")


def one(program, folder, moment, shots, limit, perf=None):
    data = tempfile.mkdtemp(prefix="velmora-close-")
    with open(os.path.join(data, "LocalSettings.ini"), "w") as f:
        # The main page at once: no what's-new page, no promotion, no guide.
        f.write("[General]\nLastSeenVersion=1.0.0.0\nLaunchCount=1\nIsGuideShown=true\n")
    env = dict(os.environ, VELMORA_DATA_DIR=data, QT_QPA_PLATFORM="xcb")
    proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for("the main page", lambda: "Image scan option selected" in log_text(data), 60)
        window = wait_for("the window", lambda: window_of(proc.pid, "^Velmora$"), 30)
        geometry = xdotool("getwindowgeometry", "--shell", window)
        width = int(re.search(r"WIDTH=(\d+)", geometry).group(1))
        height = int(re.search(r"HEIGHT=(\d+)", geometry).group(1))
        time.sleep(0.3)
        click(window, 66, 277)  # "All file types" in the navigation pane
        wait_for("the kind", lambda: "All types scan option selected" in log_text(data), 20)
        time.sleep(0.3)
        click(window, 320, 35)  # Add folder
        wait_for("the folder picker", lambda: window_of(proc.pid, "^Choose a folder"), 20)
        time.sleep(0.3)
        xdotool("type", "--delay", "5", folder)
        time.sleep(0.3)
        xdotool("key", "Escape")  # the path completer's list, not the dialog
        time.sleep(0.2)
        xdotool("key", "Return")
        wait_for("the folder", lambda: "Added folder:" in log_text(data), 20)
        time.sleep(0.5)
        click(window, width - 52, height - 29)  # Scan
        pressed = time.monotonic()
        if moment == "done":
            wait_for("the list", lambda: "Duplicates size:" in log_text(data), limit)
            time.sleep(0.5)
        elif moment.startswith("sort"):
            # MS after Sort (name, Z to A) was chosen on the filled list: while it is re-sorted.
            wait_for("the list", lambda: "Duplicates size:" in log_text(data), limit)
            time.sleep(1.0)
            click(window, 793, 35)  # Sort
            time.sleep(0.7)
            click(window, 850, 124)  # "Name, Z to A"
            wait_for("the sort", lambda: "Sort filter used" in log_text(data), 30)
            time.sleep(int(moment[len("sort"):] or 0) / 1000.0)
        elif moment.startswith("walked"):
            # MS after the walk reached 100 %: while the list is read back, grouped and filled.
            wait_for("the end of the walk", lambda: "Progress: 100" in log_text(data), limit)
            time.sleep(int(moment[len("walked"):] or 0) / 1000.0)
        else:
            time.sleep(max(0.0, pressed + int(moment) / 1000.0 - time.monotonic()))
        recorder = None
        if perf:
            # Profiles the way from the close to the exit (started a little before the close).
            recorder = subprocess.Popen(["perf", "record", "-q", "-g", "-F", "2000", "-p", str(proc.pid), "-o",
                                         f"{perf}-{moment}.data"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.3)
        at = (time.monotonic() - pressed) * 1000
        if shots:
            subprocess.run(["import", "-window", "root", os.path.join(shots, f"close-{moment}.png")], check=False)
        text = log_text(data)
        progress = re.findall(r"Progress: (\S+)", text)
        found = re.search(r"Found (\d+) duplicate sets", text)
        closed = time.monotonic()
        if proc.poll() is not None:
            print(f"moment={moment} at_ms={at:.0f} the program had ended before the close (code {proc.returncode}); "
                  f"its log ends:\n{text[-2000:]}", flush=True)
            return
        subprocess.run([sys.executable, os.path.join(here, "close_window.py"), window], check=True)
        try:
            code = proc.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            code = "killed"
        exit_ms = (time.monotonic() - closed) * 1000
        if recorder:
            recorder.wait()
        print(f"moment={moment} at_ms={at:.0f} progress={progress[-1] if progress else 0} "
              f"sets={found.group(1) if found else '-'} exit_ms={exit_ms:.0f} code={code}", flush=True)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(data, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--program", default=os.path.join(here, "..", "..", "build", "src", "App", "velmora"))
    ap.add_argument("--shots", help="a folder for a screenshot at each close")
    ap.add_argument("--perf", help="record a profile of each close into PERF-MOMENT.data")
    ap.add_argument("--limit", type=float, default=300, help="seconds to wait for a scan or an exit")
    ap.add_argument("folder")
    ap.add_argument("moments", nargs="+")
    args = ap.parse_args()
    folder = os.path.abspath(args.folder)
    if not os.path.isdir(folder):
        ap.error(f"not a folder: {folder}")
    for m in args.moments:
        timed_after = next((p for p in ("walked", "sort") if m.startswith(p)), None)
        if m != "done" and not m.isdigit() and not (timed_after and m[len(timed_after):].isdigit()):
            ap.error(f"a moment is milliseconds, walkedMS, sortMS or done: {m}")
    xvfb = None
    if not os.environ.get("DISPLAY"):
        display = f":{150 + os.getpid() % 100}"
        xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x800x24"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.environ["DISPLAY"] = display
        time.sleep(1)
    try:
        for m in args.moments:
            one(os.path.abspath(args.program), folder, m, args.shots, args.limit, args.perf)
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()


if __name__ == "__main__":
    main()
