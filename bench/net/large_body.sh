#!/usr/bin/env bash
# large_body.sh ZELTO [ROUNDS] [MIB] [CORES]: a MIB MiB body (default 64) fetched by large_body.htm
# in zelto and in Debian's chromium (headless), both pinned to CORES (default 2,3), the two sides
# alternating which goes first, ROUNDS rounds (default 5) of each form: gzip and plain, each into
# an ArrayBuffer and into text. Prints each run (total time and the page's longest heartbeat gap),
# each round's ratio zelto/chromium, the median ratio, and each side's median and longest gap.
#   cmake --build build/run --target zelto && bench/net/large_body.sh build/run/shell/zelto 5
set -u
here=$(cd "$(dirname "$0")" && pwd); zelto=$(realpath "$1"); rounds=${2:-5}; mib=${3:-64}; cores=${4:-2,3}
. "$here/../chromium.sh"
work=$(mktemp -d /tmp/large_body.XXXX)
port=$(python3 -c "import socket; s=socket.socket(); s.bind(('127.0.0.1',0)); print(s.getsockname()[1])")
python3 "$here/large_body_serve.py" "$port" "$mib" > "$work/server.txt" & server=$!
trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
until grep -q raw= "$work/server.txt" 2>/dev/null; do sleep 0.2; done
forms="gz:arrayBuffer raw:arrayBuffer gz:text raw:text"
for f in $forms; do
  sed -e "s#@URL@#http://127.0.0.1:$port/body.${f%%:*}#" -e "s#@HOW@#${f##*:}#g" "$here/large_body.htm" > "$work/${f/:/_}.htm"
done
# One run: prints "total_ms longest_gap_ms" or "failed".
run_zelto() {
  env -u DISPLAY timeout 120 taskset -c "$cores" "$zelto" "$1" 2>&1 | grep -o 'LARGE_BODY.*' | head -1
}
body_out() { grep -q LARGE_BODY "$1"; }
run_browser() {
  chromium_run "$cores" "$1" "$work/chromium.log" body_out
  grep -o -m1 'LARGE_BODY[^"]*' "$work/chromium.log"
}
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
most() { printf '%s\n' "$@" | sort -n | tail -1; }
echo "# $mib MiB, $rounds rounds, cores $cores, load $(cut -d' ' -f1-3 /proc/loadavg), $(cat "$work/server.txt")"
for f in $forms; do
  page="$work/${f/:/_}.htm"; ratios=(); zgaps=(); cgaps=()
  for r in $(seq 1 "$rounds"); do
    if [ $((r % 2)) = 1 ]; then z=$(run_zelto "$page"); c=$(run_browser "$page")
    else c=$(run_browser "$page"); z=$(run_zelto "$page"); fi
    zt=$(echo "$z" | field total_ms); ct=$(echo "$c" | field total_ms)
    zg=$(echo "$z" | field longest_gap_ms); cg=$(echo "$c" | field longest_gap_ms)
    ratio=$(python3 -c "print(f'{float(\"$zt\")/float(\"$ct\"):.2f}')" 2>/dev/null || echo "?")
    ratios+=("$ratio"); zgaps+=("${zg:-0}"); cgaps+=("${cg:-0}")
    echo "$f round $r: zelto ${zt:-failed} ms (gap $zg) chromium ${ct:-failed} ms (gap $cg) ratio $ratio $(echo "$z" | grep -o 'err=.\+')"
  done
  echo "$f median ratio $(median "${ratios[@]}"), longest gap median/most: zelto $(median "${zgaps[@]}")/$(most "${zgaps[@]}") ms, chromium $(median "${cgaps[@]}")/$(most "${cgaps[@]}") ms"
done
echo "# load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
