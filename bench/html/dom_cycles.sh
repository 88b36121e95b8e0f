#!/usr/bin/env bash
# dom_cycles.sh ZELTO [ROUNDS] [CORES] [PAGE]: dom_cycles.htm (or PAGE) in zelto and in Debian's
# chromium (headless), both pinned to CORES (default 2,3), the two sides alternating which goes
# first, ROUNDS rounds (default 5). Prints each round's same-round ratios zelto/chromium per step
# and cycle, then per cell the median ratio and the rounds where zelto took longer.
#   cmake --build build/run --target zelto && bench/html/dom_cycles.sh build/run/shell/zelto 9 2,3
set -u
here=$(cd "$(dirname "$0")" && pwd); zelto=$(realpath "$1"); rounds=${2:-5}; cores=${3:-2,3}
page=$(realpath "${4:-$here/dom_cycles.htm}")
. "$here/../chromium.sh"
work=$(mktemp -d /tmp/dom_cycles.XXXX)
trap 'rm -rf "$work"' EXIT
run_zelto() {
  env -u DISPLAY timeout 120 taskset -c "$cores" "$zelto" "$page" > "$1" 2>&1
}
# The last growth line is out.
growth_out() { [ "$(grep -c 'CONSOLE.*"remove back' "$1")" -ge 2 ]; }
run_browser() {
  chromium_run "$cores" "$page" "$work/chromium.log" growth_out
  grep -a 'CONSOLE' "$work/chromium.log" | sed -n 's/.*CONSOLE[^"]*"\(.*\)", source.*/\1/p' > "$1"
}
echo "# $(basename "$page"), $rounds rounds, cores $cores, load at start $(cut -d' ' -f1-3 /proc/loadavg)"
for r in $(seq 1 "$rounds"); do
  if [ $((r % 2)) = 1 ]; then run_zelto "$work/z$r"; run_browser "$work/c$r"
  else run_browser "$work/c$r"; run_zelto "$work/z$r"; fi
done
echo "# load at end $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$work" "$rounds" <<'EOF'
import re, statistics, sys
work, rounds = sys.argv[1], int(sys.argv[2])
def cells(path):
    # {(step, column): ms}: the three cycles, then the growth run's 1k and 8k.
    out, growth = {}, False
    for line in open(path, errors="replace"):
        if line.startswith("growth"): growth = True
        m = re.match(r"(\S.{15})\s*([\d. ]+)", line.rstrip("\n"))
        if not m or line.startswith(("step", "cycle total")): continue
        nums = [float(x) for x in re.findall(r"\d+\.\d+", line[16:])]
        step = line[:16].strip()
        cols = ["1k", "8k"] if growth else ["cycle 1", "cycle 2", "cycle 3"]
        for c, v in zip(cols, nums): out[(step, c)] = v
    return out
ratios = {}
for r in range(1, rounds + 1):
    z, c = cells(f"{work}/z{r}"), cells(f"{work}/c{r}")
    row = []
    for k, v in z.items():
        if k in c and c[k] > 0:
            ratios.setdefault(k, []).append(v / c[k])
            if k[1] == "cycle 2": row.append(f"{k[0]} {v:.1f}/{c[k]:.1f}")
    print(f"round {r} cycle 2 (zelto/chromium ms): " + "; ".join(row))
    g = lambda d, s: d.get((s, "8k"), 0) / max(d.get((s, "1k"), 0), 0.05)
    for side, d in (("zelto", z), ("chromium", c)):
        print(f"round {r} growth 1k->8k {side}: " + "; ".join(f"{s} x{g(d, s):.1f}" for s in sorted({k[0] for k in d if k[1] == '8k'})))
print("median ratio zelto/chromium (rounds over chromium of all)")
steps = []
for k in ratios:
    if k[0] not in steps: steps.append(k[0])
for s in steps:
    line = f"{s:16}"
    for col in ["cycle 1", "cycle 2", "cycle 3"]:
        v = ratios.get((s, col), [])
        if v: line += f"  {statistics.median(v):5.2f} ({sum(x > 1 for x in v)}/{len(v)})"
    print(line)
EOF
