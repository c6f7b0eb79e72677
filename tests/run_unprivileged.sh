#!/bin/bash
# Runs the tests of one test program whose names contain "Unprivileged" as the user nobody,
# so checks of what an ordinary user may not do also run when the suite runs as root (CI).
# Those tests skip themselves in the root run. Exit 77 (skipped) when there is nothing to do.
exe="$(realpath "$1")"
if [ "$(id -u)" != 0 ]; then
  echo "not running as root: the Unprivileged tests ran in the ordinary run"
  exit 77
fi
if ! "$exe" --gtest_list_tests --gtest_filter='*Unprivileged*' | grep -q '^  '; then
  echo "no Unprivileged tests in $(basename "$exe")"
  exit 77
fi
if ! command -v setpriv >/dev/null; then
  echo "setpriv (util-linux) is missing" >&2
  exit 1
fi
# Each test makes its own folders under /tmp. When a folder above the program is closed to
# other users (a build inside /root), a copy of the program in /tmp runs instead.
run="$exe"
copy=""
if ! setpriv --reuid=nobody --regid=nogroup --clear-groups test -x "$exe"; then
  copy="$(mktemp -d /tmp/velmora-unprivileged-XXXXXX)" || exit 1
  chmod 755 "$copy"
  cp "$exe" "$copy/" && chmod 755 "$copy/$(basename "$exe")" || exit 1
  run="$copy/$(basename "$exe")"
fi
cd /tmp || exit 1
setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/tmp "$run" --gtest_filter='*Unprivileged*'
status=$?
[ -n "$copy" ] && rm -rf "$copy"
exit $status
