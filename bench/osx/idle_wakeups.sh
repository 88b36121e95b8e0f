#!/usr/bin/env bash
# Wake-ups and CPU of an idle shell: starts it on its built-in application,
# lets it settle, then counts over a span the context switches of its main
# thread (each sleep of the loop is one) and of all its threads, and the CPU
# time it used. Headless unless DISPLAY is set (e.g. to an Xvfb display).
#   bench/osx/idle_wakeups.sh [ZELTO] [SECONDS]
set -euo pipefail
zelto=${1:-build/run/shell/zelto}
span=${2:-10}
settle=${SETTLE:-3}

switches() { # voluntary + involuntary switches of the tasks given
    local sum=0 f
    for f in "$@"; do
        [ -r "$f" ] || continue
        sum=$((sum + $(awk '/ctxt_switches/ {s += $2} END {print s + 0}' "$f")))
    done
    echo "$sum"
}
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

"$zelto" >/dev/null 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT
sleep "$settle"
kill -0 "$pid"

main0=$(switches "/proc/$pid/task/$pid/status")
all0=$(switches /proc/"$pid"/task/*/status)
cpu0=$(cpu_ticks "$pid")
sleep "$span"
main1=$(switches "/proc/$pid/task/$pid/status")
all1=$(switches /proc/"$pid"/task/*/status)
cpu1=$(cpu_ticks "$pid")
rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
hz=$(getconf CLK_TCK)

awk -v m=$((main1 - main0)) -v a=$((all1 - all0)) -v c=$((cpu1 - cpu0)) -v s="$span" -v hz="$hz" \
    -v rss="$rss" -v threads="$(ls /proc/$pid/task | wc -l)" -v display="${DISPLAY:-headless}" 'BEGIN {
    printf "display %s, %d threads, RSS %.1f MiB\n", display, threads, rss / 1024
    printf "main thread wake-ups/s %.1f, all threads %.1f/s\n", m / s, a / s
    printf "CPU over %d s: %.2f s (%.2f %% of a core)\n", s, c / hz, 100 * c / hz / s
}'
