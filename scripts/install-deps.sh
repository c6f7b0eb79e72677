#!/usr/bin/env bash
# Installs the Debian packages Velmora needs to build, test and run.
# Does nothing when every package is already present.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  # The build runs with Ninja: it rebuilds nothing when nothing changed.
  ninja-build
  # Qt's widget file dialogs are the program's file and folder pickers.
  qt6-base-dev qt6-declarative-dev libqt6widgets6
  qml6-module-qtquick qml6-module-qtquick-controls
  qml6-module-qtquick-layouts qml6-module-qtquick-templates
  # QtQuick imports QtQml, and QtQml imports QtQml.WorkerScript.
  qml6-module-qtqml qml6-module-qtqml-workerscript
  # The Universal style's ComboBox, Menu and ApplicationWindow import QtQuick.Window.
  qml6-module-qtquick-window
  # DelegateChooser, for the result lists' header and file rows.
  qml6-module-qt-labs-qmlmodels
  # Folder and file-type icons of the result lists.
  adwaita-icon-theme
  libsqlitecpp-dev libsqlite3-dev
  # The program's smoke test reads the database it wrote.
  sqlite3
  nlohmann-json3-dev libspdlog-dev libfmt-dev zlib1g-dev
  libvips-dev libxxhash-dev libssl-dev uuid-dev
  # libvips's loader modules are opened by the program itself (gmodule).
  libglib2.0-dev
  libgtest-dev libgmock-dev
  # The co_await lint test and the benchmark tree generator and set checker.
  python3
  # A virtual screen, to run the program or velmora-bench page-scan in a real window
  # (QT_QPA_PLATFORM=xcb) on a machine without a display; the tests run offscreen.
  xvfb
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq "${missing[@]}"
