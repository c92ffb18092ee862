#!/usr/bin/env bash
# Builds the app, the bare WebKitGTK window and the first-answer note in the build folder, and
# runs the start and memory comparison of the app against the bare window.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${ZUB_BUILD_DIR:-build}
cmake --build "$build" --target zub-desktop zub-bare-window zub-first-answer
/usr/bin/python3 bench/desktop/desktop_bench.py compare --app "$build/zub-desktop" \
  --bare "$build/bench/desktop/zub-bare-window" \
  --hook "$build/bench/desktop/libzub-first-answer.so" \
  --out "$build/bench/compare" --rounds "${ROUNDS:-5}"
