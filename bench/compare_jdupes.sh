#!/usr/bin/env bash
# Runs the content scan beside Debian's duplicate finders on trees of every shape, in one run:
#   bench/compare_jdupes.sh [--build DIR] [--work DIR] [--runs N] [--shapes a,b,...] [--million]
#                           [--bench PATH] [--before BUILD_DIR_OR_BINARY] [--peers duff,rdfind,fdupes]
#                           [--peer-timeout SECONDS] [--names-tree DIR]
# Installs jdupes, duff, rdfind and fdupes when they are missing (benchmark references only;
# the program needs none of them), builds each shape's tree with make_tree.py under the work
# folder when it is not there, and reads it once so every tool meets a warm cache. Each run
# alternates the tools (velmora-bench, which runs jdupes right after its own scan, then the
# other peers), so all of them see the same load on a shared machine; the table shows the
# minimum of the runs (2 by default: 15.5 minutes on a busy 15-core machine). The
# 1 000 000-file shape is built and run only with --million.
# With --before, a second (older) velmora-bench runs in turn with the current one on each
# shape, the two taking turns going first, and the table shows both: before → after.
# A peer still running after --peer-timeout seconds (default 60) or three times jdupes' time,
# whichever is longer, is ended and shown as slower than that: it cannot be the fastest.
# Peak memory is also shown as bytes per file beyond each build's base (its peak on a folder
# of one duplicate pair). A second table compares the name, size and name-and-size criteria
# with a plain `find -printf` walk of the 100 000-file tree (and of --names-tree, a tree whose
# names repeat, made by make_tree.py --shape names). The page's own road to a filled,
# sorted list is measured by bench/page_table.py.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
work=/tmp/velmora-bench
runs=2
shapes=""
million=0
bench=""
before=""
peer_timeout=60
only_peers="duff,rdfind,fdupes"
names_tree=""
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --shapes) shapes=$2; shift 2 ;;
    --million) million=1; shift ;;
    --bench) bench=$2; shift 2 ;;
    --before) before=$2; shift 2 ;;
    --peer-timeout) peer_timeout=$2; shift 2 ;;
    --peers) only_peers=$2; shift 2 ;;
    --names-tree) names_tree=$2; shift 2 ;;
    *) echo "compare_jdupes.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
bench=${bench:-$build/bench/velmora-bench}
# A build folder stands for its velmora-bench.
if [ -n "$before" ] && [ -d "$before" ]; then before=$before/bench/velmora-bench; fi
for b in "$bench" ${before:+"$before"}; do
  if [ ! -x "$b" ]; then echo "compare_jdupes.sh: no velmora-bench at $b" >&2; exit 2; fi
done
missing=""
for tool in jdupes duff rdfind fdupes; do command -v $tool >/dev/null || missing="$missing $tool"; done
if [ -n "$missing" ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get install -y -qq $missing || { $SUDO apt-get update -qq && $SUDO apt-get install -y -qq $missing; }
fi
mkdir -p "$work"
exec python3 - "$here" "$bench" "$before" "$work" "$runs" "$shapes" "$million" "$only_peers" "$peer_timeout" "$names_tree" <<'PY'
import os, re, subprocess, sys, tempfile, time, shutil

here, bench, before, work, runs, only, million, peer_timeout = (
    sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]), sys.argv[6], sys.argv[7] == "1", float(sys.argv[9]))
