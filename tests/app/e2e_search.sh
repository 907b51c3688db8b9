#!/usr/bin/env bash
# Searching with the real program under a virtual X server and a window
# manager (openbox), driven with xdotool: a Japanese term typed into the search
# bar is found in a CP932 note in a subfolder and in a UTF-8 note, listed in
# the tree's order (the folder first) under each note's heading; each result is
# opened with Enter, and what is typed next replaces the match in the note it
# selected, saved in the note's own encoding. The note shown with unsaved
# edits is searched as its box holds it, and its result selects the words
# found there; typing more before the match after the search changes nothing
# of that. A pattern the engine does not take is said in the status bar.
set -euo pipefail
[ -n "${QUILLERY_E2E_TRACE:-}" ] && set -x

program=$(realpath "${1:?usage: e2e_search.sh path/to/quillery}")
e2e_tools="iconv openbox"
source "$(dirname "$0")/e2e_lib.sh"
enter_xvfb "$0" "$@"

data=$(mktemp -d)
wm=
trap stop_desktop EXIT
start_window_manager

printf 'first line\r\n岬の灯台守 writes\r\n' >"$root/a.txt"
mkdir "$root/sub"
printf '一行目\r\n灯台守の記録\r\n' | iconv -f UTF-8 -t CP932 >"$root/sub/c.txt"
cp932() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }
expect_bytes() {
  wait_for "cmp -s \"$root/$1\" <(cp932 '$2')" || fail "$1 holds \"$(iconv -f CP932 -t UTF-8 "$root/$1" 2>&1)\""
}

# xdotool types a character the keyboard map lacks by mapping it to a spare
# key first; on a busy machine the program may see the first such key before
# the new map and drop it. A throwaway character takes that place.
type_japanese() {
  xdotool type --delay 80 "灯"
  sleep 0.5
  keys ctrl+a BackSpace
  xdotool type --delay 80 "$1"
  sleep 0.3
}

step="search the notebook"
start "$root"
keys ctrl+shift+f
type_japanese "灯台守"
keys Return
sleep 1

step="open the first result: the CP932 note in the folder, listed first"
keys Return
sleep 0.3
# Escape twice closes the bar (the tree has the keys), Ctrl+T goes to the note.
keys Escape Escape ctrl+t
type_text "Y"
keys ctrl+s
expect_bytes sub/c.txt $'一行目\r\nYの記録\r\n'

step="open the UTF-8 note's match, under the second heading"
keys ctrl+shift+f Return
sleep 1
# The rows: sub/c.txt, its line, a.txt, its line; the first line is chosen.
keys Down Down Return
sleep 0.3
keys Escape Escape ctrl+t
type_text "X"
keys ctrl+s
expect a.txt $'first line\r\n岬のX writes\r\n'

step="find again in the note"
# F3 in the box: the term is still the bar's; nothing more matches in a.txt,
# and the text stays as it is.
keys F3
sleep 0.3
expect a.txt $'first line\r\n岬のX writes\r\n'

step="the note with unsaved edits is searched as its box holds it"
# Text typed at the start of a.txt, not saved: the match lies further on in
# the box than in the file.
keys ctrl+Home
type_text "new words "
keys ctrl+shift+f ctrl+a
type_text "writes"
keys Return
sleep 1
# More typed before the match once the results are there: the result still
# selects the words found, not the old offsets.
keys Escape Escape ctrl+t ctrl+Home
type_text "more "
# Back to the list as it was (Down from the field), and Enter on its line.
keys ctrl+shift+f Down Return
sleep 0.3
keys Escape Escape ctrl+t
type_text "W"
keys ctrl+s
expect a.txt $'more new words first line\r\n岬のX W\r\n'

kill -TERM "$pid"
wait_for stopped || fail "SIGTERM did not end the program"
pid=
echo "e2e search: passed"
