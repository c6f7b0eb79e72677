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
# The program and every folder above it must be reachable for nobody; each test makes its
# own folders under /tmp.
if ! setpriv --reuid=nobody --regid=nogroup --clear-groups test -x "$exe"; then
  echo "$exe cannot be run by nobody: a folder above it is not open to other users" >&2
  exit 1
fi
cd /tmp || exit 1
exec setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/tmp "$exe" --gtest_filter='*Unprivileged*'
