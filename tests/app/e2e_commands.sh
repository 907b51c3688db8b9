#!/usr/bin/env bash
# Every command of the main menu, of the two context menus and every key of the
# accelerator table, once each, with real input: the built program under a
# virtual X server, driven with xdotool (menus by their mnemonics, dialogs by
# keys sent to the focused window). After each one the disk, the settings file
# or what the desktop was asked to open says whether it did its work. Then
# the faults of the real window: a right click that must not move the focus,
# Escape in the font dialog, SIGTERM with a dialog open, a bare settings file
# name, a typed \xNN in a label, a window larger than the screen.
set -euo pipefail
[ -n "${QUILLERY_E2E_TRACE:-}" ] && set -x

program=${1:?usage: e2e_commands.sh path/to/quillery}
e2e_screen=1280x1024
source "$(dirname "$0")/e2e_lib.sh"
enter_xvfb "$0" "$@"

# A home of its own: what the program writes there is seen.
export HOME=$root.home
mkdir -p "$HOME"

# What the program hands the desktop to open is written down instead.
opened=$root.opened
mkdir -p "$root.bin"
cat >"$root.bin/xdg-open" <<EOF
#!/bin/sh
echo "\$1" >>"$opened"
EOF
chmod +x "$root.bin/xdg-open"
export PATH="$root.bin:$PATH"
: >"$opened"
was_opened() { wait_for "grep -qF -- \"$1\" \"$opened\"" || fail "the desktop was not asked to open $1"; }

# --- The notebook
mkdir -p "$root/Ideas" "$root/dest"
printf 'plot of the story http://example.com/plot\r\n' >"$root/Ideas/plot.txt"
printf 'alpha\r\n' >"$root/a.txt"
printf 'bravo\r\n' >"$root/b.txt"
printf 'manuscript\r\n' >"$root/main.txt"
printf 'welcome\r\n' >"$root/default.txt"
printf '[Directory]\r\nSelected=%s/a.txt\r\n' "$root" >"$root/Quillery.qli"

# Which pane has the keyboard (the program starts with the tree): Ctrl+T and
# Ctrl+Shift+T move it, and focus_pane gets there the short way.
focus=tree
focus_pane() {
  local panes=(tree box1 box2) from to i
  for i in 0 1 2; do [ "${panes[$i]}" = "$focus" ] && from=$i; [ "${panes[$i]}" = "$1" ] && to=$i; done
  while [ "$from" != "$to" ]; do keys ctrl+t; from=$(((from + 1) % 3)); done
  focus=$1
}
# Selects a visible tree item by the start of its label (the tree's own
# type-ahead), from the top.
select_item() {
  focus_pane tree
  keys Home
  xdotool type --delay 30 "$1"
  sleep 0.6
}
# Closes an expanded folder, so the type-ahead finds the items below it again.
collapse() { select_item "$1"; keys Left; }
menu() { keys "alt+$1"; sleep 0.2; keys "$2"; }
select_left() { xdotool key --clearmodifiers --repeat "$1" --delay 10 shift+Left; sleep 0.2; }
context_menu() { keys Menu; sleep 0.3; keys "$1"; }
answer() { dialog "$1"; keys "$2"; answered; }
# The text of a box, through Ctrl+S: the note shown above or the manuscript.
saved() { keys ctrl+s; expect "$1" "$2"; }

step="start with a trailing separator"
start "$root/"
[ "$(xdotool getwindowname "$window")" = "Quillery - $root/" ] || fail "title $(xdotool getwindowname "$window")"

# --- File menu
step="File > new folder"
select_item Ideas
menu f f
wait_for "[ \$(find \"$root/Ideas\" -mindepth 1 -type d | wc -l) = 1 ]" || fail "no folder made in Ideas"
keys Escape
step="File > new document"
select_item b.txt
menu f n
wait_for "[ \$(ls \"$root\" | grep -c '^20.*\.txt$') = 1 ]" || fail "no document made"
new_doc=$(ls "$root" | grep '^20.*\.txt$')
step="File > rename"
menu f m
keys ctrl+a
type_text "charlie"
keys Return
wait_for "[ -f \"$root/charlie.txt\" ] && [ ! -e \"$root/$new_doc\" ]" || fail "not renamed"
step="File > overwrite save"
focus_pane box1
type_text "typed"
menu f s
expect charlie.txt "typed"
step="File > open"
select_item charlie
menu f o
was_opened "$root/charlie.txt"
step="File > save the manuscript as"
menu f a
dialog "名前を付けて保存"
keys ctrl+a
type_text "$root/copy.txt"
keys Return
answered
expect copy.txt "manuscript"$'\r\n'
# Qt's file dialog keeps its history in a settings file of its own: not here.
[ ! -e "$HOME/.config" ] || fail "the save dialog wrote $(find "$HOME/.config")"

