#!/usr/bin/env bash
# A program's cost on a serial line as a user runs it, beside picocom and the project's plain
# reader in the same rounds: CPU while 64-byte lines arrive at 115200-baud line rate (11 520 B/s),
# CPU while the open port is idle, and a flood at full pty speed (time until the far end's writes
# complete, CPU seconds per MB), with the times its threads were put on a processor (wake-ups) per
# arriving line and per idle second. bench/line_load plays the far end; each program runs in
# rounds, in turn, and the medians are printed with the ratios to picocom. Tarvis also runs with
# both sides receiving, beside two picocom (line rate only).
#   bench/line_cpu.sh [--table]           (--table: Markdown rows for scripts/bench.sh)
#   BUILD_DIR  build folder (default: build)
#   ROUNDS     rounds per program (default 3)
#   PACED IDLE FLOOD   seconds, seconds, MiB (default 30 60 16)
#   ONLY       the programs to run, of: plain picocom_ lumaro tarvis quillet picocom2 tarvis2
#              (default all; a shorter series while working on one of them)
#   RESULTS    a file of an earlier run's results (kept in $BUILD_DIR/bench/line_cpu.last): print
#              its table without running anything (ROUNDS no matter; PACED, IDLE, FLOOD and SYSCALLS
#              as in that run)
#   SYSCALLS   1 to add, in each round, a short run per program under strace -c -f for system
#              calls per line (strace's stops would disturb the other figures)
# Lumaro runs under a virtual X display of its own (Xvfb); its port is opened by clicking OPEN
# (xdotool) and confirming the port dialog's COM1, which line_load points at the pty. Its flood
# starts with 'R', so a display board packet collects all of it. Tarvis runs under the same display;
# its side A is opened by clicks on its Setup tab, COM1, 115200 and Open. Quillet too: its port is
# opened by choosing COM1 and then a rate in its two lists (the keyboard's Down in each). Both sides
# of Tarvis: side A as above, then side B on COM2 the same way.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
rounds="${ROUNDS:-3}"
paced="${PACED:-30}"
idle="${IDLE:-60}"
flood="${FLOOD:-16}"
load="$build/bench/line_load"
for tool in picocom Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "line_cpu: $tool is needed (apt-get install picocom xvfb xdotool)" >&2; exit 2; }
done
cmake --build "$build" --target line_load plain_reader Lumaro Tarvis Quillet >&2

