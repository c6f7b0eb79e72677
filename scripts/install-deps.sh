#!/usr/bin/env bash
# Installs the Debian packages Velmora needs to build, test and run.
# Does nothing when every package is already present.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-declarative-dev libqt6widgets6
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-dialogs
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-templates
  qml6-module-qtqml-workerscript qml6-module-qt-labs-qmlmodels qml6-module-qttest
  qml6-module-qt-labs-folderlistmodel
  qml6-module-qtqml qml6-module-qtquick-shapes
  qt6-image-formats-plugins
  adwaita-icon-theme
  libsqlitecpp-dev libsqlite3-dev sqlite3
  nlohmann-json3-dev libspdlog-dev libfmt-dev zlib1g-dev
  libvips-dev libxxhash-dev libssl-dev uuid-dev
  libgtest-dev libgmock-dev
  python3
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
