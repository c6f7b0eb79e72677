#!/usr/bin/env bash
# Starts the real program three times offscreen, stops it with SIGTERM each time, and checks the log.
set -u
bin="$1"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
launches() { sed -n 's/^LaunchCount=//p' "$data/LocalSettings.ini" 2>/dev/null | tr -d '\r'; }
run_once() { # the launch count the run leaves when its start is over, a log line it must reach
  VELMORA_DATA_DIR="$data" QT_QPA_PLATFORM=offscreen "$bin" >/dev/null 2>&1 &
  local pid=$!
  # Counting the launch is the start's last step. Up to 30 s on a busy machine.
  local reached=""
  for _ in $(seq 1 300); do
    if [ "$(launches)" = "$1" ] && grep -q "$2" "$data/JQLog.txt" 2>/dev/null; then reached=1; break; fi
    sleep 0.1
  done
  if [ -z "$reached" ]; then
    echo "the start did not finish (LaunchCount '$(launches)', expected $1; log line '$2')"
    kill -TERM "$pid"; cat "$data/JQLog.txt" 2>/dev/null; exit 1
  fi
  kill -TERM "$pid"
  wait "$pid"
  local rc=$?
  if [ "$rc" -ne 0 ]; then echo "exit status $rc after SIGTERM"; exit 1; fi
}
# Two first runs (what's new each time: Continue is never pressed), then a run after the
# version was seen, which opens the main page at its first entry.
run_once 2 'Services registration complete'
run_once 3 'Services registration complete'
printf 'LastSeenVersion=1.0.0.0\n' >> "$data/LocalSettings.ini"
run_once 4 'Image scan option selected'
mapfile -t lines < <(sed -e 's/\r$//' "$data/JQLog.txt")
stamp='^[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} '
expect=("\[Information\] \*\*\*Logging Started\*\*\*$" "\[Information\] Requested theme: 0$" "\[Information\] App started$"
        "\[Information\] Services registration complete\.\.\.$")
n=${#expect[@]}
main=("\[Information\] MainPageLoaded$" "\[Information\] Image scan option selected$")
check() { # index, pattern
  local line="${lines[$1]:-}"
  if ! [[ "$line" =~ $stamp$2 ]]; then
    echo "unexpected log line $(($1 + 1)): '$line'"
    cat "$data/JQLog.txt"
    exit 1
  fi
}
for run in 0 1 2; do
  for i in $(seq 0 $((n - 1))); do check $((run * n + i)) "${expect[$i]}"; done
done
for i in 0 1; do check $((3 * n + i)) "${main[$i]}"; done
if [ "${#lines[@]}" -ne $((3 * n + 2)) ]; then echo "expected $((3 * n + 2)) log lines"; cat "$data/JQLog.txt"; exit 1; fi
# Each run counts its launch, and the database is migrated at start-up before any page opens.
count=$(sed -n 's/^LaunchCount=//p' "$data/LocalSettings.ini" | tr -d '\r')
if [ "$count" != "4" ]; then echo "LaunchCount after three runs: '$count', expected 4"; cat "$data/LocalSettings.ini"; exit 1; fi
if ! sqlite3 "$data/data.db" 'SELECT count(*) FROM "Settings";' >/dev/null 2>&1; then
  echo "data.db was not migrated at start-up"; exit 1
fi
echo "program smoke test passed"
