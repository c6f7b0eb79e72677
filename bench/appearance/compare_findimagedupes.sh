#!/usr/bin/env bash
# Runs the appearance criterion beside findimagedupes on folders of generated photos, in
# one run:
#   bench/appearance/compare_findimagedupes.sh [--build DIR] [--work DIR] [--runs N]
#                                              [--sizes 2mp,12mp,24mp] [--before PATH]
# Makes 40 photo-like JPEG files per size (2, 12 and 24 megapixels) with
# velmora-appearance-bench --make-photos when a folder is not there yet; seven of them form
# three sets of near-duplicates (resized or re-encoded copies). Each run alternates the
# tools on every folder (velmora-bench scan, then, with --before, a velmora-bench built from
# an earlier commit, then findimagedupes), so they see the same load on a shared machine;
# the table shows the minimum wall time and peak memory of the runs and whether each tool
# found exactly the expected sets. findimagedupes (a benchmark reference only; the program
# does not need it) is installed when it is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../../build
work=/tmp/velmora-appearance-photos
runs=2
sizes=2mp,12mp,24mp
before=""
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --before) before=$2; shift 2 ;;
    *) echo "compare_findimagedupes.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
if ! command -v findimagedupes >/dev/null; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get install -y -qq findimagedupes || { $SUDO apt-get update -qq && $SUDO apt-get install -y -qq findimagedupes; }
fi
mkdir -p "$work"
exec python3 - "$build" "$work" "$runs" "$sizes" "$before" <<'PY'
import os, re, shutil, subprocess, sys, tempfile, time

build, work, runs, sizes, before = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4].split(","), sys.argv[5]
SIZES = {"2mp": (1632, 1224), "12mp": (4000, 3000), "24mp": (6000, 4000)}
bench = os.path.join(build, "bench", "velmora-bench")
maker = os.path.join(build, "bench", "velmora-appearance-bench")

def photos(name):
    folder = os.path.join(work, name)
    if not os.path.exists(os.path.join(folder, "expected_sets.txt")):
        w, h = SIZES[name]
        subprocess.run([maker, "--make-photos", folder, "40", str(w), str(h)], check=True)
    with open(os.path.join(folder, "expected_sets.txt")) as f:
        expected = {frozenset(line.rstrip("\n").split("\t")) for line in f if line.strip()}
    return folder, expected

def velmora(program, folder):
    data = tempfile.mkdtemp(prefix="velmora-appearance-data-")
    sets_file = os.path.join(data, "sets.txt")
    try:
        argv = [program, "scan", "--criterion", "SameAppearance", "--kind", "Image", "--sets", sets_file, folder]
        out = subprocess.run(argv, env=dict(os.environ, VELMORA_DATA_DIR=data), capture_output=True, text=True)
        line = out.stdout.strip().splitlines()[-1] if out.stdout.strip() else ""
        v = dict(re.findall(r"(\w+)=(\S+)", line))
        sets = set()
        if os.path.exists(sets_file):
            with open(sets_file) as f:
                for block in f.read().split("\n\n"):
                    members = [p for p in block.split("\n") if p]
                    if members:
                        sets.add(frozenset(members))
        return float(v.get("seconds", "nan")), float(v.get("peak_mb", "nan")), sets
    finally:
        shutil.rmtree(data, ignore_errors=True)

def findimagedupes(folder):
    start = time.monotonic()
    p = subprocess.Popen(["findimagedupes", "-q", folder], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    out = p.stdout.read()
    _, status, usage = os.wait4(p.pid, 0)
    seconds = time.monotonic() - start
    # One set a line, its files separated by spaces (the generated names hold none).
    sets = {frozenset(line.split()) for line in out.splitlines() if line.strip()}
    return seconds, usage.ru_maxrss / 1024.0, sets

tools = [("Velmora", lambda f: velmora(bench, f))]
if before:
    tools.append(("Velmora before", lambda f: velmora(before, f)))
tools.append(("findimagedupes", findimagedupes))

print(f"load average at start: {open('/proc/loadavg').read().split()[:3]}")
print("| photos | tool | seconds (min) | peak MB (min) | sets found | same as expected |")
print("|---|---|---|---|---|---|")
for name in sizes:
    folder, expected = photos(name)
    for entry in os.listdir(folder):  # warm cache for every tool
        with open(os.path.join(folder, entry), "rb") as f:
            while f.read(1 << 20):
                pass
    best = {}
    for run in range(runs):
        for tool, fn in tools:
            seconds, peak, sets = fn(folder)
            b = best.setdefault(tool, {"seconds": 1e18, "peak": 1e18, "same": True, "sets": len(sets)})
            b["seconds"] = min(b["seconds"], seconds)
            b["peak"] = min(b["peak"], peak)
            b["same"] = b["same"] and sets == expected
            b["sets"] = len(sets)
    for tool, _ in tools:
        b = best[tool]
        print(f"| 40 x {name} | {tool} | {b['seconds']:.2f} | {b['peak']:.0f} | {b['sets']} | {'yes' if b['same'] else 'no'} |")
    sys.stdout.flush()
print(f"load average at end: {open('/proc/loadavg').read().split()[:3]}")
PY
