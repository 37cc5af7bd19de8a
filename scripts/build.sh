#!/usr/bin/env bash
# Configures (once) and builds everything into build/bin.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
