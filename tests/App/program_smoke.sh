#!/usr/bin/env bash
# Starts the real program twice offscreen, stops it with SIGTERM, and checks the log.
set -u
bin="$1"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
run_once() {
  VELMORA_DATA_DIR="$data" QT_QPA_PLATFORM=offscreen "$bin" >/dev/null 2>&1 &
  local pid=$!
  # Up to 30 s for a start on a busy machine.
  for _ in $(seq 1 300); do
    grep -q 'Services registration complete' "$data/JQLog.txt" 2>/dev/null && break
    sleep 0.1
  done
  sleep 0.5
  kill -TERM "$pid"
  wait "$pid"
  local rc=$?
  if [ "$rc" -ne 0 ]; then echo "exit status $rc after SIGTERM"; exit 1; fi
}
run_once
run_once
mapfile -t lines < <(sed -e 's/\r$//' "$data/JQLog.txt")
stamp='^[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} '
expect=("\[Information\] \*\*\*Logging Started\*\*\*$" "\[Information\] Requested theme: 0$" "\[Information\] App started$"
        "\[Information\] Services registration complete\.\.\.$")
n=${#expect[@]}
for run in 0 1; do
  for i in $(seq 0 $((n - 1))); do
    line="${lines[$((run * n + i))]:-}"
    if ! [[ "$line" =~ $stamp${expect[$i]} ]]; then
      echo "unexpected log line $((run * n + i + 1)): '$line'"
      cat "$data/JQLog.txt"
      exit 1
    fi
  done
done
# Each run counts its launch, and the database is migrated at start-up before any page opens.
count=$(sed -n 's/^LaunchCount=//p' "$data/LocalSettings.ini" | tr -d '\r')
if [ "$count" != "3" ]; then echo "LaunchCount after two runs: '$count', expected 3"; cat "$data/LocalSettings.ini"; exit 1; fi
if ! sqlite3 "$data/data.db" 'SELECT count(*) FROM "Settings";' >/dev/null 2>&1; then
  echo "data.db was not migrated at start-up"; exit 1
fi
echo "program smoke test passed"
