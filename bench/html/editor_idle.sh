#!/usr/bin/env bash
# editor_idle.sh ZELTO [ROUNDS] [CORES] [DISPLAY] [SECONDS]: the idle CPU of a focused <textarea>
# holding 20 lines and 5 MB, in zelto and in Debian's chromium (--app window), each a real window
# under the X server DISPLAY (default :82; start one with a window manager first), pinned to CORES
# (default 4,5). A click puts the caret on the second line; after 8 s to settle, `perf stat` counts
# the CPU of the whole process tree over SECONDS (default 60). Sides and sizes alternate their
# order by round. Prints ms of CPU a second per run, then per side the median of each size and
# the 5 MB / 20 lines ratio, which must stay within 1.2.
#   cmake --build build/run --target zelto && bench/html/editor_idle.sh build/run/shell/zelto 3 4,5 :82
set -u
zelto=$(realpath "$1"); rounds=${2:-3}; cores=${3:-4,5}; export DISPLAY=${4:-:82}; secs=${5:-60}
. "$(dirname "$0")/../chromium.sh"
work=$(mktemp -d /tmp/editor_idle.XXXX)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import html, random, sys
rnd = random.Random(8)
words = "the of and to in is that for it as with was on be by at this from or an which are have not".split()
def page(name, lines):
    text = "\n".join(f"{i:06d} " + " ".join(rnd.choice(words) for _ in range(12)) for i in range(lines)) + "\n"
    with open(f"{sys.argv[1]}/{name}", "w") as f:
        f.write("<!DOCTYPE html><html><head><title>editor-idle</title><style>html, body { margin: 0; height: 100% }"
                " textarea { box-sizing: border-box; width: 100%; height: 100%; margin: 0; font: 13px monospace }"
                "</style></head><body><textarea spellcheck=false maxlength=10000000>" + html.escape(text, quote=False)
                + "</textarea></body></html>\n")
page("lines20.htm", 20)
page("mb5.htm", 5_000_000 // 80)
PY
tree() { echo "$1"; for c in $(ps -o pid= --ppid "$1"); do tree "$c"; done; }
run() { # side page
  local pid w X Y WIDTH HEIGHT SCREEN
  window_open "$1" "$zelto" "$work/$2" "$cores"; pid=$window_pid; w=$(window_find editor-idle)
  sleep 3; eval "$(xdotool getwindowgeometry --shell "$w")"
  # Chromium's window shows a bar about its flags above the page.
  local y=40; [ "$1" = zelto ] || y=110
  xdotool mousemove $((X + 300)) $((Y + y)) click 1; sleep 8
  perf stat -x, -e task-clock -p "$(tree $pid | paste -sd,)" -- sleep "$secs" 2> "$work/stat"
  # What of zelto's memory lies in huge pages: touched after an idle half
  # second, each costs some microseconds on virtual machines.
  local huge=""
  [ "$1" = zelto ] && huge=" huge_pages_mb $(awk '/^AnonHugePages:/ { print int($2 / 1024) }' /proc/$pid/smaps_rollup)"
  echo "$1 $2 $(awk -F, -v s="$secs" '/task-clock/ { printf "%.2f", $1 / s }' "$work/stat") load $(cut -d' ' -f1 /proc/loadavg)$huge"
  window_close
}
echo "# editor idle, $rounds rounds of ${secs} s, cores $cores, load at start $(cut -d' ' -f1-3 /proc/loadavg)"
for r in $(seq 1 "$rounds"); do
  if [ $((r % 2)) = 1 ]; then order="zelto chromium"; sizes="lines20.htm mb5.htm"
  else order="chromium zelto"; sizes="mb5.htm lines20.htm"; fi
  for side in $order; do for p in $sizes; do echo "round $r $(run "$side" "$p")"; done; done
done | tee "$work/runs"
python3 - "$work/runs" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    side, page, ms = line.split()[2:5]
    runs.setdefault((side, page), []).append(float(ms))
for side in ("zelto", "chromium"):
    a, b = runs.get((side, "lines20.htm"), []), runs.get((side, "mb5.htm"), [])
    if a and b:
        ma, mb = statistics.median(a), statistics.median(b)
        print(f"{side}: 20 lines {ma:.2f} ms/s, 5 MB {mb:.2f} ms/s, ratio {mb / ma:.2f}")
PY
