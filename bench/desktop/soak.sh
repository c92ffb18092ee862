#!/usr/bin/env bash
# Builds the app with a short watch interval (100 ms) in its own build folder and soaks the
# watch with the main window hidden on the desktop tests' harness (MINUTES, 60 by default).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${ZUB_SOAK_BUILD_DIR:-build-soak}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUB_WATCH_INTERVAL_MS=100 >/dev/null
cmake --build "$build" --target zub-desktop desktop-zub
/usr/bin/python3 bench/desktop/desktop_bench.py soak --app "$build/zub-desktop" \
  --zub "$build/tests/desktop/desktop-zub" --out "$build/bench/soak" --minutes "${MINUTES:-60}"