# --- Edit menu, on the note above
step="Edit > select all, copy, paste"
focus_pane box1
menu e a
menu e c
keys End
menu e p
saved charlie.txt "typedtyped"
step="Edit > cut"
menu e a
menu e t
saved charlie.txt ""
step="Edit > undo, redo"
menu e u
saved charlie.txt "typedtyped"
menu e r
saved charlie.txt ""
menu e u
saved charlie.txt "typedtyped"
step="Edit > search the notebook"
menu e s
type_text "dtyp"
keys Return
sleep 1
keys Return Escape Escape
focus=tree
focus_pane box1
type_text "X"
saved charlie.txt "typeXed"
menu e u
step="Edit > find next, find previous"
keys ctrl+End
menu e b
type_text "Y"
saved charlie.txt "typeYed"
menu e u
keys ctrl+Home
menu e n
type_text "Z"
saved charlie.txt "typeZed"
menu e u
saved charlie.txt "typedtyped"
step="Edit > copy to the manuscript"
menu e a
focus_pane box2
keys ctrl+End
focus_pane box1
menu e y
saved main.txt "manuscript"$'\r\n'"typedtyped"
step="Edit > move to the manuscript"
menu e a
menu e v
saved charlie.txt ""
expect main.txt "manuscript"$'\r\n'"typedtypedtypedtyped"
step="Edit > copy all to the manuscript"
select_item a.txt
focus_pane box1
menu e l
saved main.txt "manuscript"$'\r\n'"typedtypedtypedtypedalpha"$'\r\n'
step="Edit > insert path"
focus_pane box1
keys ctrl+End
menu e h
dialog "文書またはフォルダの選択"
keys Home Down Down Return
answered
saved a.txt "alpha"$'\r\n'"./Ideas"
step="Edit > copy to folder"
select_item b.txt
menu e f
dialog "フォルダの選択"
keys Home Down Return
answered
answer "ファイルのコピー" Return
expect dest/b.txt "bravo"$'\r\n'
step="Edit > move to folder"
select_item charlie
menu e m
dialog "フォルダの選択"
keys Home Down Return
answered
answer "ファイルの移動" Return
wait_for "[ -f \"$root/dest/charlie.txt\" ] && [ ! -e \"$root/charlie.txt\" ]" || fail "not moved"
step="Edit > delete"
select_item copy
menu e d
answer "ファイルの削除" Return
wait_for "[ ! -e \"$root/copy.txt\" ]" || fail "not deleted"

# --- View menu
step="View > toolbar and status bar"
menu v t
menu v s
menu v t
menu v s
step="View > font"
menu v f
dialog "フォント"
keys Return
answered
step="View > show links, refresh, open"
menu v l
select_item Ideas
keys Right
xdotool type --delay 30 plot
sleep 0.6
focus_pane box1
menu v u
keys ctrl+End Left
select_left 23  # http://example.com/plot
menu v o
was_opened "http://example.com/plot"

# --- Help menu
step="Help > topics"
menu h h
was_opened "index.html"
step="Help > about"
menu h a
dialog "バージョン情報 Quillery"
keys Escape
answered

