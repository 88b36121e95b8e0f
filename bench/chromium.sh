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

# window_open SIDE ZELTO FILE CORES: opens FILE in a real window of zelto (the binary ZELTO) or of
# chromium (SIDE chromium: an --app window of 1000x700 at 0,0 with a fresh profile), pinned to
# CORES; window_close ends it. Sets window_pid and window_profile.
window_open() {
  window_profile=""
  if [ "$1" = zelto ]; then taskset -c "$4" "$2" "$3" > /dev/null 2>&1 & window_pid=$!
  else
    window_profile=$(mktemp -d "${TMPDIR:-/tmp}/chromium_profile.XXXX")
    taskset -c "$4" "${CHROMIUM:-chromium}" --no-sandbox --disable-gpu --disable-quic --no-first-run \
      --disable-background-networking --disable-component-update --disable-sync --user-data-dir="$window_profile" \
      --window-size=1000,700 --window-position=0,0 --app="file://$3" > /dev/null 2>&1 & window_pid=$!
  fi
}
window_close() {
  kill "$window_pid"; wait "$window_pid" 2>/dev/null; sleep 0.5
  [ -n "$window_profile" ] && rm -rf "$window_profile" 2>/dev/null; sleep 0.5
}
# window_find TITLE: prints the id of the visible window named TITLE, waiting up to 60 s.
window_find() {
  local w=""
  for _ in $(seq 1 240); do w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1); [ -n "$w" ] && break; sleep 0.25; done
  echo "$w"
}
