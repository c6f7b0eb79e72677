#!/usr/bin/env bash
# Runs the content scan beside Debian's duplicate finders on trees of every shape, in one run:
#   bench/compare_jdupes.sh [--build DIR] [--work DIR] [--runs N] [--shapes a,b,...] [--million]
#                           [--bench PATH] [--peers duff,rdfind,fdupes]
# Installs jdupes, duff, rdfind and fdupes when they are missing (benchmark references only;
# the program needs none of them), builds each shape's tree with make_tree.py under the work
# folder when it is not there, and reads it once so every tool meets a warm cache. Each run
# alternates the tools (velmora-bench, which runs jdupes right after its own scan, then the
# other peers), so all of them see the same load on a shared machine; the table shows the
# minimum of the runs. The 1 000 000-file shape is built and run only with --million.
# A second table compares the name, size and name-and-size criteria with a plain
# `find -printf` walk of the 100 000-file tree.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
work=/tmp/velmora-bench
runs=3
shapes=""
million=0
bench=""
only_peers="duff,rdfind,fdupes"
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --shapes) shapes=$2; shift 2 ;;
    --million) million=1; shift ;;
    --bench) bench=$2; shift 2 ;;
    --peers) only_peers=$2; shift 2 ;;
    *) echo "compare_jdupes.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
bench=${bench:-$build/bench/velmora-bench}
missing=""
for tool in jdupes duff rdfind fdupes; do command -v $tool >/dev/null || missing="$missing $tool"; done
if [ -n "$missing" ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get install -y -qq $missing || { $SUDO apt-get update -qq && $SUDO apt-get install -y -qq $missing; }
fi
mkdir -p "$work"
exec python3 - "$here" "$bench" "$work" "$runs" "$shapes" "$million" "$only_peers" <<'PY'
import os, re, subprocess, sys, tempfile, time, shutil

here, bench, work, runs, only, million = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5], sys.argv[6] == "1"
chosen_peers = [p for p in sys.argv[7].split(",") if p]
# name, what the tree is, make_tree.py arguments
SHAPES = [
    ("u10k", "10 000 files 8-32 KB, 20 % duplicates", "--shape uniform --files 10000 --min-kb 8 --max-kb 32 --dups 0.2"),
    ("nd30k", "30 000 files, no duplicates", "--shape uniform --files 30000 --min-kb 9 --max-kb 64"),
    ("d30k", "30 000 files, 80 % duplicates", "--shape uniform --files 30000 --min-kb 9 --max-kb 64 --dups 0.8"),
    ("os60k", "60 000 files of one size (10 000 B)", "--shape one-size --files 60000 --size 10000"),
    ("os100k", "100 000 files of one size (8 193 B), 10 000 pairs", "--shape one-size --files 100000 --size 8193 --pairs 10000"),
    ("sh100k", "100 000 files, 57.8 % of one size", "--shape share --files 100000 --share 0.578 --size 12000 --min-kb 9 --max-kb 32 --dups 0.2"),
    ("mx100k", "100 000 files, mixed, 100 hard links", "--shape uniform --files 100000 --min-kb 9 --max-kb 32 --dups 0.2 --hardlinks 100"),
    ("mx300k", "300 000 files, mixed", "--shape uniform --files 300000 --min-kb 9 --max-kb 16 --dups 0.2"),
    ("large", "9 files of 100-300 MB (3 pairs)", "--shape large --files 6 --min-mb 100 --max-mb 300"),
    ("deep", "20 000 files in 40-deep folders", "--shape deep --files 20000 --depth 40 --min-kb 9 --max-kb 32 --dups 0.2"),
]
if million:
    SHAPES.append(("m1000k", "1 000 000 small files, 10 % duplicates", "--shape uniform --files 1000000 --min-kb 9 --max-kb 12 --dups 0.1"))
if only:
    wanted = only.split(",")
    SHAPES = [s for s in SHAPES if s[0] in wanted]

def tree(name, args):
    path = os.path.join(work, name)
    if not os.path.isdir(path):
        subprocess.run([sys.executable, os.path.join(here, "make_tree.py")] + args.split() + [path], check=True)
    return path

def timed(argv):
    """Wall seconds and peak resident MB of one child run."""
    start = time.monotonic()
    p = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    return time.monotonic() - start, usage.ru_maxrss / 1024.0

