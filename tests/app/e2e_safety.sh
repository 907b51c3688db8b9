#!/usr/bin/env bash
# Data safety with real input under a window manager (openbox), which gives a
# new dialog the keyboard as a desktop does: another program changes the note
# (or renames its folder) while keys are typed, and no key answers anything;
# a command that raised the save question goes on after it; a renamed open
# folder is still watched; a folder dropped on its own subfolder is refused
# in words; a start-up question ends on each ending signal; link marks follow
# typing in a long note and a link there still opens.
set -euo pipefail
[ -n "${QUILLERY_E2E_TRACE:-}" ] && set -x

program=$(realpath "${1:?usage: e2e_safety.sh path/to/quillery}")
e2e_tools="openbox import convert"
source "$(dirname "$0")/e2e_lib.sh"
enter_xvfb "$0" "$@"

data=$(mktemp -d)
wm=
trap stop_desktop EXIT
start_window_manager

# What the program hands the desktop to open is written down instead.
opened=$data/opened
mkdir -p "$data/bin"
printf '#!/bin/sh\necho "$1" >>"%s"\n' "$opened" >"$data/bin/xdg-open"
chmod +x "$data/bin/xdg-open"
export PATH="$data/bin:$PATH"
: >"$opened"

# The windows on screen that are not the main window: a question or dialog.
others() { xdotool search --onlyvisible --name "." 2>/dev/null | while read -r w; do
  name=$(xdotool getwindowname "$w" 2>/dev/null) || continue
  case "$name" in "Quillery - "*|"") ;; *) echo "$name" ;; esac
done; }
no_question() {
  sleep 0.5
  local shown
  shown=$(others)
  [ -z "$shown" ] || fail "a window took the keyboard: $shown"
}
trashed() { has "$XDG_DATA_HOME/Trash/files/$1" "$2"; }

mkdir -p "$root/f" "$root/h" "$root/m/sub"
printf 'alpha\r\n' >"$root/a.txt"
printf 'charlie\r\n' >"$root/c.txt"
printf 'bravo\r\n' >"$root/f/b.txt"
printf 'x\r\n' >"$root/h/x.txt"
printf '[Directory]\r\nSelected=%s/a.txt\r\n' "$root" >"$root/Quillery.qli"

step="another program rewrites the note while keys are typed"
start "$root"
keys ctrl+t
(sleep 0.3; printf 'REMOTE\r\n' >"$root/a.txt") &
type_text "LOCAL1 "
sleep 1.2
# Letters, Space and Return that a question with the keyboard would take.
xdotool type --delay 40 "today yes no"
keys Return space
xdotool type --delay 40 "end"
no_question
keys ctrl+s
asked "ファイルの上書き"
keys alt+y
gone "ファイルの上書き"
expect a.txt $'LOCAL1 today yes no\r\n endalpha\r\n'

step="another program renames the open note's folder while keys are typed"
keys ctrl+shift+t
select_item f
keys Down
keys ctrl+t
(sleep 0.3; mv "$root/f" "$root/g") &
type_text "LOCAL2 "
sleep 1.2
xdotool type --delay 40 "keep y n"
keys Return space
no_question
keys ctrl+s
asked "ファイルの保存"
keys alt+y
asked "名前を付けて保存"
keys ctrl+a
type_text "$root/rescued.txt"
keys Return
gone "名前を付けて保存"
expect rescued.txt $'LOCAL2 keep y n\r\n bravo\r\n'
has "$root/g/b.txt" $'bravo\r\n' || fail "the moved note was changed"

step="delete after the save question: Yes"
keys ctrl+shift+t
select_item c
keys ctrl+t
type_text "Y"
keys ctrl+shift+t
keys ctrl+d
asked "ファイルの保存"
keys alt+y
asked "ファイルの削除"
keys Return
wait_for "[ ! -e \"$root/c.txt\" ]" || fail "c.txt was not deleted"
trashed c.txt $'Ycharlie\r\n' || fail "the trash does not hold the saved c.txt"

step="delete after the save question: No"
select_item rescued
keys ctrl+t
type_text "N"
keys ctrl+shift+t
keys ctrl+d
asked "ファイルの保存"
keys alt+n
asked "ファイルの削除"
keys Return
wait_for "[ ! -e \"$root/rescued.txt\" ]" || fail "rescued.txt was not deleted"
trashed rescued.txt $'LOCAL2 keep y n\r\n bravo\r\n' || fail "the trash does not hold rescued.txt as saved"

