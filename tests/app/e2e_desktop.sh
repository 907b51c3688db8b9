#!/usr/bin/env bash
# Living beside the desktop and other programs, with the real program under a
# virtual X server driven by xdotool: a delete goes to the trash, notes made or
# changed by another program show at once, a second start on an open notebook
# leaves the one window and ends, a window that does not answer is asked
# about, and --choose asks for the notebook's folder.
set -euo pipefail

program=${1:?usage: e2e_desktop.sh path/to/quillery}
e2e_tools="import convert"
source "$(dirname "$0")/e2e_lib.sh"
enter_xvfb "$0" "$@"

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export XDG_DATA_HOME=$data/share HOME=$data/home
mkdir -p "$HOME"

mkdir "$root/dest"
printf 'alpha\r\n' >"$root/a.txt"
printf 'bravo\r\n' >"$root/b.txt"
printf '[Directory]\r\nSelected=%s/a.txt\r\n' "$root" >"$root/Quillery.qli"

answer() { dialog "$1"; keys "$2"; answered; }
windows() { xdotool search --onlyvisible --name "^Quillery - " 2>/dev/null | wc -l; }
# Starts the program in the background as $other, without waiting for a window.
start_other() { "$program" "$@" & other=$!; }
other_ended() {
  local status=0
  wait_for "! kill -0 $other 2>/dev/null" || fail "the other start did not end"
  wait "$other" || status=$?
  [ "$status" = "$1" ] || fail "the other start ended with $status, not $1"
}

step="delete to the trash"
start "$root"
keys ctrl+d
answer "ファイルの削除" Return
wait_for "[ ! -e \"$root/a.txt\" ]" || fail "a.txt was not deleted"
has "$XDG_DATA_HOME/Trash/files/a.txt" $'alpha\r\n' || fail "a.txt is not in the trash"
grep -qx "Path=$root/a.txt" "$XDG_DATA_HOME/Trash/info/a.txt.trashinfo" ||
  fail "a.txt has no trash information"

step="a note made by another program"
# The tree has the keyboard, on b.txt since a.txt went; without the watching,
# Down would reach default.txt.
printf 'charlie' >"$root/c.txt"
sleep 1.5
keys Down ctrl+t
type_text "X"
keys ctrl+s
expect c.txt "Xcharlie"

step="the open note changed by another program"
# The box keeps the keyboard: the reload comes from the watching, not a focus.
printf 'changed' >"$root/c.txt"
sleep 1.5
type_text "Y"
keys ctrl+s
expect c.txt "Ychanged"
keys ctrl+shift+t

step="drag a note onto a folder"
# c.txt is selected; dest (empty) opens when selected, which moves no row.
from=$(selected_row)
keys Home Down
onto=$(selected_row)
drag "$from" "$onto"
answer "ファイルの移動" Return
wait_for "[ ! -e \"$root/c.txt\" ]" || fail "c.txt was not moved"
expect dest/c.txt "Ychanged"

step="drag a note onto a folder with Ctrl: a copy"
# dest, open now, shows c.txt below it; b.txt is found by its name.
keys Home
xdotool type --delay 30 "b"
from=$(selected_row)
drag "$from" "$onto" ctrl
answer "ファイルのコピー" Return
expect dest/b.txt $'bravo\r\n'
expect b.txt $'bravo\r\n'

step="a drop outside the tree does nothing"
drag "$from" "600 300"
no_dialog "ファイルの移動"
expect b.txt $'bravo\r\n'

step="a second start on the open notebook"
start_other "$root/"
other_ended 0
kill -0 "$pid" || fail "the first window is gone"
[ "$(windows)" = 1 ] || fail "a second window opened"

step="another notebook opens beside it"
# Neither has ever been moved: both would open at the same place. The second
# opens a step down and right of the first.
mkdir "$data/other"
start_other "$data/other"
wait_for '[ "$(windows)" = 2 ]' || fail "the other notebook did not open"
corner() {
  local id
  id=$(xdotool search --onlyvisible --name "^Quillery - $1\$" | head -n1)
  xdotool getwindowgeometry "$id" | sed -n 's/^ *Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p'
}
first=($(corner "$root")) second=($(corner "$data/other"))
[ "${second[0]}" -ge $((first[0] + 16)) ] && [ "${second[1]}" -ge $((first[1] + 16)) ] ||
  fail "the second window opened at ${second[*]}, on top of the first at ${first[*]}"
kill -TERM "$other"
other_ended 0

step="a window that does not answer"
kill -STOP "$pid"
start_other "$root"
answer "Quillery" alt+n
other_ended 0
[ "$(windows)" = 1 ] || fail "No opened a window"
start_other "$root"
answer "Quillery" alt+y
wait_for '[ "$(windows)" = 2 ]' || fail "Yes opened no window"
kill -TERM "$other"
other_ended 0
kill -CONT "$pid"

step="--choose, cancelled"
# Nothing at all: no notebook's files, and not Qt's file dialog's history.
before=$(cd "$HOME" && find . | sort)
(cd "$HOME" && exec "$program" --choose) & other=$!
answer "ノートのフォルダを選択" Escape
other_ended 0
[ "$(cd "$HOME" && find . | sort)" = "$before" ] ||
  fail "a cancelled --choose wrote $(cd "$HOME" && find . | sort | grep -vxF "$before")"

step="--choose, a folder chosen"
mkdir "$data/chosen"
(cd "$HOME" && exec "$program" --choose) & other=$!
dialog "ノートのフォルダを選択"
xdotool type --delay 20 "$data/chosen"
keys Return
wait_for "xdotool search --onlyvisible --name \"^Quillery - $data/chosen\$\" >/dev/null" ||
  fail "the chosen notebook did not open"
[ -f "$data/chosen/main.txt" ] || fail "the chosen notebook has no main.txt"
kill -TERM "$other"
other_ended 0

kill -TERM "$pid"
wait_for stopped || fail "the program did not end on SIGTERM"
echo "e2e: desktop steps passed"
