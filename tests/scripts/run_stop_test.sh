#!/usr/bin/env bash
# Stopping ./scripts/run.sh: a signal to the script, a Ctrl-C or hang-up of its terminal, or the
# program's own end stops the program and every far end the script started within 2 s, and the
# script ends with the signal's status (128 + its number); a script killed outright leaves nothing.
#   tests/scripts/run_stop_test.sh BUILD_DIR tarvis|quillet|lumaro
set -euo pipefail
build="$(cd "$1" && pwd -P)"
program="$2"
cd "$(dirname "$0")/../.."
command -v socat >/dev/null || { echo "socat is not installed"; exit 77; }
export SKIP_SETUP=1 BUILD_DIR="$build" QT_QPA_PLATFORM=offscreen
unset COM1 COM2 DISPLAY WAYLAND_DISPLAY
# Job control: the script under test gets a process group of its own (a terminal's foreground
# group), and does not start with INT ignored as a plain background command would.
set -m

case "$program" in
  tarvis) binary="$build/apps/tarvis/Tarvis" far_ends="socat" ;;
  quillet) binary="$build/apps/quillet/Quillet" far_ends="socat" ;;
  lumaro) binary="$build/apps/lumaro/Lumaro" far_ends="display_board" ;;
  *) echo "unknown program $program" >&2; exit 2 ;;
esac

# Every process below $1, from /proc.
descendants() {
  local -A children=()
  local file line pid ppid rest
  for file in /proc/[0-9]*/stat; do
    { read -r line <"$file"; } 2>/dev/null || continue
    pid=${line%% *}
    rest=${line##*) }
    read -r _ ppid _ <<<"$rest"
    children[$ppid]+=" $pid"
  done
  local queue=("$1") out=()
  while ((${#queue[@]})); do
    local p=${queue[0]}
    queue=("${queue[@]:1}")
    for c in ${children[$p]:-}; do
      out+=("$c")
      queue+=("$c")
    done
  done
  echo "${out[@]}"
}

# A process that has ended (gone, or a zombie not yet reaped) counts as ended. Builtins only: the
# check runs every 50 ms while the clock runs, on a machine that may be busy.
running() {
  local line
  { read -r line <"/proc/$1/stat"; } 2>/dev/null || return 1
  line=${line##*) }
  [ "${line%% *}" != Z ]
}

now_ms() { echo $(( ${EPOCHREALTIME/./} / 1000 )); }

failures=0
fail() {
  echo "FAIL ($program, $case): $*"
  echo "--- run.sh said:"
  cat "$log"
  failures=$((failures + 1))
}

log="$(mktemp)"
trap 'rm -f "$log"' EXIT

# case: what | signal | to (script, group or program) | expected status of the script
cases=(
  "TERM to the script|TERM|script|143"
  "INT to the script|INT|script|130"
  "HUP to the script|HUP|script|129"
  "Ctrl-C in its terminal (INT to its process group)|INT|group|130"
  "its terminal hangs up (HUP to its process group)|HUP|group|129"
  "the program ends by itself|TERM|program|143"
  "KILL to the script|KILL|script|137"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r case sig to expected <<<"$entry"
  names=""
  ./scripts/run.sh "$program" >"$log" 2>&1 &
  script=$!

  # Wait for the program (its binary run by the script) and the far ends.
  program_pid=""
  started=""
  for _ in $(seq 600); do
    for p in $(descendants "$script"); do
      [ "$(readlink "/proc/$p/exe" 2>/dev/null)" = "$binary" ] && program_pid=$p
    done
    if [ -n "$program_pid" ]; then
      started=$(for p in $(descendants "$script"); do cat "/proc/$p/comm" 2>/dev/null; done | tr '\n' ' ')
      break
    fi
    kill -0 "$script" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$program_pid" ]; then
    fail "the program did not start"
    kill -TERM "$script" 2>/dev/null || true
    wait "$script" 2>/dev/null || true
    continue
  fi
  for name in $far_ends; do
    [[ " $started " == *" $name "* ]] || fail "no far end $name among: $started"
  done
  sleep 0.5  # into the program's message loop
  tree=$(descendants "$script")

  sent=$(now_ms)
  case "$to" in
    script) kill -s "$sig" "$script" ;;
    group) kill -s "$sig" -- "-$script" ;;
    program) kill -s "$sig" "$program_pid" ;;
  esac
  # Everything ends, at most 5 s are waited for.
  ended=""
  for _ in $(seq 100); do
    left=""
    running "$script" && left+=" run.sh"
    for p in $tree; do running "$p" && left+=" $p"; done
    if [ -z "$left" ]; then
      ended=$(now_ms)
      break
    fi
    sleep 0.05
  done
  before=$failures
  if [ -z "$ended" ]; then
    for p in $left; do [ "$p" = run.sh ] || names+=" $p($(cat "/proc/$p/comm" 2>/dev/null || true))"; done
    fail "still running 5 s after the signal:$left${names:-}"
    kill -KILL "$script" $tree 2>/dev/null || true
  elif ((ended - sent > 2000)); then
    fail "took $((ended - sent)) ms to stop everything"
  fi
  status=0
  wait "$script" || status=$?
  [ "$status" = "$expected" ] || fail "run.sh ended with $status, not $expected"
  ((failures > before)) || echo "ok: $case: status $status, all of [$started] ended in $((ended - sent)) ms"
done
exit $((failures > 0))
