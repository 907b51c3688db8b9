#!/usr/bin/env bash
# A note is found again by what it is, not by its path, in the real window
# under a window manager (openbox), with real input: the unsaved text of a
# killed run is never written through a link that another user put in the
# note's place meanwhile, not by Ctrl+S, not at the end of the session; after
# a restore the tree shows the restored note, so a key or a click on another
# note shows that one; 元の場所に保存 after another program deleted the shown
# note brings the note back into the tree.
set -euo pipefail
[ -n "${QUILLERY_E2E_TRACE:-}" ] && set -x

program=$(realpath "${1:?usage: e2e_identity.sh path/to/quillery}")
e2e_tools="openbox dbus-run-session"
source "$(dirname "$0")/e2e_lib.sh"
enter_a11y_desktop "$0" "$@"

# Another local user, where there is one to be (as root, nobody): what a
# user who may write in a shared folder of the notebook does.
as_other() {
  if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
    setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups "$@"
  else
    "$@"
  fi
}
kill_program() {
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
}
# Into the note box with a click, whoever had the keyboard.
into_box() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove --window "$window" $((WIDTH * 2 / 3)) $((HEIGHT / 4)) click 1
  sleep 0.3
}
settings() { printf '[Directory]\r\nSelected=%s\r\n' "$1" >"$root/Quillery.qli"; }

mkdir -p "$root/shared" "$root/notes"
chmod 0755 "$root"
chmod 0777 "$root/shared"
printf 'note\r\n' >"$root/shared/n.txt"
chmod 0666 "$root/shared/n.txt"
printf 'default\r\n' >"$root/default.txt"
printf 'wiki\r\n' >"$root/notes/wiki.txt"
printf 'charlie\r\n' >"$root/c.txt"
secret=$HOME/.profile-of-the-user
printf 'export KEPT=1\n' >"$secret"
chmod 0644 "$secret"

step="a link put in the note's place after a kill is never written through"
settings "$root/shared/n.txt"
start "$root"
keys ctrl+t
type_text "typed "
sleep 1.5  # on disk: the journal syncs within a second
kill_program
as_other rm "$root/shared/n.txt"
as_other ln -s "$secret" "$root/shared/n.txt"
start "$root"
dialog "保存されていない変更"
keys Return
gone "保存されていない変更"
answered
keys ctrl+s
asked "ファイルの保存"
keys alt+n
gone "ファイルの保存"
has "$secret" $'export KEPT=1\n' || fail "the file behind the link holds \"$(cat "$secret")\""
# The session ends: the text goes where recovered texts go, never through the link.
kill -TERM "$pid"
wait_for stopped || fail "the program did not end on SIGTERM"
pid=
has "$secret" $'export KEPT=1\n' || fail "the end of the session wrote through the link"
[ -L "$root/shared/n.txt" ] || fail "the link was replaced"
grep -rq '^typed note' "$XDG_DATA_HOME/quillery/recovered" || fail "the restored text was not kept"

step="after a restore the tree shows the restored note"
rm "$root/shared/n.txt"
settings "$root/notes/wiki.txt"
start "$root"
dialog "保存できなかったテキスト"  # the recovered text is told of
keys Return
answered
keys ctrl+t
type_text "kept "
sleep 1.5
kill_program
settings "$root/default.txt"
start "$root"
dialog "保存されていない変更"
keys Return
gone "保存されていない変更"
answered
# A click on default.txt in the tree: the restored note, shown above, is
# saved first, and default.txt takes its place.
at=$(a11y where "tree item" default.txt 2>/dev/null || a11y where "table cell" default.txt) ||
  fail "no item default.txt in the tree"
xdotool mousemove $at click 1
asked "ファイルの保存"
keys alt+y
gone "ファイルの保存"
keys ctrl+t
type_text "D"
keys ctrl+s
expect notes/wiki.txt $'kept wiki\r\n'
expect default.txt $'Ddefault\r\n'

step="元の場所に保存 after another program deleted the note brings it back into the tree"
keys ctrl+shift+t
select_item c
keys ctrl+t
type_text "kept "
rm "$root/c.txt"
at=
for _ in $(seq 1 50); do
  at=$(a11y where "push button" 元の場所に保存 2>/dev/null) && break
  sleep 0.2
done
[ -n "$at" ] || fail "no button 元の場所に保存"
xdotool mousemove $at click 1
expect c.txt $'kept charlie\r\n'
sleep 0.5
check main "$root" $'kept charlie\n' "" default.txt c.txt notes
kill -TERM "$pid"
wait_for stopped || fail "the program did not end on SIGTERM"
pid=
echo "e2e: identity steps passed"
