#!/usr/bin/env bash
# Builds the benchmarks, runs them and prints the README's performance table (Markdown).
#   BUILD_DIR   build folder (default: build)
#   PROGRAMS    1 to add the whole-program rows (bench/line_cpu.sh: Lumaro, Tarvis, Quillet,
#               picocom and the plain reader on a paced, idle and flooded pty, with wake-ups per
#               line; its ROUNDS, PACED, IDLE, FLOOD and SYSCALLS pass through)
#   SKIP_SETUP  1: do not check the Debian packages (the build's, and picocom, xdotool and strace)
# Every figure is a median or a ratio taken in the same run as its baseline; the raw benchmark
# output is kept in $BUILD_DIR/bench/last-run.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${SKIP_SETUP:-0}" = 1 ] || bash scripts/setup.sh picocom xdotool strace >&2
build="${BUILD_DIR:-build}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target comm_bench dispatcher_bench matcher_bench line_load plain_reader engine_reader >&2

out="$build/bench/last-run.txt"
{
  "$build/bench/comm_bench" --benchmark_filter='Ratio|Idle'
  "$build/bench/dispatcher_bench" --benchmark_filter='ReceiveRatio|Latency|Idle'
  "$build/bench/matcher_bench"
} >"$out" 2>&1

# value BENCHMARK COUNTER: the counter of the first result line whose name starts with BENCHMARK,
# with the console's k/M/m/u suffixes undone.
value() {
  awk -v bench="$1" -v key="$2" '
    index($1, bench) == 1 {
      for (i = 2; i <= NF; i++) {
        split($i, kv, "=")
        if (kv[1] != key) continue
        v = kv[2]; sub(/\/s$/, "", v); f = 1; s = substr(v, length(v))
        if (s == "k") f = 1e3; else if (s == "M") f = 1e6; else if (s == "G") f = 1e9
        else if (s == "m") f = 1e-3; else if (s == "u") f = 1e-6; else if (s == "n") f = 1e-9
        if (f != 1) v = substr(v, 1, length(v) - 1)
        print v * f; exit
      }
    }' "$out"
}
fmt() { awk -v v="$1" -v d="${2:-2}" 'BEGIN { printf "%.*f", d, v }'; }
ratio() { awk -v a="$1" -v b="$2" -v d="${3:-2}" 'BEGIN { printf "%.*f", d, (b > 0 ? a / b : 0) }'; }

rx_speed=$(value BM_ReceiveRatio/ dispatcher_speed_over_plain)
rx_cpu=$(value BM_ReceiveRatio/ dispatcher_cpu_s_per_mb)
rx_plain_cpu=$(value BM_ReceiveRatio/ plain_cpu_s_per_mb)
win_speed=$(value BM_ReceiveRatioWindow dispatcher_speed_over_plain)
win_cpu=$(value BM_ReceiveRatioWindow dispatcher_cpu_s_per_mb)
win_plain_cpu=$(value BM_ReceiveRatioWindow plain_cpu_s_per_mb)
wr_speed=$(value BM_WriteRatio api_speed_over_plain)
wr_cpu=$(value BM_WriteRatio api_cpu_s_per_mb)
wr_plain_cpu=$(value BM_WriteRatio plain_cpu_s_per_mb)
echo_ratio=$(value BM_EchoRatio plain_latency_over_api)
lat_med=$(value BM_DispatcherLatency median_us)
lat_p99=$(value BM_DispatcherLatency p99_us)
lat_plain_med=$(value BM_DispatcherLatency plain_median_us)
lat_plain_p99=$(value BM_DispatcherLatency plain_p99_us)
idle=$(value BM_IdlePortCpu/ cpu_percent_of_a_core)
idle_bare=$(value BM_IdlePortCpu/ bare_50ms_thread_percent)
plain_search=$(value BM_PlainSearch bytes_per_second)
matcher=$(value BM_MatcherScan bytes_per_second)
matcher_x=$(value BM_MatcherScan x_plain)
collect1=$(value BM_MatcherCollecting/1 cpu_s_per_mb)
collect16=$(value BM_MatcherCollecting/16 cpu_s_per_mb)
port_cpu=$(value BM_MatcherThroughPort port_cpu_s_per_mb)
port_plain_cpu=$(value BM_MatcherThroughPort plain_cpu_s_per_mb)

echo "| figure | result |"
echo "|---|---|"
echo "| receive path (pty -> ring -> \`GetBlock\` event handler) / plain reading (\`BM_ReceiveRatio\`) | $(fmt "$rx_speed"); CPU $(fmt "$rx_cpu" 4) s/MB against $(fmt "$rx_plain_cpu" 4) |"
echo "| the same through a window handler, one send to the main thread per notice (\`BM_ReceiveRatioWindow\`) | $(fmt "$win_speed"); CPU $(fmt "$win_cpu" 4) s/MB against $(fmt "$win_plain_cpu" 4) |"
echo "| 4 KiB writes through the serial API / plain \`write\` (\`BM_WriteRatio\`) | $(fmt "$wr_speed"); CPU $(fmt "$wr_cpu" 4) s/MB against $(fmt "$wr_plain_cpu" 4) |"
echo "| one-byte echo latency, plain / serial API (\`BM_EchoRatio\`) | $(fmt "$echo_ratio") |"
echo "| latency far-end write -> handler (\`BM_DispatcherLatency\`) | median $(fmt "$lat_med" 0) µs, 99th percentile $(fmt "$lat_p99" 0) µs; a plain blocked reader $(fmt "$lat_plain_med" 0) µs and $(fmt "$lat_plain_p99" 0) µs |"
echo "| idle open port, whole engine (\`BM_IdlePortCpu\`) | $(fmt "$idle" 3) % of a core; a bare thread waking every 50 ms: $(fmt "$idle_bare" 3) % |"
echo "| packet matcher scan / plain search (\`BM_MatcherScan\`) | $(fmt "$(ratio "$matcher" 1e9)") GB/s against $(fmt "$(ratio "$plain_search" 1e9)") GB/s, $(ratio "$plain_search" "$matcher" 1) x slower by CPU time ($(fmt "$matcher_x" 1) x by wall time) |"
echo "| a packet collecting without end, 1 MiB / 16 MiB (\`BM_MatcherCollecting\`) | $(fmt "$collect1" 4) / $(fmt "$collect16" 4) CPU s/MB |"
echo "| matcher through the whole receive path / plain reader and search (\`BM_MatcherThroughPort\`) | CPU $(fmt "$port_cpu" 4) s/MB against $(fmt "$port_plain_cpu" 4) |"

if [ "${PROGRAMS:-0}" = 1 ]; then
  BUILD_DIR="$build" bash bench/line_cpu.sh --table
fi