chosen_peers = [p for p in sys.argv[8].split(",") if p]
names_tree = sys.argv[10]
# name, what the tree is, make_tree.py arguments
SHAPES = [
    ("u10k", "10 000 files 8-32 KB, 20 % dups", "--shape uniform --files 10000 --min-kb 8 --max-kb 32 --dups 0.2"),
    ("nd30k", "30 000 files, no dups", "--shape uniform --files 30000 --min-kb 9 --max-kb 64"),
    ("d30k", "30 000 files, 80 % dups", "--shape uniform --files 30000 --min-kb 9 --max-kb 64 --dups 0.8"),
    ("os60k", "60 000 files of one size (10 000 B)", "--shape one-size --files 60000 --size 10000"),
    ("os100k", "100 000 of one size (8 193 B), 10 000 pairs", "--shape one-size --files 100000 --size 8193 --pairs 10000"),
    ("sh100k", "100 000 files, 57.8 % of one size", "--shape share --files 100000 --share 0.578 --size 12000 --min-kb 9 --max-kb 32 --dups 0.2"),
    ("mx100k", "100 000 mixed, 100 hard links", "--shape uniform --files 100000 --min-kb 9 --max-kb 32 --dups 0.2 --hardlinks 100"),
    ("mx300k", "300 000 mixed", "--shape uniform --files 300000 --min-kb 9 --max-kb 16 --dups 0.2"),
    ("large", "9 files of 100-300 MB (3 pairs)", "--shape large --files 6 --min-mb 100 --max-mb 300"),
    ("deep", "20 000 files, 40 folders deep", "--shape deep --files 20000 --depth 40 --min-kb 9 --max-kb 32 --dups 0.2"),
]
if million:
    SHAPES.append(("m1000k", "1 000 000 small files, 10 % dups", "--shape uniform --files 1000000 --min-kb 9 --max-kb 12 --dups 0.1"))
if only:
    wanted = only.split(",")
    SHAPES = [s for s in SHAPES if s[0] in wanted]
# The builds compared: "after" is the current one; "before" only with --before.
BUILDS = [("before", before), ("after", bench)] if before else [("after", bench)]

def tree(name, args):
    path = os.path.join(work, name)
    if not os.path.isdir(path):
        subprocess.run([sys.executable, os.path.join(here, "make_tree.py")] + args.split() + [path], check=True)
    return path

def timed(argv, limit=None):
    """Wall seconds of one child run (None when it was ended at the time limit)."""
    start = time.monotonic()
    p = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        p.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
        return None
    return time.monotonic() - start

def velmora(binary, folder, criterion="SameContent", jdupes=True):
    data = tempfile.mkdtemp(prefix="velmora-bench-data-")
    try:
        argv = [binary, "scan", "--criterion", criterion, "--kind", "All"] + (["--jdupes"] if jdupes else []) + [folder]
        out = subprocess.run(argv, env=dict(os.environ, VELMORA_DATA_DIR=data), capture_output=True, text=True)
        line = out.stdout.strip().splitlines()[-1] if out.stdout.strip() else ""
        got = dict(re.findall(r"(\w+)=(\S+)", line))
        if out.returncode != 0 or "seconds" not in got:
            print(f"  {binary} failed on {folder} ({out.returncode}): {out.stderr.strip()[-300:]}", file=sys.stderr, flush=True)
        return got
    finally:
        shutil.rmtree(data, ignore_errors=True)

def count_files(folder):
    return sum(len(files) for _, _, files in os.walk(folder))

# The fixed base of each build: its peak on a folder of one duplicate pair. "B/file" is the
# peak above it over the files of the tree.
base_folder = tempfile.mkdtemp(prefix="velmora-bench-base-")
for sub in ("a", "b"):  # one pair that is a set by every criterion
    os.makedirs(os.path.join(base_folder, sub))
    with open(os.path.join(base_folder, sub, "same.zip"), "wb") as f:
        f.write(b"velmora base tree\n" * 16384)
base_mb = {}
for build, binary in BUILDS:
    got = velmora(binary, base_folder, jdupes=False)
    base_mb[build] = float(got["peak_mb"]) if "peak_mb" in got else None
shutil.rmtree(base_folder, ignore_errors=True)

def per_file(mb, build, files):
    if mb is None or base_mb.get(build) is None or not files:
        return None
    return (mb - base_mb[build]) * 1024 * 1024 / files

