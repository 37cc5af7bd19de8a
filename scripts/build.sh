#!/usr/bin/env bash
# Configures (once) and builds into build/bin: everything, or only the targets named
# (./scripts/build.sh verodan verodan-db).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j"$(nproc)" "${targets[@]}"