# --- The tree's context menu (the key that opens it)
step="tree menu: new folder, new document, rename, delete"
select_item dest
context_menu f
wait_for "[ \$(find \"$root/dest\" -mindepth 1 -type d | wc -l) = 1 ]" || fail "no folder made in dest"
keys Escape
select_item dest
context_menu n
wait_for "[ \$(ls \"$root/dest\" | grep -c '^20.*\.txt$') = 1 ]" || fail "no document made in dest"
context_menu m
keys ctrl+a
type_text "delta"
keys Return
wait_for "[ -f \"$root/dest/delta.txt\" ]" || fail "not renamed by the tree menu"
context_menu d
answer "ファイルの削除" Return
wait_for "[ ! -e \"$root/dest/delta.txt\" ]" || fail "not deleted by the tree menu"
step="tree menu: copy and move to a folder"
select_item a.txt
context_menu c
dialog "フォルダの選択"
keys Home Down Return
answered
answer "ファイルのコピー" Return
expect dest/a.txt "alpha"$'\r\n'"./Ideas"
collapse dest
printf 'bravo moved\r\n' >"$root/b.txt"
select_item b.txt
context_menu v
dialog "フォルダの選択"
keys Home Down Return
answered
answer "ファイルの移動" Return
answer "ファイルの上書き" y
wait_for "[ ! -e \"$root/b.txt\" ]" || fail "not moved by the tree menu"
expect dest/b.txt "bravo moved"$'\r\n'
collapse dest

# --- The text boxes' context menu (the key that opens it)
step="text menu: select all, copy, paste, undo, cut"
select_item a.txt
focus_pane box1
keys ctrl+End
context_menu a
context_menu c
keys ctrl+End
context_menu p
saved a.txt "alpha"$'\r\n'"./Ideasalpha"$'\r\n'"./Ideas"
context_menu u
saved a.txt "alpha"$'\r\n'"./Ideas"
context_menu e
saved a.txt "alpha"$'\r\n'"./Ideasalpha"$'\r\n'"./Ideas"
context_menu u
saved a.txt "alpha"$'\r\n'"./Ideas"
context_menu a
context_menu t
saved a.txt ""
context_menu u
saved a.txt "alpha"$'\r\n'"./Ideas"
step="text menu: to the manuscript, insert path"
context_menu a
context_menu y
context_menu l
context_menu a
context_menu v
saved a.txt ""
expect main.txt "manuscript"$'\r\n'"typedtypedtypedtypedalpha"$'\r\n'"alpha"$'\r\n'"./Ideasalpha"$'\r\n'"./Ideasalpha"$'\r\n'"./Ideas"
context_menu h
dialog "文書またはフォルダの選択"
keys Home Down Return
answered
saved a.txt "./dest"
step="text menu: links"
context_menu s
context_menu s
type_text " http://example.com/new"
context_menu r
select_left 22  # http://example.com/new
context_menu o
was_opened "http://example.com/new"
keys ctrl+a
type_text "./dest"
saved a.txt "./dest"

# --- The accelerator table
step="keys: Ctrl+N, Ctrl+F, Ctrl+O, Ctrl+D"
select_item dest
keys ctrl+n
wait_for "[ \$(ls \"$root/dest\" | grep -c '^20.*\.txt$') = 1 ]" || fail "Ctrl+N made no document"
keys Escape
keys ctrl+f
wait_for "[ \$(find \"$root/dest\" -mindepth 1 -maxdepth 1 -type d | wc -l) = 2 ]" || fail "Ctrl+F made no folder"
keys Escape
collapse dest
select_item a.txt
keys ctrl+o
was_opened "$root/a.txt"
select_item dest
keys Right Down
keys ctrl+d
answer "フォルダの削除" Return
wait_for "[ \$(find \"$root/dest\" -mindepth 1 -maxdepth 1 -type d | wc -l) = 1 ]" || fail "Ctrl+D deleted no folder"
step="keys: copy, cut, paste, undo and redo in their two forms"
collapse dest
select_item a.txt
focus_pane box1
keys ctrl+a ctrl+c End ctrl+v
saved a.txt "./dest./dest"
keys ctrl+a ctrl+Insert End shift+Insert
saved a.txt "./dest./dest./dest./dest"
keys ctrl+a ctrl+x
saved a.txt ""
keys ctrl+z
saved a.txt "./dest./dest./dest./dest"
keys ctrl+a shift+Delete
saved a.txt ""
keys alt+BackSpace
saved a.txt "./dest./dest./dest./dest"
keys ctrl+y
saved a.txt ""
keys ctrl+z
saved a.txt "./dest./dest./dest./dest"
keys ctrl+shift+z
saved a.txt ""
keys ctrl+z
saved a.txt "./dest./dest./dest./dest"
step="keys: Ctrl+I, Ctrl+E, Ctrl+J, Ctrl+L, Ctrl+R reach no pane"
keys End ctrl+i ctrl+e ctrl+j ctrl+l ctrl+r
saved a.txt "./dest./dest./dest./dest"
step="keys: Ctrl+T, Ctrl+Shift+T, F1"
keys ctrl+t
focus=box2
keys ctrl+shift+t
focus=box1
type_text "!"
saved a.txt "./dest./dest./dest./dest!"
keys F1
was_opened "index.html#text"

