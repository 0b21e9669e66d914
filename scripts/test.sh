#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
#   BUILD_DIR   build folder (default: build)
#   SANITIZE    '' | address | thread
#   TESTS       ctest -R regex to run a subset (default: all)
#   SKIP_SETUP  1 to skip the package check
#   CMAKE_ARGS  more configure options (e.g. -DWITH_GUI=OFF -DWITH_BENCH=OFF)
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${SKIP_SETUP:-0}" = 1 ] || bash scripts/setup.sh
build="${BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DSANITIZE="${SANITIZE:-}" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" ${CMAKE_ARGS:-}
cmake --build "$build" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
args=(--test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600)
[ -n "${TESTS:-}" ] && args+=(-R "$TESTS")
ctest "${args[@]}"