step="an open folder renamed in the tree is still watched"
select_item h
keys F2
sleep 0.3
keys ctrl+a
type_text "k"
keys Return
wait_for "[ -d \"$root/k\" ]" || fail "h was not renamed"
printf 'NEW\r\n' >"$root/k/new.txt"
rm "$root/k/x.txt"
sleep 1.5
# The folder's first note is the new one: the old one is gone from the tree.
select_item k
keys Down ctrl+t
type_text "Z"
keys ctrl+s
expect k/new.txt $'ZNEW\r\n'

step="a folder dropped on its own subfolder is refused in words"
keys ctrl+shift+t
select_item m
from=$(selected_row)
keys Down
onto=$(selected_row)
drag "$from" "$onto"
asked "フォルダの移動"
keys Return
gone "フォルダの移動"
[ -d "$root/m/sub" ] || fail "m moved"

step="a question of the start ends on each ending signal"
kill -STOP "$pid"
for signal in TERM HUP INT; do
  "$program" "$root" & other=$!
  asked "Quillery"
  kill -"$signal" "$other"
  status=0
  wait_for "! kill -0 $other 2>/dev/null" || fail "SIG$signal left the question open"
  wait "$other" || status=$?
  expected=$((128 + $(kill -l "$signal")))
  [ "$status" = "$expected" ] || fail "SIG$signal: the start ended with $status, not $expected"
done
(cd "$HOME" && exec "$program" --choose) & other=$!
asked "ノートのフォルダを選択"
kill -TERM "$other"
wait_for "! kill -0 $other 2>/dev/null" || fail "SIGTERM left the folder dialog open"
kill -CONT "$pid"
kill -TERM "$pid"
wait_for stopped || fail "the program did not end on SIGTERM"
pid=

step="link marks in a long note follow typing, and a link there opens"
long=$data/long
mkdir -p "$long"
awk 'BEGIN { for (i = 0; i < 20000; i++)
  printf "word %d http://example.com/%d/a more text here and there; word %d http://example.com/%d/b tail;\r\n", i, i, i, i }' \
  >"$long/long.txt"
printf '[Directory]\r\nSelected=%s/long.txt\r\n[Link]\r\nShow=True\r\n' "$long" >"$long/Quillery.qli"
start "$long"
# The link colour's pixels in the upper box (its place in an 800x600 window).
marked() {
  import -window "$window" png:- | convert png:- -crop 500x280+270+60 +repage \
    -fill white -fuzz 25% +opaque "#0000FF" -fill black -opaque "#0000FF" \
    -format "%[fx:round(w*h*(1-mean))]" info:-
}
keys ctrl+t ctrl+End
sleep 1
before=$(marked)
[ "$before" -gt 500 ] || fail "no links shown at the end ($before)"
type_text "X"
sleep 1
after=$(marked)
[ "$after" -ge $((before * 9 / 10)) ] || fail "marks went at the end: $before before, $after after"
for _ in $(seq 1 300); do xdotool key Page_Up; done
sleep 1
before=$(marked)
[ "$before" -gt 500 ] || fail "no links shown in the middle ($before)"
type_text "Y"
sleep 1
after=$(marked)
[ "$after" -ge $((before * 9 / 10)) ] || fail "marks went in the middle: $before before, $after after"
# A double-click on a marked link opens it.
spot=$(import -window "$window" png:- | convert png:- -crop 500x280+270+60 +repage -depth 8 txt:- |
  awk -F'[(,)]' 'NR > 1 && !found && $3 + 0 <= 60 && $4 + 0 <= 60 && $5 + 0 >= 200 {
    split($1, p, /[,:]/); found = (p[1] + 270) " " (p[2] + 60) } END { print found }')
[ -n "$spot" ] || fail "no link to click"
xdotool mousemove --window "$window" $spot click --repeat 2 --delay 80 1
wait_for "grep -q '^http://example.com/' \"$opened\"" || fail "the link was not opened"
no_question
kill -TERM "$pid"
wait_for stopped || fail "the program did not end on SIGTERM"
pid=
echo "e2e: safety steps passed"