PEERS = {
    "duff": lambda f: ["duff", "-r", "-q", f],
    "rdfind": lambda f: ["rdfind", "-dryrun", "true", "-outputname", "/dev/null", f],
    "fdupes": lambda f: ["fdupes", "-r", "-q", f],
}
peers = [p for p in PEERS if p in chosen_peers and shutil.which(p)]

def fmt(x, unit=""):
    return "-" if x is None else f"{x:.2f}{unit}"

def num(x, digits=0):
    return "-" if x is None else f"{x:.{digits}f}"

def progress_of(v):
    for key in ("progress_first_ms", "progress_start_ms", "progress_ms"):
        if key in v:
            try:
                return float(v[key])
            except ValueError:
                return None
    return None

def pair(values, show):
    """One cell: "a → b" with --before (or one value when both print the same), else b."""
    shown = [show(v) for v in values]
    return shown[0] if len(shown) == 1 or shown[0] == shown[1] else " → ".join(shown)

def minimum(old, new):
    return new if old is None else old if new is None else min(old, new)

started = time.monotonic()
rows = []
for name, what, args in SHAPES:
    folder = tree(name, args)
    files = count_files(folder)
    subprocess.run(["jdupes", "-r", "-q", folder], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    best = {b: {} for b, _ in BUILDS}
    jdupes_best = None
    peer_best = {p: None for p in peers}
    peer_over = {}  # peer: the time limit it ran into
    for run in range(runs):
        # The two builds take turns going first, so neither always meets the other's cache.
        order = BUILDS if run % 2 == 0 else BUILDS[::-1]
        for build, binary in order:
            v = velmora(binary, folder)
            b = best[build]
            for key in ("seconds", "peak_mb", "ui_stall_ms"):
                if key in v:
                    b[key] = minimum(b.get(key), float(v[key]))
            if "seconds" in v and (b.get("fastest") is None or float(v["seconds"]) <= b["fastest"]):
                b["fastest"] = float(v["seconds"])
                b["progress"] = progress_of(v)
            same = v.get("same_sets", "?")
            b["same"] = same if b.get("same") in (None, "yes") else b["same"]
            if "jdupes_seconds" in v:
                jdupes_best = minimum(jdupes_best, float(v["jdupes_seconds"]))
        # A peer past the time limit is ended and shown as slower than it.
        # After the first run, a peer over twice the fastest time of the shape is not run again:
        # it cannot be the fastest.
        known_now = [t for t in [jdupes_best] + list(peer_best.values()) if t is not None]
        for peer in peers:
            if peer in peer_over or (run > 0 and (peer_best[peer] or 0) > 2 * min(known_now, default=0)):
                continue
            limit = max(peer_timeout, 3 * (jdupes_best or 0))
            t = timed(PEERS[peer](folder), limit)
            if t is None:
                peer_over[peer] = limit
            else:
                peer_best[peer] = minimum(peer_best[peer], t)
    times = {"jdupes": jdupes_best}
    times.update(peer_best)
    known = [(t, p) for p, t in times.items() if t is not None]
    fastest = min(known) if known else (None, "-")
    for b, _ in BUILDS:
        best[b]["per_file"] = per_file(best[b].get("peak_mb"), b, files)
    rows.append((name, what, best, times, fastest, peer_over))
    print(f"[{name}] " + " ".join(f"velmora_{b}={fmt(best[b].get('seconds'))}" for b, _ in BUILDS) + " " +
          " ".join(f"{p}={'>' + str(int(peer_over[p])) if p in peer_over else fmt(t)}" for p, t in times.items()) +
          f" elapsed={time.monotonic() - started:.0f}s", file=sys.stderr, flush=True)

names = [b for b, _ in BUILDS]
arrow = " before → after" if before else ""
print(f"\nContent criterion, minimum of {runs} alternating run(s); after: {bench}" + (f"; before: {before}" if before else ""))
print("Base (a folder of one duplicate pair) peak MB: " + " → ".join(num(base_mb[b]) for b in names) +
      "; peak MB is the scan's with its sets read back as that build's page reads them\n")
head = ["tree"] + ([f"Velmora {b}" for b in names] if before else ["Velmora"]) + ["jdupes", "fastest peer",
        f"ratio to fastest{arrow}", "same sets as jdupes", f"peak MB{arrow}", f"B/file beyond base{arrow}", f"UI stall ms{arrow}", f"progress first moved ms{arrow}"]
print("| " + " | ".join(head) + " |")
print("|" + "---|" * len(head))
for name, what, best, times, (ft, fp), over in rows:
    cells = [what] + [fmt(best[b].get("seconds"), " s") for b in names] + [fmt(times["jdupes"], " s"), f"{fp} {fmt(ft, ' s')}"]
    ratio = lambda b: fmt(best[b]["seconds"] / ft, "×") if best[b].get("seconds") and ft else "-"
    cells.append(" → ".join(ratio(b) for b in names))
    cells.append(pair([best[b].get("same") for b in names], lambda s: s or "?"))
    cells.append(pair([best[b].get("peak_mb") for b in names], lambda x: num(x)))
    cells.append(pair([best[b].get("per_file") for b in names], lambda x: num(x)))
    cells.append(pair([best[b].get("ui_stall_ms") for b in names], lambda x: num(x, 1)))
    cells.append(pair([best[b].get("progress") for b in names], lambda x: num(x)))
    print("| " + " | ".join(cells) + " |")
if peers:
    print("\nPeers (s): " + "; ".join(
        f"{name}: " + ", ".join(f"{p} {'>' + str(int(over[p])) if p in over else fmt(times[p])}" for p in peers)
        for name, _, _, times, _, over in rows))

# Name, size and name-and-size beside a plain walk of the same tree: the mixed 100 000-file
# tree, and with --names-tree a tree whose names repeat (make_tree.py --shape names), where the
# name criteria find sets.
def other_criteria(walk_tree):
    # The walk is timed between the scans, after one walk that warms the folder caches.
    walk = ["find", walk_tree, "-type", "f", "-printf", "%s %p\n"]
    walk_files = count_files(walk_tree)
    timed(walk)
    finds = []
    results = {}
    for criterion in ("SameName", "SameSize", "SameNameSize"):
        got = {b: [] for b in names}
        for run in range(runs):
            finds.append(timed(walk))
            for build, binary in (BUILDS if run % 2 == 0 else BUILDS[::-1]):
                got[build].append(velmora(binary, walk_tree, criterion, jdupes=False))
        results[criterion] = got
    find = min(finds)
    print(f"\nOther criteria on {walk_tree} ({walk_files} files), minimum of {runs} run(s); find -printf: {find:.2f} s\n")
    head = ["criterion"] + ([f"Velmora {b} s" for b in names] if before else ["Velmora s"]) + [
        f"sets", f"× find{arrow}", f"peak MB{arrow}", f"B/file beyond base{arrow}", f"UI stall ms{arrow}"]
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for criterion, got in results.items():
        low = lambda b, key: min((float(g[key]) for g in got[b] if key in g), default=None)
        cells = [criterion] + [fmt(low(b, "seconds")) for b in names]
        cells.append(pair([low(b, "sets") for b in names], lambda x: num(x)))
        cells.append(" → ".join(fmt(low(b, "seconds") / find, "×") if low(b, "seconds") else "-" for b in names))
        cells.append(pair([low(b, "peak_mb") for b in names], lambda x: num(x)))
        cells.append(pair([per_file(low(b, "peak_mb"), b, walk_files) for b in names], lambda x: num(x)))
        cells.append(pair([low(b, "ui_stall_ms") for b in names], lambda x: num(x, 1)))
        print("| " + " | ".join(cells) + " |")

walk_tree = os.path.join(work, "mx100k")
if os.path.isdir(walk_tree) and (not only or "mx100k" in only.split(",")):
    other_criteria(walk_tree)
if names_tree:
    other_criteria(names_tree)
print(f"\nTotal time: {time.monotonic() - started:.0f} s", flush=True)
PY
