#!/usr/bin/env bash
# Builds the app with a short watch interval (100 ms) in its own build folder and runs the
# start-up measurement and the 360-cycle soak on the desktop tests' harness.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${ZUB_SOAK_BUILD_DIR:-build-soak}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUB_WATCH_INTERVAL_MS=100 >/dev/null
cmake --build "$build" --target zub-desktop desktop-zub
bench=bench/desktop/desktop_bench.py
/usr/bin/python3 "$bench" start --app "$build/zub-desktop" --out "$build/bench/start" --runs "${RUNS:-7}"
/usr/bin/python3 "$bench" soak --app "$build/zub-desktop" --zub "$build/tests/desktop/desktop-zub" \
  --out "$build/bench/soak" --cycles "${CYCLES:-360}"
