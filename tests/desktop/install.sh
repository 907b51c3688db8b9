#!/usr/bin/env bash
# install.sh install  BUILD PREFIX ID: installs BUILD into PREFIX (emptied
#   first) and checks that the program, its help, its icon, the desktop entry,
#   the AppStream record and the manual page are where the desktop and man
#   look for them.
# install.sh validate BUILD PREFIX ID: checks the installed entry and record
#   with desktop-file-validate and appstreamcli; exits 77 (skipped) when either
#   tool is missing.
set -euo pipefail

mode=${1:?usage: install.sh install|validate BUILD PREFIX ID}
build=${2:?}
prefix=${3:?}
id=${4:?}
desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml

fail() { echo "install: $*" >&2; exit 1; }

case $mode in
install)
  rm -rf "$prefix"
  cmake --install "$build" --prefix "$prefix" >/dev/null
  for file in bin/quillery share/quillery/help/index.html share/quillery/help/help.css \
      share/icons/hicolor/scalable/apps/quillery.svg \
      "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
      share/doc/quillery/LICENSE share/man/man1/quillery.1.gz; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
  done
  [ -x "$prefix/bin/quillery" ] || fail "bin/quillery is not executable"
  # What the entry names must be what was installed.
  grep -qx 'Exec=quillery --choose %f' "$desktop" || fail "the entry does not start quillery"
  grep -qx 'Icon=quillery' "$desktop" || fail "the entry does not name the icon quillery"
  grep -q '^Name\[ja\]=' "$desktop" || fail "the entry has no Japanese name"
  grep -q '^Comment\[ja\]=' "$desktop" || fail "the entry has no Japanese comment"
  grep -q "<id>$id</id>" "$metainfo" || fail "the record's id is not $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the record does not launch $id.desktop"
  # The installed program runs and knows its version, without a display.
  version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/quillery" --version) ||
    fail "the installed program failed on --version"
  [ "$version" = "Quillery 1.0.4.0" ] || fail "the installed program says '$version'"
  echo "install: everything is in $prefix"
  ;;
validate)
  missing=()
  for tool in desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "validate: skipped, not installed: ${missing[*]} (Debian: desktop-file-utils, appstream)"
    exit 77
  fi
  desktop-file-validate "$desktop"
  appstreamcli validate --no-net "$metainfo"
  # The record and the entry together, as software centres read them.
  appstreamcli validate-tree --no-net "$prefix"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
