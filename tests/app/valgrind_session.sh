#!/usr/bin/env bash
# The real program under valgrind's memcheck, which sees what the uninstrumented
# Qt libraries do with memory the program hands them: a short session under a
# virtual X server with links shown, new notes made while a note full of links
# is shown, typing, saving, links switched off and on, notes switched, closed.
# Any invalid read or write, or a use of uninitialised memory, fails the test.
set -euo pipefail
[ -n "${QUILLERY_E2E_TRACE:-}" ] && set -x

program=${1:?usage: valgrind_session.sh path/to/quillery}
e2e_tools="valgrind"
source "$(dirname "$0")/e2e_lib.sh"
enter_xvfb "$0" "$@"
log=$root.log
launcher="valgrind -q --error-exitcode=9 --num-callers=30 --log-file=$log
  --suppressions=$(dirname "$0")/../sanitizers/valgrind.supp"
startTimeout=180
slow() { sleep 2; }

mkdir "$root/chapter"
for i in $(seq 1 40); do
  printf 'line %d https://example.com/%d and mail me%d@example.org\r\n' "$i" "$i" "$i"
done >"$root/default.txt"
printf '[Link]\r\nShow=True\r\n[Directory]\r\nSelected=%s/chapter\r\n' "$root" >"$root/Quillery.qli"

step="start under valgrind"
start "$root"
slow

step="new notes with links shown"
keys ctrl+n
slow
keys ctrl+n
slow
wait_for "[ \"\$(ls \"$root/chapter\" | wc -l)\" = 2 ]" || fail "Ctrl+N made no notes"

step="type and save"
keys ctrl+t
type_text "see http://example.com/new and more"
keys ctrl+s
slow
note=$(ls "$root/chapter" | while read -r n; do [ -s "$root/chapter/$n" ] && echo "$n"; done)
[ -n "$note" ] || fail "Ctrl+S saved nothing"
expect "chapter/$note" "see http://example.com/new and more"

step="links off and on, refreshed"
keys alt+v l
slow
keys alt+v l
slow
keys alt+e
keys Escape Escape

step="switch notes"
keys ctrl+shift+t Down Up
slow
keys ctrl+t
type_text " more"

step="close, answering the save question"
keys alt+f x
dialog "ファイルの保存"
keys y
wait_for stopped || { sleep 20; stopped; } || fail "the program did not end"
status=0
wait "$pid" || status=$?
pid=
if [ "$status" -ne 0 ]; then
  cat "$log" >&2
  fail "the program ended with status $status (9: valgrind found errors)"
fi
[ ! -s "$log" ] || { cat "$log" >&2; fail "valgrind reported"; }
echo "valgrind session: no errors"
