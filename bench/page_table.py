#!/usr/bin/env python3
"""The scan page's whole road (Scan -> filled list -> Sort -> menu) for each criterion and tree,
in a real X11 window, as one table:

    bench/page_table.py [--bench PATH] [--before PATH] [--criteria C,...] [--display N]
                        [--offscreen] [--runs N] [--limit S] [--worst] TREE...

Each run is `velmora-bench page-scan --sort ByName TREE` with a fresh data folder whose
settings row was first set to the criterion (by a scan of a two-file folder, which every
velmora-bench can do, older ones included). The fixed base is the same road on a folder of
one pair that is a set by every criterion; "B/file" is (peak - base) / files in the tree. With
--before, an older velmora-bench (or its build folder) runs in turn with the current one,
each going first every other run, and the cells show before -> after. Runs its own Xvfb on
display :N (default 131) unless --offscreen or DISPLAY is set. The table shows the minimum of
the runs per cell (peak and stalls included). Each tree is read once first (its folders, and
for the content criterion its files when they total under 4 GB), so every run meets a warm
cache. With --worst the stall and gap cells show the longest of the runs instead. A run past --limit seconds is ended and shown
as "-" (an older page-scan never ends when a scan finds no duplicate). For the name criteria use
trees whose names repeat (make_tree.py --shape names).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

CRITERIA = ["SameContent", "SameName", "SameSize", "SameNameSize"]
here = os.path.dirname(os.path.abspath(__file__))


def count_files(tree):
    n = 0
    for _, _, files in os.walk(tree):
        n += len(files)
    return n


def page_scan(binary, tree, criterion, env, primer, limit):
    data = tempfile.mkdtemp(prefix="velmora-page-")
    try:
        e = dict(env, VELMORA_DATA_DIR=data)
        subprocess.run([binary, "scan", "--criterion", criterion, primer], env=dict(e, QT_QPA_PLATFORM="offscreen"),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        # The peak is the child's own (its maximum resident set), which older page-scans do not print.
        with tempfile.TemporaryFile() as err:
            p = subprocess.Popen([binary, "page-scan", "--sort", "ByName", tree], env=e, stdout=subprocess.PIPE, stderr=err)
            timer = threading.Timer(limit, p.kill)
            timer.start()
            out = p.stdout.read().decode(errors="replace")
            _, status, usage = os.wait4(p.pid, 0)
            p.returncode = os.waitstatus_to_exitcode(status)
            timer.cancel()
            if p.returncode == -9:  # ended by the timer
                # Older page-scans wait for ever when a scan finds no duplicate.
                print(f"  {binary} page-scan on {tree} ({criterion}) ran past {limit:.0f} s; ended", file=sys.stderr)
                return {}
            err.seek(0)
            problem = err.read().decode(errors="replace").strip()[-300:]
        line = out.strip().splitlines()[-1] if out.strip() else ""
        got = dict(re.findall(r"(\w+)=(\S+)", line))
        if p.returncode != 0 or "rows" not in got:
            print(f"  {binary} page-scan failed on {tree} ({p.returncode}): {problem}", file=sys.stderr)
            return {}
        got["peak_mb"] = str(usage.ru_maxrss / 1024)
        return got
    finally:
        shutil.rmtree(data, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bench", default=os.path.join(here, "..", "build", "bench", "velmora-bench"))
    ap.add_argument("--before")
    ap.add_argument("--criteria", default=",".join(CRITERIA))
    ap.add_argument("--display", type=int, default=131)
    ap.add_argument("--offscreen", action="store_true")
    ap.add_argument("--runs", type=int, default=1)
    ap.add_argument("--limit", type=float, default=900, help="seconds before a page-scan run is ended")
    ap.add_argument("--worst", action="store_true", help="show the longest stall and frame gap of the runs, not the shortest")
    ap.add_argument("trees", nargs="+")
    a = ap.parse_args()
    as_binary = lambda p: os.path.join(p, "bench", "velmora-bench") if p and os.path.isdir(p) else p
    builds = [("after", as_binary(a.bench))]
    if a.before:
        builds.insert(0, ("before", as_binary(a.before)))
    for _, b in builds:
        if not os.access(b, os.X_OK):
            sys.exit(f"page_table.py: no velmora-bench at {b}")
    criteria = [c for c in a.criteria.split(",") if c]
    env = dict(os.environ)
    xvfb = None
    if a.offscreen:
        env["QT_QPA_PLATFORM"] = "offscreen"
    elif not env.get("DISPLAY"):
        xvfb = subprocess.Popen(["Xvfb", f":{a.display}", "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1)
        if xvfb.poll() is not None:
            sys.exit(f"page_table.py: Xvfb :{a.display} did not start (display taken? use --display)")
        env["DISPLAY"] = f":{a.display}"
        env["QT_QPA_PLATFORM"] = "xcb"
    else:
        env["QT_QPA_PLATFORM"] = env.get("QT_QPA_PLATFORM", "xcb")
    small = tempfile.mkdtemp(prefix="velmora-page-base-")
    try:
        # One pair that is a set by every criterion: same name, size and content, two folders.
        for sub in ("a", "b"):
            os.makedirs(os.path.join(small, sub))
            with open(os.path.join(small, sub, "same.zip"), "wb") as f:
                f.write(b"velmora base tree\n" * 16384)
        names = [b for b, _ in builds]
        base = {}
        for c in criteria:
            for b, binary in builds:
                got = page_scan(binary, small, c, env, small, 120)
                base[(b, c)] = float(got.get("peak_mb", "nan"))
        rows = []
        started = time.monotonic()
        for tree in a.trees:
            files = count_files(tree)
            # Every build meets a warm cache: the folders, and the files' data for the content
            # criterion (the first run would otherwise read them from the disk).
            sizes = subprocess.run(["find", tree, "-type", "f", "-printf", "%s\n"], capture_output=True, text=True).stdout
            # A tree larger than a few GB does not stay in a shared machine's cache: not read.
            small_enough = sum(int(x) for x in sizes.split()) < 4 << 30
            if small_enough and ("SameContent" in criteria or "SameAppearance" in criteria):
                subprocess.run(["find", tree, "-type", "f", "-exec", "cat", "{}", "+"], stdout=subprocess.DEVNULL)
            for c in criteria:
                best = {b: {} for b in names}
                for run in range(a.runs):
                    for b, binary in (builds if run % 2 == 0 else builds[::-1]):
                        got = page_scan(binary, tree, c, env, small, a.limit)
                        for k, v in got.items():
                            try:
                                x = float(v)
                            except ValueError:
                                continue
                            pick = max if a.worst and ("stall" in k or "gap" in k) else min
                            best[b][k] = x if k not in best[b] else pick(best[b][k], x)
                rows.append((tree, files, c, best))
                print(f"[{os.path.basename(tree)} {c}] " + " ".join(
                    f"{b}: scan {best[b].get('scan_ms', float('nan')) / 1000:.2f} s peak {best[b].get('peak_mb', float('nan')):.0f} MB"
                    for b in names) + f" elapsed={time.monotonic() - started:.0f}s", file=sys.stderr, flush=True)
    finally:
        shutil.rmtree(small, ignore_errors=True)
        if xvfb:
            xvfb.terminate()
            xvfb.wait()

    def cell(best, key, fmt):
        shown = [fmt(best[b][key]) if key in best[b] else "-" for b in names]
        return shown[0] if len(set(shown)) == 1 else " → ".join(shown)

    arrow = " before → after" if a.before else ""
    print(f"\nThe page's road (page-scan, {env.get('QT_QPA_PLATFORM')}), minimum of {a.runs} run(s)"
          + (" (stalls and gaps: the longest of the runs)" if a.worst else "") + f"; after: {builds[-1][1]}"
          + (f"; before: {builds[0][1]}" if a.before else ""))
    print("Base (a folder of one pair that is a set by every criterion) peak MB: " + "; ".join(
        f"{c} " + " → ".join(f"{base[(b, c)]:.0f}" for b in names) for c in criteria) + "\n")
    head = ["tree", "files", "criterion", "rows", f"Scan to filled list s{arrow}", f"peak MB{arrow}", f"B/file beyond base{arrow}",
            f"loop stall ms{arrow}", f"frame gap ms{arrow}", f"progress first moved ms{arrow}", f"Sort s{arrow}",
            f"Sort loop stall ms{arrow}", f"Sort frame gap ms{arrow}", f"menu open ms{arrow}"]
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for tree, files, c, best in rows:
        for b in names:
            if "peak_mb" in best[b] and files:
                best[b]["per_file"] = (best[b]["peak_mb"] - base[(b, c)]) * 1024 * 1024 / files
        cells = [os.path.basename(tree.rstrip("/")), f"{files}", c, cell(best, "rows", lambda x: f"{x:.0f}"),
                 cell(best, "scan_ms", lambda x: f"{x / 1000:.2f}"), cell(best, "peak_mb", lambda x: f"{x:.0f}"),
                 cell(best, "per_file", lambda x: f"{x:.0f}"), cell(best, "longest_loop_stall_ms", lambda x: f"{x:.0f}"),
                 cell(best, "longest_frame_gap_ms", lambda x: f"{x:.0f}"), cell(best, "progress_first_ms", lambda x: f"{x:.0f}"),
                 cell(best, "sort_ms", lambda x: f"{x / 1000:.2f}"), cell(best, "sort_longest_loop_stall_ms", lambda x: f"{x:.0f}"),
                 cell(best, "sort_longest_frame_gap_ms", lambda x: f"{x:.0f}"), cell(best, "menu_open_ms", lambda x: f"{x:.0f}")]
        print("| " + " | ".join(cells) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