# --- The faults of the real window
step="a right click keeps the focus"
eval "$(xdotool getwindowgeometry --shell "$window")"
focus_pane box1
xdotool mousemove $((X + 60)) $((Y + 140)) click 3
sleep 0.5
keys Escape
keys ctrl+d
no_dialog "ファイルの削除"
no_dialog "フォルダの削除"
xdotool mousemove $((X + 600)) $((Y + HEIGHT - 60)) click 3
sleep 0.5
keys Escape
type_text "?"
saved a.txt "./dest./dest./dest./dest!?"
grep -q "?" "$root/main.txt" && fail "typed into the manuscript after a right click on it"

step="Escape in the font dialog"
menu v f
dialog "フォント"
keys Escape
no_dialog "フォント"
answered

step="a typed escape in a label is text"
select_item a.txt
keys F2 ctrl+a
type_text 'a\x80b'
keys Return
wait_for "[ -f \"$root/a x80b.txt\" ]" || fail "the label was not taken as typed: $(ls "$root")"

step="SIGTERM with a dialog open"
# save first? (y/n), menu keys, the window that opens
for open in "n:v f:フォント" "n:e f:ファイルの保存" "y:e f:フォルダの選択" "y:h a:バージョン情報 Quillery" \
  "y:f a:名前を付けて保存"; do
  IFS=: read -r save menu_keys title <<<"$open"
  focus_pane box1
  type_text "+"
  [ "$save" = y ] && keys ctrl+s
  menu $menu_keys
  dialog "$title"
  kill -TERM "$pid"
  wait_for stopped || fail "the program did not end on SIGTERM with \"$title\" open"
  wait "$pid" || fail "the program exited with status $? after SIGTERM with \"$title\" open"
  pid=
  grep -q "+" "$root/a x80b.txt" || fail "the text typed before SIGTERM was not saved"
  start "$root"
  focus=tree
done

step="quit from the menu writes the settings"
menu v l
menu f x
wait_for stopped || fail "File > quit did not end the program"
wait "$pid" || fail "the program exited with status $?"
pid=
# Links were shown since View > show links; the menu switched them off.
grep -q "^Show=False" "$root/Quillery.qli" || fail "the link switch was not written"
grep -q "^\[Font\]" "$root/Quillery.qli" || fail "the font chosen was not written"

step="a bare settings file name"
(cd "$root" && "$program" mine.qli) &
pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name "^Quillery - " | head -n1) || true
[ -n "$window" ] || fail "no window for mine.qli"
[ "$(xdotool getwindowname "$window")" = "Quillery - $root" ] || fail "title $(xdotool getwindowname "$window")"
kill -TERM "$pid"
wait_for stopped || fail "did not end"
wait "$pid" || true
pid=
[ -f "$root/mine.qli" ] || fail "mine.qli was not written in the notebook"

step="a window larger than the screen"
printf '[Main Window]\r\nWidth=2000\r\nHeight=1600\r\n' >"$root/Quillery.qli"
start "$root"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -le 1280 ] && [ "$HEIGHT" -le 1024 ] || fail "the window is ${WIDTH}x${HEIGHT} on a 1280x1024 screen"
kill -TERM "$pid"
wait_for stopped || fail "did not end"
wait "$pid" || true
pid=

step="the default window at a device pixel ratio of 2"
rm -f "$root/Quillery.qli"
QT_SCALE_FACTOR=2 start "$root"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -le 1280 ] && [ "$HEIGHT" -le 1024 ] || fail "the window is ${WIDTH}x${HEIGHT} on a 1280x1024 screen"
kill -TERM "$pid"
wait_for stopped || fail "did not end"
wait "$pid" || true
pid=

echo "e2e: every menu command, both context menus and the accelerator keys worked with real input," \
  "and so did the real window's focus, dialogs, labels and size"
