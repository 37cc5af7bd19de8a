#!/usr/bin/env bash
# Builds the program and starts it on the demo workspace in ./demo (made when absent).
# Only what it runs is built: the program (with its help pages) and verodan-db.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh verodan verodan-db
[ -f demo/Verodan.mdb ] || build/bin/verodan-db demo demo
export VERODAN_HOME="$PWD/demo"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting under a virtual X server (xvfb-run)."
  cd demo && exec xvfb-run -a ../build/bin/verodan
fi
# Reports are listed from the folder the program starts in.
cd demo && exec ../build/bin/verodan
