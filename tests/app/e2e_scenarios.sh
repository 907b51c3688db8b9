#!/usr/bin/env bash
# A user's session with the real program under a virtual X server, driven with
# xdotool: make a folder and notes and rename them by editing their labels, type,
# switch notes answering the save question both ways, copy a note into a folder
# through the folder dialog, copy text into the manuscript, delete a note,
# close, start again, and end by SIGTERM with unsaved text. After every step the
# disk must hold exactly what the user expects.
set -euo pipefail

program=${1:?usage: e2e_scenarios.sh path/to/quillery}
source "$(dirname "$0")/e2e_lib.sh"
enter_xvfb "$0" "$@"

# --- A folder, renamed by editing its label
step="new folder"
start "$root"
keys ctrl+f
wait_for "[ -n \"\$(names)\" ]" || fail "Ctrl+F made no folder"
made=$(names)
[ -d "$root/${made% }" ] || fail "Ctrl+F made \"$made\", not a folder"
step="rename the folder"
keys F2 ctrl+a
type_text "chapter"
keys Return
expect_names "" "chapter "

# --- Two notes at the top, renamed the same way (the extension is added)
step="new note alpha"
keys Home ctrl+n
wait_for "[ \"\$(names | wc -w)\" = 2 ]" || fail "Ctrl+N made no note"
keys F2 ctrl+a
type_text "alpha"
keys Return
expect_names "" "alpha.txt chapter "
expect alpha.txt ""

step="type and save alpha"
keys ctrl+t
type_text "first text"
keys ctrl+s
expect alpha.txt "first text"

step="new note beta"
keys ctrl+shift+t Home ctrl+n
wait_for "[ \"\$(names | wc -w)\" = 3 ]" || fail "Ctrl+N made no second note"
keys F2 ctrl+a
type_text "beta"
keys Return
expect_names "" "alpha.txt beta.txt chapter "

# --- Switching notes: the save question, answered No, then Yes. A new note
# goes in by its first name (digits of the time), so beta stands above alpha.
step="switch away, answer No"
keys ctrl+t
type_text "not kept"
keys ctrl+shift+t Down
dialog "ファイルの保存"
# Escape is no answer to a Yes/No question: the question stays.
keys Escape
dialog "ファイルの保存"
keys n
no_dialog "ファイルの保存"
answered
expect beta.txt ""
expect alpha.txt "first text"

step="switch away, answer Yes"
keys Up
sleep 0.3
keys ctrl+t
type_text "kept"
keys ctrl+shift+t Down
dialog "ファイルの保存"
keys Return
answered
expect beta.txt "kept"
expect alpha.txt "first text"

# --- Copy alpha into the folder: Edit > Copy to folder, the folder dialog
# opens on alpha's folder (the top); Down reaches "chapter", Return is OK.
step="copy to folder"
xdotool windowfocus --sync "$window"
keys alt+e f
dialog "フォルダの選択"
keys Down Return
dialog "ファイルのコピー"
keys Return
answered
expect chapter/alpha.txt "first text"
expect alpha.txt "first text"
expect_names chapter "alpha.txt "

# --- alpha's text into the manuscript: Edit > Copy to manuscript, then save
step="copy to the manuscript"
xdotool windowfocus --sync "$window"
keys ctrl+t ctrl+a alt+e y ctrl+s
expect main.txt "first text"
expect alpha.txt "first text"

# --- Delete beta with confirmation (the copy sorted the top folder: alpha,
# then beta, below the opened "chapter")
step="delete"
keys ctrl+shift+t Down
sleep 0.3
keys ctrl+d
dialog "ファイルの削除"
keys Return
answered
expect_names "" "alpha.txt chapter "
expect chapter/alpha.txt "first text"

# --- Close and start again: everything is where it was
step="close"
xdotool windowfocus --sync "$window"
keys alt+f x
wait_for stopped || fail "the window did not close from the File menu"
wait "$pid" || fail "the program exited with status $?"
pid=
[ -f "$root/Quillery.qli" ] || fail "no settings file after closing"
step="restart"
start "$root"
expect_names "" "alpha.txt chapter "
expect alpha.txt "first text"
expect main.txt "first text"

# --- SIGTERM with unsaved text: saved without a question, and the program ends
step="SIGTERM with unsaved text"
keys ctrl+t ctrl+a
type_text "typed before logout"
kill -TERM "$pid"
wait_for stopped || fail "the program did not end after SIGTERM"
wait "$pid" || fail "the program exited with status $? after SIGTERM"
pid=
tr -d "\r" <"$root/Quillery.qli" | grep -q "^Selected=$root/" ||
  fail "the settings were not written on SIGTERM"
shown=$(tr -d "\r" <"$root/Quillery.qli" | sed -n "s|^Selected=$root/||p")
# A folder selected shows the default document.
[ -d "$root/$shown" ] && shown=default.txt
expect "$shown" "typed before logout"
# --- SIGTERM while the save question is open: the text is saved, the program ends
step="SIGTERM with the save question open"
start "$root"
keys ctrl+t ctrl+a
type_text "typed while asked"
keys ctrl+shift+t Up
dialog "ファイルの保存"
kill -TERM "$pid"
wait_for stopped || fail "the program did not end after SIGTERM"
wait "$pid" || fail "the program exited with status $? after SIGTERM"
pid=
expect "$shown" "typed while asked"

echo "e2e: folder and notes made and renamed, save question both ways, copy to folder," \
  "manuscript, delete, restart and SIGTERM with unsaved text (also while asked) all passed"
