#!/usr/bin/env bash
# Builds the app and the development Zub in the build folder and has the real window download a
# large file (MIB, 400 by default); prints the app's memory growth.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${ZUB_BUILD_DIR:-build}
cmake --build "$build" --target zub-desktop desktop-zub
/usr/bin/python3 bench/desktop/desktop_bench.py download --app "$build/zub-desktop" \
  --zub "$build/tests/desktop/desktop-zub" --out "$build/bench/download" --mib "${MIB:-400}"
