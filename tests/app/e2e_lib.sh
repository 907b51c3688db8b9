# Shell functions of the end-to-end tests: the real program under a virtual X
# server, driven with xdotool (sourced, not run). Needs $program and $root; sets
# $pid and $window; $step names the step in messages.

# The first call checks the tools (xvfb-run, xdotool, xauth and the ones
# named in $e2e_tools; the test is skipped without them), makes a fresh
# notebook folder and runs the script ($1, then its arguments) again under a
# virtual X server ($e2e_screen, 1280x800 unless set); the second call, in
# that run, sets $root. The folder and whatever the script made beside it
# ($root.*) go afterwards.
enter_xvfb() {
  if [ -z "${QUILLERY_E2E_INNER:-}" ]; then
    for tool in xvfb-run xdotool xauth ${e2e_tools:-}; do
      if ! command -v "$tool" >/dev/null; then
        echo "e2e: $tool is not installed; skipped" >&2
        exit 77
      fi
    done
    local dir status=0
    dir=$(mktemp -d)
    QUILLERY_E2E_INNER=1 QUILLERY_E2E_ROOT=$dir \
      xvfb-run -a -s "-screen 0 ${e2e_screen:-1280x800}x24" "$@" || status=$?
    rm -rf "$dir" "$dir".*
    exit "$status"
  fi
  unset QT_QPA_PLATFORM
  root=$QUILLERY_E2E_ROOT
}

