#!/usr/bin/env bash
# Japanese typed through a real input method: fcitx5 with mozc (Debian
# fcitx5, fcitx5-mozc and Qt's frontend fcitx5-frontend-qt6) under a virtual
# X server and openbox, in a D-Bus session of its own, driven with xdotool.
# Romaji is typed, converted (Space) and committed (Enter); the bytes saved say
# what arrived. In the note box, next to a link whose mark must stay on it
# while composing; a save in the middle of a composition, which writes what
# is committed and loses nothing; the manuscript; the label editor, where the
# Enter that commits does not end the rename; the search field, where the first
# Enter commits and the next one searches; and a joined paragraph of a 10 MB
# note, which the commit splits. mozc refuses to run as root: run as root,
# the test runs as the user nobody.
set -euo pipefail

program=${1:?usage: e2e_ime.sh path/to/quillery}
e2e_tools="dbus-run-session dbus-send fcitx5 fcitx5-remote openbox import convert cmp"
source "$(dirname "$0")/e2e_lib.sh"
if [ ! -f /usr/share/fcitx5/inputmethod/mozc.conf ] ||
   ! compgen -G "/usr/lib/*/qt6/plugins/platforminputcontexts/*fcitx5*" >/dev/null; then
  echo "e2e: fcitx5-mozc or fcitx5-frontend-qt6 is not installed; skipped" >&2
  exit 77
fi
need_a11y
enter_unprivileged "$0" "$@"
enter_xvfb "$0" "$@"
enter_session_bus "$0" "$@"

# Everything the input method and the program keep goes to the test's own
# folders, never to a real home.
export HOME=$root.home XDG_CONFIG_HOME=$root.home/.config XDG_DATA_HOME=$root.home/.local/share
export XDG_CACHE_HOME=$root.home/.cache XDG_RUNTIME_DIR=$root.run QT_IM_MODULE=fcitx
mkdir -p "$XDG_CONFIG_HOME/fcitx5" "$XDG_DATA_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# mozc in the one group, beside the keyboard; one state for every window, no
# pop-up when it changes.
cat >"$XDG_CONFIG_HOME/fcitx5/profile" <<'EOF'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=mozc

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=mozc
Layout=

[GroupOrder]
0=Default
EOF
printf '[Behavior]\nShareInputState=All\nShowInputMethodInformation=False\n' \
  >"$XDG_CONFIG_HOME/fcitx5/config"

im= wm=
stop_all() {
  [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null
  [ -n "$im" ] && kill "$im" 2>/dev/null
  # The conversion server mozc started for this home (it outlives fcitx5).
  local p
  for p in /proc/[0-9]*; do
    if [ "$(cat "$p/comm" 2>/dev/null)" = mozc_server ] && [ -O "$p" ] &&
       tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qxF "HOME=$HOME"; then
      kill "${p#/proc/}" 2>/dev/null
    fi
  done
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "${a11y_bus:-}" ] && kill "$a11y_bus" 2>/dev/null
  return 0
}
trap stop_all EXIT

openbox --sm-disable >"$root.openbox.log" 2>&1 &
wm=$!
start_a11y_bus
fcitx5 --disable=clipboard,notificationitem,kimpanel,emoji,spell,quickphrase,unicode,wayland,waylandim,xim,fcitx4frontend,ibusfrontend,imselector \
  >"$root.fcitx5.log" 2>&1 &
im=$!
# Its name on the bus first: asked before, the bus would start another fcitx5.
owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.fcitx.Fcitx5 2>/dev/null | grep -q "boolean true"
}
wait_for owned && wait_for '[ -n "$(fcitx5-remote 2>/dev/null | grep -x "[12]")" ]' ||
  fail "fcitx5 did not start: $(tail -5 "$root.fcitx5.log")"

# mozc for the window that has the keyboard (and, the state being shared, for
# every other).
use_mozc() {
  fcitx5-remote -s mozc
  wait_for '[ "$(fcitx5-remote -n)" = mozc ] && [ "$(fcitx5-remote)" = 2 ]' ||
    fail "mozc is not the input method: $(fcitx5-remote -n), state $(fcitx5-remote)"
}
# Romaji through mozc: typed (a composition), converted, committed.
compose() { xdotool type --delay 60 "$1"; sleep 0.5; }
to_kanji() { keys space; sleep 0.3; }
commit() { keys Return; sleep 0.3; }
# Keys past the input method, and back.
direct() { fcitx5-remote -c; sleep 0.2; }
japanese() { use_mozc; sleep 0.2; }
focused() { a11y focus; }

