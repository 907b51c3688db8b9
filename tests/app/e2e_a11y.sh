#!/usr/bin/env bash
# What a screen reader finds in the real program: its accessibility tree read
# through AT-SPI (at-spi2-core, python3-pyatspi) under a virtual X server with
# a D-Bus session of its own. tests/app/a11y.py holds one check per window:
# the main window's panes, named in Japanese, with the tree's items and both
# boxes' text and caret; the search bar after a search; a question's text and
# buttons.
#
# Another window is checked the same way: a function for it in a11y.py
# (@check("name"), finding the window by its title), and here a step that
# opens the window, runs "a11y check name ..." and closes it again.
set -euo pipefail

program=${1:?usage: e2e_a11y.sh path/to/quillery}
e2e_tools="dbus-run-session"
source "$(dirname "$0")/e2e_lib.sh"
need_a11y
enter_xvfb "$0" "$@"
enter_session_bus "$0" "$@"
start_a11y_bus

mkdir "$root/Ideas"
printf 'alpha\r\nbeta\r\n' >"$root/a.txt"
printf 'an idea\r\n' >"$root/Ideas/b.txt"
printf '原稿の一行目\r\n' >"$root/main.txt"
printf '[Directory]\r\nSelected=%s/a.txt\r\n' "$root" >"$root/Quillery.qli"
check() { a11y check "$@" || fail "what a screen reader reads is wrong (above)"; }

step="the main window"
start "$root"
check main "$root" $'alpha\nbeta\n' $'原稿の一行目\n' Ideas a.txt default.txt main.txt

step="the caret of the note box"
keys ctrl+t ctrl+End
check caret "$root" ノート 11
keys Up
check caret "$root" ノート 6
keys ctrl+shift+t

step="the search bar"
keys ctrl+shift+f
type_text "beta"
keys Return
sleep 1
check search "$root" beta "a.txt (1 行)" "a.txt:2: beta"
keys Escape Escape

step="a question"
keys ctrl+d
dialog "ファイルの削除"
check messagebox "ファイルの削除" "a.txt を削除します" OK キャンセル
keys Escape
answered
[ -f "$root/a.txt" ] || fail "a.txt was deleted"

step="the history dialog"
keys ctrl+t End
type_text " saved"
keys ctrl+s
sleep 0.5
keys alt+f i
dialog "履歴 - a.txt"
check history "履歴 - a.txt" 1 この版に戻す 閉じる
keys Escape

kill -TERM "$pid"
wait_for stopped || fail "the program did not end on SIGTERM"
kill "$a11y_bus" 2>/dev/null || true
echo "e2e: accessibility steps passed"
