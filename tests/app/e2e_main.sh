#!/usr/bin/env bash
# The real program under a virtual X server, driven with xdotool the way a user
# drives it: start on an empty notebook, type into the manuscript and save,
# close from the File menu and read the settings file; start again on a
# settings file that names a document two folders down and check that this
# document is the one shown, by copying all of it into the manuscript.
set -euo pipefail

program=${1:?usage: e2e_main.sh path/to/quillery}
for tool in xvfb-run xdotool xauth; do
  if ! command -v "$tool" >/dev/null; then
    echo "e2e: $tool is not installed; skipped" >&2
    exit 77
  fi
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export root program

xvfb-run -a -s "-screen 0 1280x800x24" bash -euo pipefail -c '
  unset QT_QPA_PLATFORM
  fail() { echo "e2e: $*" >&2; [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null; exit 1; }
  # Waits up to 10 s for a shell condition.
  wait_for() { for _ in $(seq 1 100); do eval "$1" && return 0; sleep 0.1; done; return 1; }
  start() {
    "$program" "$@" &
    pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --name "^Quillery - " | head -n1) || true
    [ -n "$window" ] || fail "no window appeared"
    xdotool windowfocus --sync "$window"
    sleep 0.5
  }
  keys() { for k in "$@"; do xdotool key --clearmodifiers "$k"; sleep 0.2; done; }
  stopped() { ! kill -0 "$pid" 2>/dev/null; }

  # --- First run on an empty directory
  start "$root"
  title=$(xdotool getwindowname "$window")
  [ "$title" = "Quillery - $root" ] || fail "title is \"$title\""
  [ -f "$root/default.txt" ] || fail "default.txt was not created"
  [ -f "$root/main.txt" ] || fail "main.txt was not created"
  [ ! -e "$root/Quillery.qli" ] || fail "settings written before closing"

  # The tree has the focus; Ctrl+T twice reaches the manuscript.
  keys ctrl+t ctrl+t
  xdotool type --delay 30 "typed by e2e"
  keys ctrl+s
  wait_for "grep -q \"typed by e2e\" \"$root/main.txt\"" || fail "Ctrl+S did not save the manuscript"

  # Close from the File menu: File (Alt+F), Exit (X).
  keys alt+f x
  wait_for stopped || fail "the window did not close from the File menu"
  wait "$pid" || fail "the program exited with status $?"
  pid=

  settings="$root/Quillery.qli"
  [ -f "$settings" ] || fail "no settings file after closing"
  order=$(grep -o "^\[[^]]*\]" "$settings" | tr "\n" " ")
  [ "$order" = "[Main Window] [Tree Window] [Text Window] [Directory] [Link] " ] ||
    fail "sections in the wrong order: $order"
  grep -qx "Show=False" <(tr -d "\r" <"$settings") || fail "no Show=False"
  grep -qx "Selected=$root" <(tr -d "\r" <"$settings") || fail "the root is not the selection"
  for key in Left Top Width Height; do
    grep -qE "^$key=-?[0-9]+" "$settings" || fail "no $key in the settings"
  done

  # --- Second run: the settings name a document two folders down
  mkdir -p "$root/diary/2024"
  printf "remembered document text\r\n" >"$root/diary/2024/May.txt"
  printf "[Directory]\nSelected=%s\n" "$root/diary/2024/May.txt" >"$settings"
  : >"$root/main.txt"
  start "$root"
  # Tree -> note box: select all, copy; note box -> manuscript: select all,
  # paste, save.
  keys ctrl+t ctrl+a ctrl+c ctrl+t ctrl+a ctrl+v ctrl+s
  wait_for "grep -q \"remembered document text\" \"$root/main.txt\"" ||
    fail "the remembered document was not the one shown (main.txt: $(cat "$root/main.txt"))"

  # Ending the session: SIGTERM closes the window the ordinary way.
  kill -TERM "$pid"
  wait_for stopped || fail "the program did not end after SIGTERM"
  wait "$pid" || fail "the program exited with status $? after SIGTERM"
  pid=
  tr -d "\r" <"$settings" | grep -qx "Selected=$root/diary/2024/May.txt" ||
    fail "the selection was not stored again"
  echo "e2e: first run, save, close, settings and restart on a remembered document all passed"
'
