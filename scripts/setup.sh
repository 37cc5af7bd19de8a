#!/usr/bin/env bash
# Installs what building, running and testing need; does nothing when it is all there.
set -euo pipefail
packages=(
  build-essential cmake pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev qt6-svg-dev qt6-httpserver-dev qt6-websockets-dev
  qt6-l10n-tools qt6-tools-dev
  qt6-image-formats-plugins qt6-gtk-platformtheme
  libsqlite3-dev sqlite3
  mdbtools-dev libmdb3
  libbenchmark-dev
  poppler-utils appstream
  xvfb xauth dbus-x11 dbus-daemon
  chromium chromium-driver python3-selenium
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