def velmora(folder, criterion="SameContent", jdupes=True):
    data = tempfile.mkdtemp(prefix="velmora-bench-data-")
    try:
        argv = [bench, "scan", "--criterion", criterion, "--kind", "All"] + (["--jdupes"] if jdupes else []) + [folder]
        out = subprocess.run(argv, env=dict(os.environ, VELMORA_DATA_DIR=data), capture_output=True, text=True)
        line = out.stdout.strip().splitlines()[-1] if out.stdout.strip() else ""
        return dict(re.findall(r"(\w+)=(\S+)", line))
    finally:
        shutil.rmtree(data, ignore_errors=True)

PEERS = {
    "duff": lambda f: ["duff", "-r", "-q", f],
    "rdfind": lambda f: ["rdfind", "-dryrun", "true", "-outputname", "/dev/null", f],
    "fdupes": lambda f: ["fdupes", "-r", "-q", f],
}
peers = [p for p in PEERS if p in chosen_peers and shutil.which(p)]

def fmt(x, unit=""):
    return "-" if x is None else f"{x:.2f}{unit}"

def progress_of(v):
    for key in ("progress_first_ms", "progress_start_ms", "progress_ms"):
        if key in v:
            return v[key]
    return "-"

rows = []
for name, what, args in SHAPES:
    folder = tree(name, args)
    subprocess.run(["jdupes", "-r", "-q", folder], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    best = {}
    last = {}
    for run in range(runs):
        v = velmora(folder)
        last = v if not last or float(v.get("seconds", 1e9)) <= float(last.get("seconds", 1e9)) else last
        for key in ("seconds", "jdupes_seconds", "peak_mb", "ui_stall_ms"):
            if key in v:
                best[key] = min(best.get(key, 1e18), float(v[key]))
        best["same"] = best.get("same", "yes") if v.get("same_sets") == "yes" else v.get("same_sets", "?")
        # A peer that takes many times longer (duff on the one-size shapes) runs once only.
        for peer in peers:
            if run > 0 and best.get(peer, 0) > 20:
                continue
            t, _ = timed(PEERS[peer](folder))
            best[peer] = min(best.get(peer, 1e18), t)
    times = {"jdupes": best.get("jdupes_seconds")}
    times.update({p: best.get(p) for p in peers})
    fastest = min((t, p) for p, t in times.items() if t is not None)
    ours = best.get("seconds")
    rows.append((what, ours, times, fastest, best, progress_of(last)))
    print(f"[{name}] velmora={fmt(ours)} " + " ".join(f"{p}={fmt(t)}" for p, t in times.items()), file=sys.stderr, flush=True)

cols = ["jdupes"] + peers
print(f"\nContent criterion, minimum of {runs} alternating runs (velmora-bench: {bench})\n")
print("| tree | Velmora s | " + " | ".join(f"{c} s" for c in cols) + " | fastest | ratio to fastest | same sets as jdupes | peak MB | UI stall ms | progress first ms |")
print("|---|---|" + "---|" * len(cols) + "---|---|---|---|---|---|")
for what, ours, times, (ft, fp), best, prog in rows:
    ratio = ours / ft if ours and ft else None
    print(f"| {what} | {fmt(ours)} | " + " | ".join(fmt(times[c]) for c in cols) +
          f" | {fp} | {fmt(ratio, '×')} | {best.get('same', '?')} | {fmt(best.get('peak_mb'))} | {fmt(best.get('ui_stall_ms'))} | {prog} |")

# Name, size and name-and-size beside a plain walk of the same tree.
walk_tree = os.path.join(work, "mx100k")
if os.path.isdir(walk_tree) and (not only or "mx100k" in only.split(",")):
    find = min(timed(["find", walk_tree, "-type", "f", "-printf", "%s %p\n"])[0] for _ in range(runs))
    print(f"\nOther criteria on {walk_tree}, minimum of {runs} runs; find -printf: {find:.2f} s\n")
    print("| criterion | Velmora s | × find | peak MB | UI stall ms |")
    print("|---|---|---|---|---|")
    for criterion in ("SameName", "SameSize", "SameNameSize"):
        got = [velmora(walk_tree, criterion, jdupes=False) for _ in range(runs)]
        secs = min(float(g.get("seconds", "nan")) for g in got)
        peak = min(float(g.get("peak_mb", "nan")) for g in got)
        stall = min(float(g.get("ui_stall_ms", "nan")) for g in got)
        print(f"| {criterion} | {secs:.2f} | {secs / find:.2f}× | {peak:.1f} | {stall:.1f} |")
PY