# The link colour Qt draws links in (pure blue) in the note box: "left right
# top bottom" of where it lies, searched within "x y width height" of the
# window (the upper box, or one line of it).
link_colour() {
  local area=($1)
  import -window "$window" png:- |
    convert png:- -crop "${area[2]}x${area[3]}+${area[0]}+${area[1]}" +repage -depth 8 txt:- |
    awk -F'[(,)]' -v x0="${area[0]}" -v y0="${area[1]}" '
      NR > 1 && $3 + 0 <= 60 && $4 + 0 <= 60 && $5 + 0 >= 200 {
        split($1 "," $2, p, /[,:]/); x = p[1] + x0; y = p[2] + y0
        if (l == "" || x < l) l = x; if (x > r) r = x
        if (t == "" || y < t) t = y; if (y > b) b = y
      }
      END { if (l != "") print l, r, t, b }'
}
# The link's place while and after composing before it: moved right by the
# composition, as long as it was (waited for: the input method answers in
# its own time).
link_moved_right() {
  local now=() was=$((line[1] - line[0])) is
  for _ in $(seq 1 50); do
    now=($(link_colour "255 ${line[2]} 600 $((line[3] - line[2] + 1))"))
    if [ ${#now[@]} = 4 ]; then
      is=$((now[1] - now[0]))
      [ "${now[0]}" -ge $((line[0] + 20)) ] && [ "$is" -ge $((was - 3)) ] &&
        [ "$is" -le $((was + 3)) ] && return 0
    fi
    sleep 0.1
  done
  [ ${#now[@]} = 4 ] || fail "the link is not drawn as a link $1"
  fail "the link's mark lies at ${now[0]}..${now[1]} $1, not moved right of ${line[0]}..${line[1]}"
}

printf 'http://example.com/\r\nsecond\r\n' >"$root/links.txt"
printf '[Directory]\r\nSelected=%s/links.txt\r\n[Link]\r\nShow=True\r\n' "$root" >"$root/Quillery.qli"

step="the input method converts"
start "$root"
use_mozc
keys ctrl+t
line=($(link_colour "255 40 600 250"))
[ ${#line[@]} = 4 ] || fail "the link is not shown as one"
compose nihongo
link_moved_right "during the composition"
to_kanji
commit
link_moved_right "once committed"

step="a save during a composition"
# mozc keeps Ctrl+S while it composes (a key of its own there): nothing is
# saved, nothing lost. The toolbar's save button saves what is committed; the
# composition stays, and is saved once committed.
compose desu
keys ctrl+s
sleep 0.5
grep -q nihongo "$root/links.txt" && fail "mozc passed the keys through unconverted"
has "$root/links.txt" $'http://example.com/\r\nsecond\r\n' || fail "Ctrl+S saved during the composition"
save_button=$(a11y where "push button" 上書き保存) || fail "no save button"
xdotool mousemove $save_button click 1
expect links.txt $'日本語http://example.com/\r\nsecond\r\n'
commit
keys ctrl+s
expect links.txt $'日本語ですhttp://example.com/\r\nsecond\r\n'

step="the manuscript"
keys ctrl+t
compose nihongo
to_kanji
commit
keys ctrl+s
expect main.txt "日本語"

step="the label editor"
keys ctrl+t F2 Home
compose nihongo
to_kanji
commit
sleep 0.5
[ -f "$root/links.txt" ] || fail "the Enter that committed ended the rename"
keys Return
expect_names "" "日本語links.txt "

step="the search field"
keys ctrl+shift+f
compose desu
commit
wait_for '[ "$(focused)" = $'"'"'text\t検索語\tです'"'"' ]' || fail "after the committing Enter: $(focused)"
keys Return
wait_for '[ "$(focused | cut -f1,2)" = $'"'"'list\t検索結果'"'"' ]' ||
  fail "the second Enter did not search: $(focused)"
keys Return
keys Escape Escape ctrl+t
direct
type_text "X"
keys ctrl+s
japanese
expect "日本語links.txt" $'日本語Xhttp://example.com/\r\nsecond\r\n'
kill -TERM "$pid"
wait_for stopped || fail "the program did not end on SIGTERM"

step="a joined paragraph of a 10 MB note"
# More than 16,384 lines: loaded joined, up to 32 lines to a paragraph. The
# composition begins in the fourth line; its commit is the first edit there.
big=$root.big
mkdir "$big"
awk 'BEGIN { for (i = 1; i <= 230000; i++) printf "第%06d行 灯台守の記録 keeper notes\r\n", i }' >"$big/big.txt"
awk 'NR == 4 { $0 = "日本語" $0 } { print }' "$big/big.txt" >"$root.expected"
printf '[Directory]\r\nSelected=%s/big.txt\r\n' "$big" >"$big/Quillery.qli"
start "$big"
use_mozc
keys ctrl+t ctrl+Home Down Down Down Home
compose nihongo
to_kanji
commit
keys ctrl+s
wait_for "cmp -s \"$big/big.txt\" \"$root.expected\"" ||
  fail "the 10 MB note was not saved with 日本語 at the start of its fourth line: $(cmp "$big/big.txt" "$root.expected" 2>&1)"

kill -TERM "$pid"
wait_for stopped || fail "the program did not end on SIGTERM"
pid=
echo "e2e: input method steps passed"
