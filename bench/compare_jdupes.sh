#!/usr/bin/env bash
# Runs the content scan beside Debian's jdupes on the same trees, in the same run:
#   bench/compare_jdupes.sh [BUILD_DIR] [WORK_DIR]
# Installs jdupes when it is missing (a benchmark reference only; the program does not need
# it), builds the 20 000-file tree of make_tree.py and a 100 000-file tree under WORK_DIR
# when they are not there, reads each tree once so both tools meet a warm cache, then prints
# velmora-bench's line (wall time, ui stall, peak memory, jdupes' time, ratio, same sets).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
work=${2:-/tmp/velmora-bench}
if ! command -v jdupes >/dev/null; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get install -y -qq jdupes || { $SUDO apt-get update -qq && $SUDO apt-get install -y -qq jdupes; }
fi
mkdir -p "$work"
for n in 20000 100000; do
  tree="$work/tree$n"
  [ -d "$tree" ] || python3 "$here/make_tree.py" --files "$n" "$tree"
  jdupes -r -q "$tree" >/dev/null # warm the cache
  data=$(mktemp -d)
  for run in 1 2 3; do
    echo "files=$n run=$run $(VELMORA_DATA_DIR=$data "$build/bench/velmora-bench" scan --criterion SameContent --kind All --jdupes "$tree")"
  done
  rm -rf "$data"
done
