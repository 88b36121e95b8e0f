#!/usr/bin/env bash
# plaintext_open.sh ZELTO [ROUNDS] [CORES] [DISPLAY]: 5 MB (74,213 lines) opened in a <plaintext> by
# content and by load(url), with and without line numbers, against the same text set as a
# <textarea>'s value, each in a real window under the X server DISPLAY (default :79, with a window
# manager), pinned to CORES (default 4,5), the cases' order turned each round. Prints each run:
# the first frame and all lines in ms from before the file is read, and the longest frame gap; then
# per case the medians and the whole open as a ratio of the same round's textarea.
#   cmake --build build/run --target zelto && bench/html/plaintext_open.sh build/run/shell/zelto 5 4,5 :79
set -u
here=$(cd "$(dirname "$0")" && pwd); zelto=$(realpath "$1"); rounds=${2:-5}; cores=${3:-4,5}
export DISPLAY=${4:-:79}
work=$(mktemp -d /tmp/plaintext_open.XXXX)
trap 'rm -rf "$work"' EXIT
python3 - "$work/text.txt" <<'PY'
import sys
words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor".split()
with open(sys.argv[1], "w") as f:
    for i in range(74213):
        f.write(f"{i:06d} " + " ".join(words[(i * 7 + k * 5) % len(words)] for k in range(10)) + "\n")
PY
cases=("textarea" "content" "load" "content linenumbers" "load linenumbers")
echo "# $rounds rounds, cores $cores, load at start $(cut -d' ' -f1-3 /proc/loadavg)"
for r in $(seq 1 "$rounds"); do
  for k in $(seq 0 4); do
    c=${cases[$(( (k + r) % 5 ))]}
    # shellcheck disable=SC2086
    echo "round $r $(timeout 120 taskset -c "$cores" "$zelto" "$here/plaintext_open.htm" "$work/text.txt" $c 2>&1 | tail -1)"
  done
done | tee "$work/runs"
echo "# load at end $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$work/runs" <<'PY'
import re, statistics, sys
runs = {}
for line in open(sys.argv[1]):
    m = re.match(r"round (\d+) ((?:numbers )?\w+): .*first frame (\d+) ms, all lines (\d+) ms, .*longest frame gap (\d+) ms", line)
    if m: runs.setdefault(m[2], {})[int(m[1])] = (int(m[3]), int(m[4]), int(m[5]))
ta = runs.get("textarea", {})
for case, by_round in runs.items():
    ratios = [v[1] / ta[r][1] for r, v in by_round.items() if r in ta and ta[r][1]]
    firsts, wholes, gaps = zip(*by_round.values())
    print(f"{case:18} first frame median {statistics.median(firsts)} (most {max(firsts)}) ms, whole median "
          f"{statistics.median(wholes)} ms, longest gap {max(gaps)} ms"
          + (f", whole / textarea {min(ratios):.2f}-{max(ratios):.2f} (median {statistics.median(ratios):.2f})" if case != "textarea" and ratios else ""))
PY