pid=
step="start"
fail() {
  echo "e2e: $step: $*" >&2
  echo "e2e: the notebook holds:" >&2
  (cd "$root" && find . -type f | sort | while read -r f; do echo "$f: $(head -c 80 "$f")"; done >&2)
  [ -n "${QUILLERY_E2E_SHOT:-}" ] && import -window root "$QUILLERY_E2E_SHOT"
  for w in $(xdotool search --onlyvisible --name "." 2>/dev/null); do
    echo "e2e: window: $(xdotool getwindowname "$w")" >&2
  done
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  exit 1
}
# Waits up to 10 s for a shell condition.
wait_for() { for _ in $(seq 1 100); do eval "$1" && return 0; sleep 0.1; done; return 1; }
keys() { for k in "$@"; do xdotool key --clearmodifiers "$k"; sleep 0.15; done; }
type_text() { xdotool type --delay 20 "$1"; sleep 0.2; }
stopped() { ! kill -0 "$pid" 2>/dev/null; }
# $launcher (words, may be empty) goes before the program, $startTimeout
# (seconds, 30 unless set) bounds the wait for its window.
start() {
  ${launcher:-} "$program" "$@" &
  pid=$!
  # The window found may still be replaced while the program sets itself up
  # (slow under valgrind): focus it again until it holds.
  for _ in 1 2 3 4 5; do
    window=$(timeout "${startTimeout:-30}" xdotool search --sync --onlyvisible --name "^Quillery - " | head -n1) || true
    [ -n "$window" ] || fail "no window appeared"
    xdotool windowfocus --sync "$window" 2>/dev/null && break
    sleep 1
  done
  sleep 0.5
}
# Waits for a window titled exactly $1 (a message box or dialog) and gives it
# the keyboard.
dialog() {
  local found
  found=$(timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" | head -n1) || true
  [ -n "$found" ] || fail "no window \"$1\" appeared"
  xdotool windowfocus --sync "$found" 2>/dev/null || true
  sleep 0.3
}
# After a box or dialog has gone: the keyboard back to the main window (there is
# no window manager to give it back).
answered() {
  sleep 0.3
  xdotool windowfocus --sync "$window"
  sleep 0.2
}
no_dialog() {
  sleep 0.3
  ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || fail "unexpected \"$1\""
}
# The exact bytes of a file.
has() { [ -f "$1" ] && [ "$(cat "$1"; echo .)" = "$2." ]; }
expect() { wait_for "has \"$root/$1\" \"$2\"" || fail "$1 holds \"$(cat "$root/$1" 2>&1)\", not \"$2\""; }
# The names in a folder (sorted, settings and fixed files left out).
names() { (cd "$root/${1:-.}" && ls -A | grep -vx -e default.txt -e main.txt -e Quillery.qli | tr "\n" " "); }
expect_names() { wait_for "[ \"\$(names $1)\" = \"$2\" ]" || fail "${1:-root} holds \"$(names "$1")\", not \"$2\""; }
# The middle of the tree's selected row, as "x y" in the main window: found on
# a screenshot by the colour of the selection (the tree is the window's left
# pane; x lies on the label of an item one level down).
selected_row() {
  local found
  sleep 0.3
  found=$(import -window "$window" png:- | convert png:- -crop 240x700+0+40 +repage -fuzz 5% \
    -fill black +opaque "#308CC6" -trim -format "%h %Y" info:-) || fail "no screenshot"
  set -- $found
  echo "75 $((40 + ${2#+} + $1 / 2))"
}
# Drags with the left button from one point of the main window to another, in
# steps, as a hand does; $3 "ctrl" holds Control down meanwhile.
drag() {
  local from=($1) to=($2) i
  [ "${3:-}" = ctrl ] && xdotool keydown ctrl
  xdotool mousemove --window "$window" "${from[0]}" "${from[1]}" mousedown 1
  for i in 1 2 3 4 5 6 7 8; do
    xdotool mousemove --window "$window" "${from[0]}" \
      "$((from[1] + (to[1] - from[1]) * i / 8))"
    sleep 0.05
  done
  xdotool mousemove --window "$window" "${to[0]}" "${to[1]}"
  sleep 0.2
  xdotool mouseup 1
  [ "${3:-}" = ctrl ] && xdotool keyup ctrl
  sleep 0.3
}

# Programs that refuse to run as root (an input method): when the tests run as
# root, the first call runs the script ($1, the program $2, then the rest)
# again as the user nobody (setpriv, else runuser), from copies of the program
# and of these scripts in a fresh folder nobody can read, with a home folder of
# its own; the build tree may lie where nobody cannot enter. As any other user
# it does nothing. Skipped where no other user can be had.
enter_unprivileged() {
  [ "$(id -u)" = 0 ] || return 0
  local uid gid drop=() dir status=0 script=$1 copy=$2
  shift 2
  uid=$(id -u nobody 2>/dev/null) && gid=$(id -g nobody 2>/dev/null) || {
    echo "e2e: runs as root and there is no user nobody to run as; skipped" >&2
    exit 77
  }
  if command -v setpriv >/dev/null; then
    drop=(setpriv --reuid="$uid" --regid="$gid" --clear-groups)
  elif command -v runuser >/dev/null; then
    drop=(runuser -u nobody --)
  else
    echo "e2e: runs as root, and neither setpriv nor runuser can run it as nobody; skipped" >&2
    exit 77
  fi
  dir=$(mktemp -d)
  mkdir "$dir/bin" "$dir/tests" "$dir/home"
  cp "$copy" "$dir/bin/"
  cp "$(dirname "$script")"/e2e_lib.sh "$(dirname "$script")"/a11y.py "$script" "$dir/tests/"
  chown "$uid:$gid" "$dir/home"
  chmod 0700 "$dir/home"
  chmod 0755 "$dir" "$dir/bin" "$dir/tests"
  if ! "${drop[@]}" test -x "$dir/bin/$(basename "$copy")"; then
    echo "e2e: nobody cannot reach $dir (is a folder above it closed to others?)" >&2
    rm -rf "$dir"
    exit 1
  fi
  "${drop[@]}" env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin LANG=C.UTF-8 \
    HOME="$dir/home" ${QUILLERY_E2E_SHOT:+QUILLERY_E2E_SHOT="$QUILLERY_E2E_SHOT"} \
    "$dir/tests/$(basename "$script")" "$dir/bin/$(basename "$copy")" "$@" || status=$?
  rm -rf "$dir"
  exit "$status"
}

# Under the virtual X server: runs the script ($1, then its arguments) again
# in a D-Bus session of its own (dbus-run-session), where an input method and
# the accessibility bus meet the program.
enter_session_bus() {
  [ -z "${QUILLERY_E2E_BUS:-}" ] || return 0
  QUILLERY_E2E_BUS=1 exec dbus-run-session -- "$@"
}

# The session's accessibility bus (at-spi2-core), which the program joins and
# a11y.py reads; it goes when the session does.
a11y_launcher=/usr/libexec/at-spi-bus-launcher
a11y() { /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/a11y.py" "$@"; }
start_a11y_bus() {
  "$a11y_launcher" --launch-immediately >"$root.a11y.log" 2>&1 &
  a11y_bus=$!
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  timeout 10 /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/a11y.py" ready ||
    fail "the accessibility bus did not start"
}
# Skips the test (before enter_xvfb) where a11y.py cannot run.
need_a11y() {
  if [ ! -x "$a11y_launcher" ] || ! /usr/bin/python3 -c "import pyatspi" 2>/dev/null; then
    echo "e2e: at-spi2-core or python3-pyatspi is not installed; skipped" >&2
    exit 77
  fi
}

# A desktop of the test's own under a window manager, as the user's would be:
# home and data folders in $data (made by the caller, removed by
# stop_desktop), openbox running ($wm, for stop_desktop to end).
start_window_manager() {
  export XDG_DATA_HOME=$data/share HOME=$data/home
  mkdir -p "$HOME"
  openbox --sm-disable >"$data/openbox.log" 2>&1 &
  wm=$!
  sleep 1
}
# The whole desktop of a test that reads the window's parts through the
# accessibility tree: Xvfb, a session bus, openbox and the accessibility bus,
# ended on exit; check compares a part with what a11y.py expects. Called with
# the script's "$0" "$@" (it starts the script again inside Xvfb and the bus).
enter_a11y_desktop() {
  need_a11y
  enter_xvfb "$@"
  enter_session_bus "$@"
  data=$(mktemp -d)
  wm=
  trap stop_desktop EXIT
  start_window_manager
  start_a11y_bus
}
check() { a11y check "$@" || fail "the window is not as it should be (above)"; }
# Under the window manager a new dialog has the keyboard: only wait for it
# ($1, its title), or for it to go.
asked() {
  timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" >/dev/null 2>&1 ||
    fail "no window \"$1\" appeared"
  sleep 0.4
}
gone() { wait_for "! xdotool search --onlyvisible --name \"^$1\$\" >/dev/null 2>&1" || fail "\"$1\" stayed"; }
# The tree's item whose label begins with $1, found by typing it (the tree
# has the keyboard).
select_item() { keys Home; xdotool type --delay 30 "$1"; sleep 0.6; }
# At the end (trap it on EXIT): the program killed, the window manager ended,
# $data removed.
stop_desktop() {
  [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
  rm -rf "$data"
  return 0
}
