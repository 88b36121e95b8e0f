#!/usr/bin/env bash
# first_key.sh ZELTO [ROUNDS] [CORES] [DISPLAY]: how long the first key typed into a freshly
# opened 5 MB editor takes to show, and the keys after it, in zelto (<textarea>, <plaintext>,
# <plaintext linenumbers>) and in Debian's chromium (<textarea>, <pre contenteditable>), each a
# real window under the X server DISPLAY (default :82; start one with a window manager first),
# pinned to CORES (default 6,7). Three seconds after the window shows, a click puts the caret at
# the start of a line and key_latency types five letters a second apart, timing each from its
# press until the line moves on the screen. Sides alternate their order by round.
#   scripts/bench-setup && bench/html/first_key.sh build/run/shell/zelto 5 6,7 :82
set -u
here=$(cd "$(dirname "$0")" && pwd)
zelto=$(realpath "$1"); rounds=${2:-5}; cores=${3:-6,7}; export DISPLAY=${4:-:82}
. "$here/../chromium.sh"
work=$(mktemp -d /tmp/first_key.XXXX)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/key_latency" "$here/key_latency.c" -lX11 -lXtst || exit 1
python3 - "$work" <<'PY'
import html, random, sys
rnd = random.Random(8)
words = "the of and to in is that for it as with was on be by at this from or an which are have not".split()
lines, size = [], 0
while size < 5_000_000:
    lines.append(f"{len(lines):06d} " + " ".join(rnd.choice(words) for _ in range(12)))
    size += len(lines[-1]) + 1
text = "\n".join(lines) + "\n"
head = ("<!DOCTYPE html><html><head><title>first-key</title><style>html, body { margin: 0; height: 100% }"
        " textarea, plaintext, pre { box-sizing: border-box; width: 100%; height: 100%; margin: 0; padding: 0;"
        " border: none; font: 13px monospace; overflow: auto; outline: none }</style></head><body>")
def page(name, body):
    with open(f"{sys.argv[1]}/{name}", "w") as f: f.write(head + body)
page("textarea.htm", "<textarea spellcheck=false maxlength=10000000>" + html.escape(text, quote=False) + "</textarea></body></html>\n")
page("plaintext.htm", "<plaintext spellcheck=false>" + text)
page("numbers.htm", "<plaintext spellcheck=false linenumbers>" + text)
page("pre.htm", "<pre contenteditable spellcheck=false>" + html.escape(text, quote=False) + "</pre></body></html>\n")
PY
run() { # side page
  local w X Y WIDTH HEIGHT SCREEN
  window_open "$1" "$zelto" "$work/$2" "$cores"; w=$(window_find first-key)
  sleep 3; eval "$(xdotool getwindowgeometry --shell "$w")"
  echo "$1 $2 $("$work/key_latency" $((X + 4)) $((Y + 200)) 5 1000) load $(cut -d' ' -f1 /proc/loadavg)"
  window_close
}
echo "# first key, $rounds rounds, cores $cores, load at start $(cut -d' ' -f1-3 /proc/loadavg)"
for r in $(seq 1 "$rounds"); do
  if [ $((r % 2)) = 1 ]; then order="zelto chromium"; else order="chromium zelto"; fi
  for side in $order; do
    if [ "$side" = zelto ]; then pages="textarea.htm plaintext.htm numbers.htm"; else pages="textarea.htm pre.htm"; fi
    for p in $pages; do echo "round $r $(run "$side" "$p")"; done
  done
done
