#!/usr/bin/env bash
# Installs what is missing, builds one program of the suite and starts it:
#   ./scripts/run.sh [tarvis|quillet|lumaro]      (default: tarvis)
# Without the program's ports set in the environment it starts simulated far ends on
# pseudo-terminals and points the ports at them:
#   tarvis   COM1 and COM2 joined as a null-modem cable (socat): side A on COM1 talks to side B on COM2
#   quillet  COM1 at a board that echoes back what it receives
#   lumaro   COM1 at a simulated display board
#   BUILD_DIR   build folder (default: build)
#   SKIP_SETUP  1 to skip the package check
# Further arguments are passed on to the program. TERM, INT or HUP to the script (a kill, Ctrl-C, the
# terminal hanging up) ends the program and the far ends, and then the script by the same signal;
# the program's own exit ends the far ends too.
set -euo pipefail
cd "$(dirname "$0")/.."

program="${1:-tarvis}"
[ $# -gt 0 ] && shift
case "$program" in
  tarvis) target=Tarvis ;;
  quillet) target=Quillet ;;
  lumaro) target=Lumaro ;;
  *) echo "run: unknown program '$program' (choose tarvis, quillet or lumaro)" >&2; exit 64 ;;
esac

[ "${SKIP_SETUP:-0}" = 1 ] || bash scripts/setup.sh
build="${BUILD_DIR:-build}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja
fi
extra_targets=()
[ "$program" = lumaro ] && extra_targets+=(display_board)
if ! cmake --build "$build" --target "$target" "${extra_targets[@]}"; then
  echo "run: $target could not be built" >&2
  exit 1
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<MSG
run: $target is a desktop program and needs a display, but none is set
(DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are all empty).
Run it in a desktop session, over "ssh -X", or under a virtual display:
    xvfb-run -a ./scripts/run.sh $program
MSG
  exit 2
fi

binary="$build/apps/$program/$target"
pids=()       # what this script started: the far ends, then the program
followers=()  # the board's echo, which ends by itself once the board has ended
tmpdir="$(mktemp -d -t serial-suite.XXXXXX)"

# What this script starts gets TERM when the script goes, so that even a script killed outright
# (KILL) leaves nothing behind.
guard=()
command -v setpriv >/dev/null && guard=(setpriv --pdeathsig TERM)

# Starts a command in the background and records it. It runs in this script's process group, so a
# Ctrl-C or a hang-up of the terminal reaches it too.
start() {
  "${guard[@]}" "$@" &
  pids+=($!)
}

# Ends what was started: TERM to each, KILL to whatever still runs 1.5 s later, and waits for all.
# (A wait for the first to end would not do: bash does not report the program's end to it while
# the main wait for the program is what the signal interrupted.)
stop_all() {
  ((${#pids[@]})) || return 0
  local i
  kill -TERM "${pids[@]}" 2>/dev/null || true
  for ((i = 0; i < 30; i++)); do
    kill -0 "${pids[@]}" 2>/dev/null || break
    sleep 0.05
  done
  ! kill -0 "${pids[@]}" 2>/dev/null || kill -KILL "${pids[@]}" 2>/dev/null || true
  wait "${pids[@]}" "${followers[@]}" 2>/dev/null || true
  pids=()
}
cleanup() {
  trap '' INT TERM HUP  # a signal now would only stop the stopping
  stop_all
  rm -rf "$tmpdir"
  return 0
}
trap cleanup EXIT
# A signal ends the program and the far ends, then the script itself by the same signal, so that
# whoever started it sees why it ended.
on_signal() {
  cleanup
  trap - EXIT "$1"
  kill -s "$1" $$
}
for sig in INT TERM HUP; do trap "on_signal $sig" "$sig"; done

# Waits until the link file $1 exists (a far end has made its pty), at most 5 s.
wait_for() {
  for _ in $(seq 50); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

case "$program" in
  tarvis)
    if [ -z "${COM1:-}" ] && [ -z "${COM2:-}" ]; then
      start socat "pty,raw,echo=0,link=$tmpdir/com1" "pty,raw,echo=0,link=$tmpdir/com2"
      if ! wait_for "$tmpdir/com1" || ! wait_for "$tmpdir/com2"; then
        echo "run: the null-modem link (socat) did not start" >&2
        exit 1
      fi
      export COM1="$(readlink -f "$tmpdir/com1")" COM2="$(readlink -f "$tmpdir/com2")"
      echo "run: COM1=$COM1 and COM2=$COM2 are joined as a null-modem cable: what side A sends on COM1 arrives on side B's COM2 and back."
      echo "run: in Tarvis, on side A's \"Setup Comport\" tab check COM1 and press Open; on side B's check COM2 and press Open."
    elif [ -z "${COM1:-}" ] || [ -z "${COM2:-}" ]; then
      echo "run: only one of COM1 and COM2 is set (COM1=${COM1:-} COM2=${COM2:-}); no null-modem link is started."
    fi
    ;;
  quillet)
    if [ -z "${COM1:-}" ]; then
      start socat "pty,raw,echo=0,link=$tmpdir/com1" exec:cat
      if ! wait_for "$tmpdir/com1"; then
        echo "run: the simulated echo board (socat) did not start" >&2
        exit 1
      fi
      export COM1="$(readlink -f "$tmpdir/com1")"
      echo "run: COM1 is not set; started a board on $COM1 that echoes back what it receives, and set COM1=$COM1."
      echo "run: choose COM1 under COMPORT and a rate under BAUDRATE (the rate opens the port); keypad keys and commands then come back in the terminal."
    fi
    ;;
  lumaro)
    if [ -z "${COM1:-}" ]; then
      board_log="$tmpdir/board.log"
      start "$build/tools/display_board/display_board" >"$board_log" 2>&1
      # The board's first line is the device path of its port.
      path=""
      for _ in $(seq 50); do
        path="$(head -n 1 "$board_log")"
        [ -n "$path" ] && break
        kill -0 "${pids[-1]}" 2>/dev/null || break
        sleep 0.1
      done
      if [ -z "$path" ] || [ ! -e "$path" ]; then
        echo "run: the simulated display board did not start:" >&2
        cat "$board_log" >&2
        exit 1
      fi
      export COM1="$path"
      echo "run: COM1 is not set; started a simulated display board on $COM1 and set COM1=$COM1."
      echo "run: choose COM1 in Lumaro and press OPEN; set COM1 yourself to use a real board."
      # What the board receives is shown here, prefixed "[board]"; the echo ends with the board.
      "${guard[@]}" tail -n +2 -s 0.2 --pid="${pids[-1]}" -f "$board_log" | sed -u 's/^/[board] /' &
      followers+=($!)
    fi
    ;;
esac

# The program runs in the background while the script waits for it, so that a signal to the script
# is handled at once rather than when the program ends.
start "$binary" "$@"
program_pid=${pids[-1]}
status=0
wait "$program_pid" || status=$?
unset 'pids[-1]'  # the program, waited for already
exit "$status"