display=""
for n in $(seq 90 120); do
  [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
sleep 1

open_lumaro="$(mktemp -t open_lumaro.XXXXXX)"
trap 'kill "$xvfb" 2>/dev/null || true; rm -f "$open_lumaro"' EXIT
cat >"$open_lumaro" <<'EOF'
w=$(xdotool search --sync --onlyvisible --name "ZR-5x70" | head -1)
eval "$(xdotool getwindowgeometry --shell "$w")"
xdotool mousemove --sync $((X + 332)) $((Y + 86)) click 1 && sleep 0.7 && xdotool key Return
EOF

open_tarvis="$(mktemp -t open_tarvis.XXXXXX)"
open_quillet="$(mktemp -t open_quillet.XXXXXX)"
trap 'kill "$xvfb" 2>/dev/null || true; rm -f "$open_lumaro" "$open_tarvis" "$open_quillet"' EXIT
cat >"$open_tarvis" <<'EOF'
w=$(xdotool search --sync --onlyvisible --name "Terminal VEXLO" | head -1)
clicks=("111 43" "283 77" "151 109" "152 141")
[ "${1:-}" = both ] && clicks+=("575 43" "747 93" "615 109" "616 141")
for xy in "${clicks[@]}"; do
  xdotool mousemove --sync --window "$w" $xy click 1 && sleep 0.3
done
EOF
cat >"$open_quillet" <<'EOF'
w=$(xdotool search --sync --onlyvisible --name "Vantrel Terminal" | head -1)
xdotool mousemove --sync --window "$w" 860 106 click 1 && sleep 0.3 && xdotool key Down && sleep 0.3 &&
  xdotool mousemove --sync --window "$w" 860 150 click 1 && sleep 0.3 && xdotool key Down
EOF

run() {  # name, line_load options...
  local name="$1"
  shift
  DISPLAY="$display" "$load" --paced "$paced" --idle "$idle" --flood "$flood" "$@" | sed "s/^/$name /"
}
tag=""  # "traced-" for the rounds under strace, which are kept apart
plain() { run "${tag}plain" "$@" --tty -- "$build/bench/plain_reader" '{port}'; }
picocom_() { run "${tag}picocom" "$@" --tty -- picocom -q -b 115200 '{port}'; }
lumaro() { run "${tag}Lumaro" "$@" --open "bash $open_lumaro" -- "$build/apps/lumaro/Lumaro"; }
tarvis() { run "${tag}Tarvis" "$@" --open "bash $open_tarvis" -- "$build/apps/tarvis/Tarvis"; }
quillet() { run "${tag}Quillet" "$@" --open "bash $open_quillet" -- "$build/apps/quillet/Quillet"; }
# Two lines at once, line rate only.
picocom2() { run "${tag}picocom2" "$@" --idle 1 --flood 1 --lines 2 --each --tty -- picocom -q -b 115200 '{port}'; }
tarvis2() { run "${tag}Tarvis2" "$@" --idle 1 --flood 1 --lines 2 --open "bash $open_tarvis both" -- "$build/apps/tarvis/Tarvis"; }
read -r -a programs <<<"${ONLY:-plain picocom_ lumaro tarvis quillet picocom2 tarvis2}"

results="${RESULTS:-}"
[ -n "$results" ] && rounds=0
[ -n "$results" ] || results="$(mktemp -t line_cpu.XXXXXX)"
for round in $(seq "$rounds"); do
  echo "round $round" >>"$results"
  for p in "${programs[@]}"; do "$p" >>"$results" || echo "line_cpu: $p failed in round $round" >&2; done
  if [ "${SYSCALLS:-0}" = 1 ]; then
    # Short runs of their own; the table below names the measured runs' lengths.
    measured="$paced $idle $flood"
    tag="traced-" paced=10 idle=1 flood=1
    for p in "${programs[@]}"; do "$p" --strace >>"$results" || echo "line_cpu: $p failed under strace" >&2; done
    tag="" && read -r paced idle flood <<<"$measured"
  fi
done

# median NAME KEY: over the rounds
median() {
  grep "^$1 " "$results" | tr ' ' '\n' | sed -n "s/^$2=//p" | sort -g | awk '{v[NR]=$1} END {if (NR) print v[int((NR+1)/2)]; else print "-"}'
}
# ratio NAME BASE KEY: the median over the rounds of NAME's KEY over BASE's in the same round
ratio() {
  awk -v a="$1" -v b="$2" -v key="$3" '
    function get(line,   i, kv) { for (i = 2; i <= NF; i++) { split($i, kv, "="); if (kv[1] == key) return kv[2] } }
    $1 == "round" { r = $2 }
    $1 == a { x[r] = get($0) }
    $1 == b { y[r] = get($0) }
    END {
      for (k in x) if ((k in y) && y[k] > 0) v[++n] = x[k] / y[k]
      if (!n) { printf "-"; exit }
      for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
      printf "%.2f x", v[int((n + 1) / 2)]
    }' "$results"
}
calls() { [ "${SYSCALLS:-0}" = 1 ] && median "traced-$1" syscalls_per_line || echo "-"; }

if [ "${1:-}" = --table ]; then
  for name in Lumaro Tarvis Quillet picocom plain; do
    echo "| \`$name\` on a pty at line rate ($paced s) / idle ($idle s) / $flood MiB flood | $(median $name paced_cpu_percent) % / $(median $name idle_cpu_percent) % of a core ($(median $name idle_wakeups_per_second) wake-ups a second) / $(median $name flood_seconds) s, $(median $name flood_cpu_s_per_mb) CPU s/MB; per arriving line $(median $name wakeups_per_line) wake-ups, $(calls $name) system calls |"
  done
  echo "| \`Tarvis\`, both sides receiving, at line rate ($paced s) | $(median Tarvis2 paced_cpu_percent) % of a core; per arriving line $(median Tarvis2 wakeups_per_line) wake-ups, $(calls Tarvis2) system calls |"
  echo "| two picocom, one per line, at line rate ($paced s) | $(median picocom2 paced_cpu_percent) % of a core; per arriving line $(median picocom2 wakeups_per_line) wake-ups, $(calls picocom2) system calls |"
  echo "| \`Lumaro\` / picocom at line rate, flood time | $(ratio Lumaro picocom paced_cpu_percent), $(ratio Lumaro picocom flood_seconds) |"
  echo "| \`Tarvis\` (side A) / picocom at line rate, flood time | $(ratio Tarvis picocom paced_cpu_percent), $(ratio Tarvis picocom flood_seconds) |"
  echo "| \`Tarvis\`, both sides / two picocom at line rate | $(ratio Tarvis2 picocom2 paced_cpu_percent) |"
  echo "| \`Quillet\` / picocom at line rate, flood time | $(ratio Quillet picocom paced_cpu_percent), $(ratio Quillet picocom flood_seconds) |"
else
  printf '%-9s %10s %10s %9s %9s %12s %10s %10s\n' program paced_%cpu idle_%cpu idle_wk/s flood_s flood_cpu/MB wakes/line calls/line
  for name in plain picocom Lumaro Tarvis Quillet picocom2 Tarvis2; do
    printf '%-9s %10s %10s %9s %9s %12s %10s %10s\n' "$name" "$(median $name paced_cpu_percent)" "$(median $name idle_cpu_percent)" \
      "$(median $name idle_wakeups_per_second)" "$(median $name flood_seconds)" "$(median $name flood_cpu_s_per_mb)" \
      "$(median $name wakeups_per_line)" "$(calls $name)"
  done
  echo "(picocom2, Tarvis2: two lines at once; their idle and flood runs are short)"
  echo "Lumaro / picocom: line rate $(ratio Lumaro picocom paced_cpu_percent), flood time $(ratio Lumaro picocom flood_seconds)"
  echo "Tarvis / picocom: line rate $(ratio Tarvis picocom paced_cpu_percent), flood time $(ratio Tarvis picocom flood_seconds)"
  echo "Tarvis both sides / two picocom: line rate $(ratio Tarvis2 picocom2 paced_cpu_percent)"
  echo "Quillet / picocom: line rate $(ratio Quillet picocom paced_cpu_percent), flood time $(ratio Quillet picocom flood_seconds)"
fi
[ -n "${RESULTS:-}" ] || mv "$results" "$build/bench/line_cpu.last"
