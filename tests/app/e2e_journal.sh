#!/usr/bin/env bash
# Typing survives a kill: a typist types words into the real window and the
# program is killed with SIGKILL at a random moment, again and again. After
# each restart the changes are offered back, restored and saved; the note
# must then hold exactly what the box held at some moment, and at least
# every word typed a second before the kill.
set -euo pipefail
[ -n "${QUILLERY_E2E_TRACE:-}" ] && set -x

program=$(realpath "${1:?usage: e2e_journal.sh path/to/quillery}")
rounds=${QUILLERY_KILL_ROUNDS:-50}
e2e_tools="openbox"
source "$(dirname "$0")/e2e_lib.sh"
enter_xvfb "$0" "$@"

data=$(mktemp -d)
wm=
typist=
stop_all() {
  [ -n "$typist" ] && kill -KILL "$typist" 2>/dev/null
  stop_desktop
}
trap stop_all EXIT
start_window_manager

note=$root/note.txt
printf 'start ' >"$note"
printf '[Directory]\nSelected=%s\n' "$note" >"$root/Quillery.qli"
log=$data/typed

# Types words, one at a time, writing down when each was sent.
type_words() {
  local round=$1 n=0
  while :; do
    n=$((n + 1))
    xdotool type --delay 15 "r${round}w${n} "
    echo "$(date +%s.%N) r${round}w${n} " >>"$log"
  done
}

# Into the note box, at the end of its text.
into_box() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove --window "$window" $((WIDTH * 2 / 3)) $((HEIGHT / 4)) click 1
  sleep 0.3
  keys ctrl+End
}

saved=$(cat "$note")
worst=0
for round in $(seq 1 "$rounds"); do
  step="round $round"
  start "$root"
  if [ "$round" -gt 1 ]; then
    # The changes of the killed run come back; restored and saved.
    dialog "保存されていない変更"
    keys Return
    wait_for "! xdotool search --onlyvisible --name '^保存されていない変更\$' >/dev/null" ||
      fail "the question stayed"
    into_box
    keys ctrl+s
    before=$saved
    wait_for "[ \"\$(cat \"$note\")\" != \"\$before\" ]" || fail "nothing was restored and saved"
    saved=$(cat "$note")
    # Exactly what the box held at some moment: the last text saved, then a
    # beginning of the words typed.
    # The words written down, and the one after them, which may have been
    # on its way when the typist was stopped.
    count=$(wc -l <"$previous_log")
    typed="$(sed 's/^[^ ]* //' "$previous_log" | tr -d '\n')r$((round - 1))w$((count + 1)) "
    case "$saved" in "$before"*) ;; *) fail "the saved text lost what was saved before" ;; esac
    recovered=${saved#"$before"}
    case "$typed" in "$recovered"*) ;; *) fail "recovered \"$recovered\" is not what was typed: \"$typed\"" ;; esac
    # Every word sent a second before the kill is there.
    needed=$(awk -v k="$killed_at" '$1 <= k - 1.0 { printf "%s ", $2 }' "$previous_log")
    case "$recovered" in "$needed"*) ;; *) fail "lost typing: \"$needed\" sent a second before the kill, \"$recovered\" recovered" ;; esac
    lost=$(( ${#typed} - ${#recovered} ))
    [ "$lost" -gt "$worst" ] && worst=$lost
  fi
  into_box
  : >"$log"
  type_words "$round" &
  typist=$!
  # Killed 1.2 to 3 s into the typing: always after a first word, at any
  # point of the journal's writing and syncing.
  sleep "$(awk -v r="$RANDOM" 'BEGIN { printf "%.2f", 1.2 + (r % 180) / 100 }')"
  killed_at=$(date +%s.%N)
  kill -KILL "$pid"
  pkill -KILL -P "$typist" 2>/dev/null || true
  kill -KILL "$typist" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  wait "$typist" 2>/dev/null || true
  # A typist stopped between a key's press and its release leaves the key
  # down in the X server, which then takes its next press for none.
  xdotool keyup r w 0 1 2 3 4 5 6 7 8 9 space 2>/dev/null || true
  typist=
  pid=
  previous_log=$data/typed.$round
  cp "$log" "$previous_log"
done

# The last run's changes too, then a normal close leaves no journal behind.
step="the end"
start "$root"
dialog "保存されていない変更"
keys Return
into_box
keys ctrl+s
wait_for "[ \"\$(cat \"$note\")\" != \"\$saved\" ]" || fail "the last changes were not restored and saved"
kill -TERM "$pid"
wait_for stopped || fail "the program did not end"
pid=
left=$(find "$XDG_DATA_HOME/quillery/journal" -name '*.journal' 2>/dev/null | wc -l)
[ "$left" -eq 0 ] || fail "$left journals left after a normal end"
# Every save is in the history, readable with git.
repository=$(find "$XDG_DATA_HOME/quillery/history" -maxdepth 1 -name '*.git' | head -n1)
[ -n "$repository" ] || fail "no history"
if command -v git >/dev/null; then
  commits=$(git --git-dir="$repository" rev-list --count main)
  [ "$commits" -ge "$rounds" ] || fail "$commits commits in the history for $rounds saves"
  git --git-dir="$repository" show main:note.txt | cmp -s - "$note" || fail "the history's last version differs"
fi
echo "e2e_journal: $rounds kills; at most $worst typed characters lost, all in the last second before a kill"
