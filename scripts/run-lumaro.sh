#!/usr/bin/env bash
# Installs what is missing, builds Lumaro and starts it.
# Without COM1 in the environment a simulated display board is started on a pseudo-terminal and
# COM1 points at it; what the board receives is shown here, prefixed "[board]".
#   BUILD_DIR   build folder (default: build)
#   SKIP_SETUP  1 to skip the package check
# Arguments are passed on to Lumaro.
set -euo pipefail
cd "$(dirname "$0")/.."

[ "${SKIP_SETUP:-0}" = 1 ] || bash scripts/setup.sh
build="${BUILD_DIR:-build}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja
fi
cmake --build "$build" --target Lumaro display_board

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'MSG'
run-lumaro: Lumaro is a desktop program and needs a display, but none is set
(DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are all empty).
Run it in a desktop session, over "ssh -X", or under a virtual display:
    xvfb-run -a ./scripts/run-lumaro.sh
MSG
  exit 2
fi

lumaro="$build/apps/lumaro/Lumaro"
board="$build/tools/display_board/display_board"

board_pid=""
tail_pid=""
board_log=""
cleanup() {
  if [ -n "$board_pid" ]; then
    kill -TERM "$board_pid" 2>/dev/null || true
    wait "$board_pid" 2>/dev/null || true
  fi
  # The echo ends by itself once the board has gone (tail --pid).
  [ -n "$tail_pid" ] && wait "$tail_pid" 2>/dev/null || true
  [ -n "$board_log" ] && rm -f "$board_log"
  return 0
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ -z "${COM1:-}" ]; then
  board_log="$(mktemp -t display_board.XXXXXX)"
  "$board" >"$board_log" 2>&1 &
  board_pid=$!
  # The board's first line is the device path of its port.
  path=""
  for _ in $(seq 50); do
    path="$(head -n 1 "$board_log")"
    [ -n "$path" ] && break
    kill -0 "$board_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$path" ] || [ ! -e "$path" ]; then
    echo "run-lumaro: the simulated display board did not start:" >&2
    cat "$board_log" >&2
    exit 1
  fi
  export COM1="$path"
  echo "run-lumaro: COM1 is not set; started a simulated display board on $COM1 and set COM1=$COM1."
  echo "run-lumaro: choose COM1 in Lumaro and press OPEN; set COM1 yourself to use a real board."
  tail -n +2 -s 0.2 --pid="$board_pid" -f "$board_log" | sed -u 's/^/[board] /' &
  tail_pid=$!
fi

status=0
"$lumaro" "$@" || status=$?
exit "$status"
