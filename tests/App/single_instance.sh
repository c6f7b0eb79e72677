#!/usr/bin/env bash
# Two real processes on one data folder: the second brings the first one's window forward
# and exits without touching data.db; a holder that cannot answer gets the dialog; a kill -9
# leaves the folder free for the next start.
set -u
bin="$1"
data=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done; rm -rf "$data"' EXIT
export VELMORA_DATA_DIR="$data" QT_QPA_PLATFORM=offscreen
fail() { echo "$1"; cat "$data/JQLog.txt" 2>/dev/null; exit 1; }
wait_for() { # pattern, file
  for _ in $(seq 1 300); do grep -q "$1" "$2" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
started() { grep -c 'Services registration complete' "$data/JQLog.txt" 2>/dev/null || echo 0; }
# The process listens for other starts once its window is made: one of its sockets is bound
# to an abstract name beginning "velmora-".
listening() { # pid
  local inode
  for inode in $(for f in /proc/"$1"/fd/*; do readlink "$f"; done 2>/dev/null | sed -n 's/^socket:\[\([0-9]*\)\]$/\1/p'); do
    awk -v i="$inode" '$7 == i && $8 ~ /^@velmora-/ { found = 1 } END { exit !found }' /proc/net/unix && return 0
  done
  return 1
}

"$bin" >/dev/null 2>&1 &
first=$!; pids+=("$first")
wait_for 'Services registration complete' "$data/JQLog.txt" || fail "the first instance did not start"
for _ in $(seq 1 300); do listening "$first" && break; sleep 0.1; done
listening "$first" || fail "the first instance does not listen for other starts"
before=$(md5sum "$data/data.db" "$data/JQLog.txt" | cut -c1-32)
timeout 30 "$bin" >"$data/second.out" 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "the second start ended with $rc"
grep -q 'already running with the data folder' "$data/second.out" || fail "the second start said nothing: $(cat "$data/second.out")"
wait_for 'Another start on this data folder asked for the window.' "$data/JQLog.txt" || fail "the first window was not asked for"
[ "$(md5sum "$data/data.db" | cut -c1-32)" = "$(echo "$before" | head -1)" ] || fail "the second start changed data.db"
[ "$(started)" -eq 1 ] || fail "the second start registered services"

# Killed hard, the first instance leaves the folder free.
kill -9 "$first"; wait "$first" 2>/dev/null
"$bin" >/dev/null 2>&1 &
third=$!; pids+=("$third")
for _ in $(seq 1 300); do [ "$(started)" -ge 2 ] && break; sleep 0.1; done
[ "$(started)" -ge 2 ] || fail "no start after the holder was killed"
kill -TERM "$third"; wait "$third" 2>/dev/null

# A holder that does not answer (another tool keeps the lock): the dialog says it is running.
( exec 9>>"$data/velmora.lock"; flock 9; exec sleep 60 ) >/dev/null 2>&1 &
holder=$!; pids+=("$holder")
for _ in $(seq 1 300); do flock -n "$data/velmora.lock" true 2>/dev/null || break; sleep 0.1; done
flock -n "$data/velmora.lock" true 2>/dev/null && fail "the holder did not take the lock"
lines=$(wc -l < "$data/JQLog.txt")
"$bin" >"$data/fourth.out" 2>&1 </dev/null &
fourth=$!; pids+=("$fourth")
wait_for 'already running with the data folder' "$data/fourth.out" || fail "no word of the running instance"
# A deliberate pause: the refused start must not end on its own while its dialog is up.
sleep 0.5
kill -0 "$fourth" 2>/dev/null || fail "the dialog was not kept open"
[ "$(wc -l < "$data/JQLog.txt")" -eq "$lines" ] || fail "the refused start wrote to the log"
echo "ok"
