#!/usr/bin/env bash
# A new user's first steps in the real window under a window manager
# (openbox), driven by xdotool, with the accessibility tree (AT-SPI) telling
# where the parts lie: the bar above a scrolled note fits inside the box at
# several widths; redo by its keys and menu items; the delete, copy and move
# confirmations say where the note goes; a right click beside a short label
# opens the menu of its row; a notebook opened beside a stopped window, and
# two opened at the same moment, never lie on top of each other; SIGTERM ends
# a start whose error box is open; text typed at the end of a 10 MB note stays
# in view.
set -euo pipefail
[ -n "${QUILLERY_E2E_TRACE:-}" ] && set -x

program=$(realpath "${1:?usage: e2e_firststeps.sh path/to/quillery}")
e2e_tools="openbox import convert dbus-run-session"
source "$(dirname "$0")/e2e_lib.sh"
enter_a11y_desktop "$0" "$@"


mkdir -p "$root/研究"
for i in $(seq 1 120); do printf '長いノートの %d 行目 line %d of a note that scrolls\r\n' "$i" "$i"; done >"$root/long.txt"
printf 'bravo\r\n' >"$root/b.txt"
printf '[Directory]\r\nSelected=%s/long.txt\r\n' "$root" >"$root/Quillery.qli"

step="the bar above a scrolled note fits inside the box"
start "$root"
keys ctrl+t
type_text "typed "
printf 'changed elsewhere\r\n' >>"$root/long.txt"
sleep 1.5
for width in 800 1200 560; do
  xdotool windowsize "$window" "$width" 600
  sleep 1
  check bar "$root" ノート 読み込み直す このまま編集を続ける
done
# Its last button is whole where the bar shows it: a click there answers.
at=$(a11y where "push button" このまま編集を続ける) || fail "no button このまま編集を続ける"
xdotool mousemove $at click 1
sleep 0.5
a11y check bar "$root" ノート 2>/dev/null && fail "the bar stayed after its button was clicked"
xdotool windowsize "$window" 800 600
sleep 0.5
# The keyboard stayed with the note: typing goes on there, not into the
# manuscript.
type_text "Z"
keys ctrl+s
wait_for "head -c 7 \"$root/long.txt\" | grep -qx 'typed Z'" || fail "the note does not begin with \"typed Z\""
[ ! -s "$root/main.txt" ] || fail "typed into the manuscript: $(cat "$root/main.txt")"

step="redo: Ctrl+Y, Ctrl+Shift+Z and the menus' やり直し"
keys ctrl+shift+t
select_item b
keys ctrl+t End
type_text "1"
keys ctrl+z ctrl+y
keys ctrl+z ctrl+shift+z
keys ctrl+z alt+e r
# The text's own menu (the menu key), やり直し by its mnemonic there.
keys ctrl+z Menu e
keys ctrl+s
expect b.txt $'bravo1\r\n'

step="the confirmations say where the note goes"
keys ctrl+shift+t
select_item b
keys ctrl+d
asked "ファイルの削除"
check messagebox "ファイルの削除" "移動先: ごみ箱" OK キャンセル
keys Escape
gone "ファイルの削除"
from=$(selected_row)
keys Home Down
onto=$(selected_row)
select_item b
drag "$from" "$onto"
asked "ファイルの移動"
check messagebox "ファイルの移動" "移動先: 研究" OK キャンセル
keys Escape
gone "ファイルの移動"
drag "$from" "$onto" ctrl
asked "ファイルのコピー"
check messagebox "ファイルのコピー" "コピー先: 研究" OK キャンセル
keys Escape
gone "ファイルのコピー"
[ -f "$root/b.txt" ] && [ ! -e "$root/研究/b.txt" ] || fail "a cancelled question changed the notebook"

step="a right click beside a short label opens its row's menu"
# long.txt selected, the keyboard in the tree; b.txt's row, right of its label.
select_item long
row=($from)
xdotool mousemove --window "$window" 235 "${row[1]}" click 3
sleep 0.6
keys d
asked "ファイルの削除"
check messagebox "ファイルの削除" "ファイル b.txt を削除します。" OK キャンセル
keys Escape
gone "ファイルの削除"
[ -f "$root/b.txt" ] || fail "b.txt went"
kill -TERM "$pid"
wait_for stopped || fail "the program did not end on SIGTERM"
pid=

