#!/usr/bin/env bash
# A program's cost on a serial line as a user runs it, beside picocom and the project's plain
# reader in the same rounds: CPU while 64-byte lines arrive at 115200-baud line rate (11 520 B/s),
# CPU while the open port is idle, and a flood at full pty speed (time until the far end's writes
# complete, CPU seconds per MB). bench/line_load plays the far end; each program runs in rounds,
# in turn, and the medians are printed with the ratios to picocom.
#   bench/line_cpu.sh [--table]           (--table: Markdown rows for scripts/bench.sh)
#   BUILD_DIR  build folder (default: build)
#   ROUNDS     rounds per program (default 3)
#   PACED IDLE FLOOD   seconds, seconds, MiB (default 30 60 16)
#   SYSCALLS   1 to add a round per program under strace -c -f for system calls per line
# Lumaro runs under a virtual X display of its own (Xvfb); its port is opened by clicking OPEN
# (xdotool) and confirming the port dialog's COM1, which line_load points at the pty. Its flood
# starts with 'R', so a display board packet collects all of it. Tarvis runs under the same display;
# its side A is opened by clicks on its Setup tab, COM1, 115200 and Open. Quillet too: its port is
# opened by choosing COM1 and then a rate in its two lists (the keyboard's Down in each).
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
[ -x "$load" ] || cmake --build "$build" --target line_load plain_reader Lumaro Tarvis Quillet >&2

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
for xy in "111 43" "283 77" "151 109" "152 141"; do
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

results="$(mktemp -t line_cpu.XXXXXX)"
for _ in $(seq "$rounds"); do
  plain >>"$results"
  picocom_ >>"$results"
  lumaro >>"$results"
  tarvis >>"$results"
  quillet >>"$results"
done
if [ "${SYSCALLS:-0}" = 1 ]; then
  # Short rounds of their own; the table below names the measured rounds' lengths.
  measured="$paced $idle $flood"
  tag="traced-" paced=10 idle=1 flood=1
  plain --strace >>"$results"
  picocom_ --strace >>"$results"
  lumaro --strace >>"$results"
  tarvis --strace >>"$results"
  quillet --strace >>"$results"
  read -r paced idle flood <<<"$measured"
fi

# median NAME KEY
median() {
  grep "^$1 " "$results" | tr ' ' '\n' | sed -n "s/^$2=//p" | sort -g | awk '{v[NR]=$1} END {if (NR) print v[int((NR+1)/2)]}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f x", a / b; else printf "-" }'; }

if [ "${1:-}" = --table ]; then
  for name in Lumaro Tarvis Quillet picocom plain; do
    echo "| \`$name\` on a pty at line rate ($paced s) / idle ($idle s) / $flood MiB flood | $(median $name paced_cpu_percent) % / $(median $name idle_cpu_percent) % of a core / $(median $name flood_seconds) s, $(median $name flood_cpu_s_per_mb) CPU s/MB |"
  done
  echo "| \`Lumaro\` / picocom at line rate, flood time | $(ratio "$(median Lumaro paced_cpu_percent)" "$(median picocom paced_cpu_percent)"), $(ratio "$(median Lumaro flood_seconds)" "$(median picocom flood_seconds)") |"
  echo "| \`Tarvis\` (side A) / picocom at line rate, flood time | $(ratio "$(median Tarvis paced_cpu_percent)" "$(median picocom paced_cpu_percent)"), $(ratio "$(median Tarvis flood_seconds)" "$(median picocom flood_seconds)") |"
  echo "| \`Quillet\` / picocom at line rate, flood time | $(ratio "$(median Quillet paced_cpu_percent)" "$(median picocom paced_cpu_percent)"), $(ratio "$(median Quillet flood_seconds)" "$(median picocom flood_seconds)") |"
  [ "${SYSCALLS:-0}" = 1 ] && echo "| system calls per arriving line (strace -c -f): \`Lumaro\` / picocom / plain | $(median traced-Lumaro syscalls_per_line) / $(median traced-picocom syscalls_per_line) / $(median traced-plain syscalls_per_line) |"
else
  printf '%-8s %10s %10s %10s %12s %10s\n' program paced_%cpu idle_%cpu flood_s flood_cpu/MB calls/line
  for name in plain picocom Lumaro Tarvis Quillet; do
    printf '%-8s %10s %10s %10s %12s %10s\n' "$name" "$(median $name paced_cpu_percent)" "$(median $name idle_cpu_percent)" \
      "$(median $name flood_seconds)" "$(median $name flood_cpu_s_per_mb)" "$(median traced-$name syscalls_per_line)"
  done
  echo "Lumaro / picocom: line rate $(ratio "$(median Lumaro paced_cpu_percent)" "$(median picocom paced_cpu_percent)"), flood time $(ratio "$(median Lumaro flood_seconds)" "$(median picocom flood_seconds)")"
  echo "Tarvis / picocom: line rate $(ratio "$(median Tarvis paced_cpu_percent)" "$(median picocom paced_cpu_percent)"), flood time $(ratio "$(median Tarvis flood_seconds)" "$(median picocom flood_seconds)")"
  echo "Quillet / picocom: line rate $(ratio "$(median Quillet paced_cpu_percent)" "$(median picocom paced_cpu_percent)"), flood time $(ratio "$(median Quillet flood_seconds)" "$(median picocom flood_seconds)")"
fi
rm -f "$results"
