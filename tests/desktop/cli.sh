#!/usr/bin/env bash
# The built program answers --help and --version on standard output and exits
# with 0 without a display: no X server, no Wayland, no Qt platform chosen; an
# unknown option gets one line on standard error and status 2.
set -euo pipefail

program=${1:?usage: cli.sh path/to/quillery}
fail() { echo "cli: $*" >&2; exit 1; }

run() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@" 2>"$errors"
}

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT

out=$(run --version) || fail "--version exited with $?"
[ "$out" = "Quillery 1.0.4.0" ] || fail "--version printed '$out'"
[ ! -s "$errors" ] || fail "--version wrote to standard error: $(cat "$errors")"

# A path before it changes nothing; no directory is opened or created.
out=$(run ./no-such-notebook --version) || fail "path --version exited with $?"
[ "$out" = "Quillery 1.0.4.0" ] || fail "path --version printed '$out'"
[ ! -e ./no-such-notebook ] || fail "--version created the root directory"

out=$(run --help) || fail "--help exited with $?"
case $out in
  "Usage: quillery [--choose] [NOTES-DIRECTORY | SETTINGS-FILE.qli]"*) ;;
  *) fail "--help printed: $out" ;;
esac
grep -q -- '--version' <<<"$out" || fail "--help does not mention --version"
[ ! -s "$errors" ] || fail "--help wrote to standard error: $(cat "$errors")"

# An option the program does not know is refused in one line, with status 2,
# and the argument after it is not opened as a notebook.
status=0
out=$(run --foo ./no-such-notebook) || status=$?
[ "$status" = 2 ] || fail "--foo exited with $status, not 2"
[ -z "$out" ] || fail "--foo printed '$out'"
[ "$(cat "$errors")" = "quillery: オプション --foo はありません。使い方は quillery --help で表示されます。" ] ||
  fail "--foo wrote: $(cat "$errors")"
[ ! -e ./no-such-notebook ] || fail "--foo opened the next argument as a notebook"

# An answer that cannot be written is a failure, not a silent success.
if [ -w /dev/full ]; then
  if run --version >/dev/full; then fail "--version into a full disk exited with 0"; fi
  grep -q 'cannot write' "$errors" || fail "no message for a failed write"
fi
echo "cli: --help, --version and an unknown option answer without a display"