step="a notebook opened beside a stopped one opens clear of it"
corner() {
  local id
  id=$(xdotool search --onlyvisible --name "^Quillery - $1\$" | head -n1)
  [ -n "$id" ] || return 1
  xdotool getwindowgeometry "$id" | sed -n 's/^ *Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p'
}
apart() {
  local a b
  a=($(corner "$1")) b=($(corner "$2"))
  [ "${#a[@]}" = 2 ] && [ "${#b[@]}" = 2 ] || fail "the windows of $1 and $2 are not both there"
  [ $(((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]))) -ge 256 ] ||
    fail "$2 lies on top of $1: at ${b[*]} and ${a[*]}"
}
mkdir "$data/one" "$data/two" "$data/three" "$data/four"
start "$data/one"
first=$pid
kill -STOP "$first"
"$program" "$data/two" &
second=$!
wait_for "corner \"$data/two\" >/dev/null" || fail "two did not open"
sleep 0.5
apart "$data/one" "$data/two"
kill -CONT "$first"
kill -TERM "$first" "$second"

step="two notebooks opened at the same moment"
"$program" "$data/three" &
third=$!
"$program" "$data/four" &
fourth=$!
wait_for "corner \"$data/three\" >/dev/null && corner \"$data/four\" >/dev/null" ||
  fail "three and four did not both open"
sleep 2.5
apart "$data/three" "$data/four"
kill -TERM "$third" "$fourth"
wait_for "! kill -0 $first 2>/dev/null && ! kill -0 $second 2>/dev/null && ! kill -0 $third 2>/dev/null && ! kill -0 $fourth 2>/dev/null" ||
  fail "the windows did not end on SIGTERM"

step="SIGTERM while a start-up error box is open"
"$program" "$data/no-such-folder" &
pid=$!
asked "エラー"
kill -TERM "$pid"
wait_for stopped || fail "the program went on after SIGTERM"
status=0
wait "$pid" || status=$?
pid=
[ "$status" = 143 ] || fail "the program ended with $status, not 143"
! xdotool search --onlyvisible --name "^Quillery - " >/dev/null 2>&1 || fail "its window opened"

step="text typed at the end of a 10 MB note stays in view"
big=$data/big
mkdir "$big"
awk 'BEGIN { for (i = 1; i <= 230000; i++) printf "第%06d行 灯台守の記録 keeper notes\r\n", i }' >"$big/big.txt"
printf '[Directory]\r\nSelected=%s/big.txt\r\n[Text Window]\r\nHeight=237\r\n' "$big" >"$big/Quillery.qli"
start "$big"
box=$(a11y extents text ノート) || fail "no box ノート"
box=($box)
# A run of full blocks (U+2588) typed: where it lies in the box and how tall
# it is drawn, found as the one dark area wider than any letter.
marker() {
  import -window root png:- | convert png:- -crop "${box[2]}x${box[3]}+${box[0]}+${box[1]}" +repage \
    -colorspace gray -threshold 40% -negate -morphology Erode Rectangle:25x1 -format "%@" info:-
}
keys ctrl+t ctrl+End
xdotool type --delay 60 "████"
sleep 0.8
typed=$(marker)
keys ctrl+Home ctrl+End
sleep 0.8
whole=$(marker)
# The same run, shown again by moving there: as tall as it was while typing,
# so nothing of it lay below the box.
[[ "$typed" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "what was typed is not in view ($typed)"
typedHeight=${BASH_REMATCH[2]}
[[ "$whole" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "the end of the note is not in view ($whole)"
[ "$typedHeight" -ge "${BASH_REMATCH[2]}" ] && [ "${BASH_REMATCH[2]}" -ge 8 ] ||
  fail "what was typed lay partly below the box: $typed while typing, $whole shown"
kill -TERM "$pid"
wait_for stopped || fail "the program did not end on SIGTERM"
pid=
kill "$a11y_bus" 2>/dev/null || true
echo "e2e: first steps passed"
