# bench/chromium.sh: sourced by the benchmarks that run a page in Debian's chromium (headless)
# beside zelto; CHROMIUM names another browser binary.
#
# chromium_run CORES PAGE LOG DONE: opens the file PAGE pinned to CORES with a fresh profile, its
# console going to LOG, until the function DONE (called with LOG) succeeds, the browser ends or
# 120 s pass. The browser keeps the page open: its process group is stopped then, and the
# profile removed.
chromium_run() {
  local cores=$1 page=$2 log=$3 done=$4 profile pid
  profile=$(mktemp -d "${TMPDIR:-/tmp}/chromium_profile.XXXX")
  setsid taskset -c "$cores" "${CHROMIUM:-chromium}" --headless --no-sandbox --disable-gpu --disable-quic \
    --no-first-run --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$profile" --enable-logging=stderr --v=0 "file://$page" > "$log" 2>&1 &
  pid=$!
  for _ in $(seq 1 600); do "$done" "$log" && break; kill -0 $pid 2>/dev/null || break; sleep 0.2; done
  kill -- -$pid 2>/dev/null; wait $pid 2>/dev/null
  rm -rf "$profile"
}
