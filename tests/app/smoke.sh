#!/usr/bin/env bash
# Starts the built program on a temporary notebook under a virtual X server,
# waits for its main window, asks it to end (SIGTERM, as logging out does; the
# program saves what is modified and closes without a question) and checks that
# it exited with 0.
set -euo pipefail

program=${1:?usage: smoke.sh path/to/quillery}
for tool in xvfb-run xdotool xauth; do
  command -v "$tool" >/dev/null || { echo "smoke: $tool is not installed" >&2; exit 1; }
done

root=$(mktemp -d -t quillery-smoke.XXXXXX)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/notes"
printf 'first note\r\n' >"$root/notes/a.txt"

export root program
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -u
  unset QT_QPA_PLATFORM
  "$program" "$root" &
  pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name "^Quillery - " | head -n1) || true
  if [ -z "$window" ]; then
    echo "smoke: no window appeared" >&2
    kill -KILL "$pid" 2>/dev/null || true
    exit 1
  fi
  title=$(xdotool getwindowname "$window")
  if [ "$title" != "Quillery - $root" ]; then
    echo "smoke: window title is \"$title\", expected \"Quillery - $root\"" >&2
    kill -KILL "$pid" 2>/dev/null || true
    exit 1
  fi
  kill -TERM "$pid"
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "smoke: the program did not end after SIGTERM" >&2
    kill -KILL "$pid" 2>/dev/null || true
    exit 1
  fi
  status=0
  wait "$pid" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "smoke: the program exited with status $status" >&2
    exit 1
  fi
  echo "smoke: window \"$title\" shown and closed cleanly"
'
