#!/usr/bin/env bash
# debian_package.sh package SOURCE OUT VERSION ID: makes the Debian package with
#   SOURCE/scripts/package.sh into OUT (emptied first) and checks its name, its
#   control fields, its file list and what its files hold.
# debian_package.sh lintian SOURCE OUT VERSION ID: runs lintian on that package;
#   an error fails, and so does a warning the README does not list as kept.
# Both exit 77 (skipped) when the tools they need are not installed.
set -euo pipefail

mode=${1:?usage: debian_package.sh package|lintian SOURCE OUT VERSION ID}
source_dir=${2:?}
out=${3:?}
version=${4:?}
id=${5:?}

fail() { echo "package: $*" >&2; exit 1; }
skip() { echo "package: skipped, $*"; exit 77; }

command -v dpkg-deb >/dev/null || skip "dpkg-deb is not installed"
arch=$(dpkg --print-architecture)
deb=$out/quillery_${version}_${arch}.deb
# The run-time lists the package must carry.
# shellcheck source=../../scripts/setup.sh
source "$source_dir/scripts/setup.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The Depends field as one relation a line.
relations() { dpkg-deb -f "$deb" "$1" | sed 's/, */\n/g'; }
has_relation() { grep -qxF -- "$2" <(relations "$1"); }

check_fields() {
  local field expected value
  # Fields with one right value.
  while read -r field expected; do
    value=$(dpkg-deb -f "$deb" "$field")
    [ "$value" = "$expected" ] || fail "$field is '$value', not '$expected'"
  done <<EOF
Package quillery
Version $version
Architecture $arch
Section editors
Priority optional
EOF
  dpkg-deb -f "$deb" Maintainer | grep -qE '^[^<>]+ <[^<>@ ]+@[^<>@ ]+\.[a-z]+>$' ||
    fail "Maintainer is not a name and an address: $(dpkg-deb -f "$deb" Maintainer)"
  dpkg-deb -f "$deb" Installed-Size | grep -qE '^[1-9][0-9]*$' || fail "no Installed-Size"
  local description
  description=$(dpkg-deb -f "$deb" Description)
  [ -n "$(head -n 1 <<<"$description")" ] || fail "the Description has no summary"
  [ "$(wc -l <<<"$description")" -ge 3 ] || fail "the Description has no long description"

  # What the program loads or shows at run time, named as such: a Japanese font
  # (either), Qt's SVG and X11 plugins, Qt's translations.
  local relation
  for relation in "fonts-noto-cjk | fonts-ipafont-gothic" libqt6svg6 libqt6gui6 \
      qt6-translations-l10n; do
    has_relation Depends "$relation" || fail "Depends lacks '$relation': $(dpkg-deb -f "$deb" Depends)"
  done
  # The list run.sh installs is the list the package depends on and recommends.
  for relation in "${QUILLERY_RUNTIME_PACKAGES[@]}"; do
    has_relation Depends "$relation" || fail "Depends lacks '$relation' of setup.sh"
  done
  [ "$(relations Recommends)" = "$(printf '%s\n' "${QUILLERY_RUNTIME_RECOMMENDS[@]}")" ] ||
    fail "Recommends is '$(dpkg-deb -f "$deb" Recommends)', not setup.sh's list"
  has_relation Recommends xdg-utils || fail "Recommends lacks xdg-utils"
  # Qt's frontend of the input method fcitx5, without which no Japanese is typed there.
  [ "$(relations Suggests)" = "$(printf '%s\n' "${QUILLERY_RUNTIME_SUGGESTS[@]}")" ] ||
    fail "Suggests is '$(dpkg-deb -f "$deb" Suggests)', not setup.sh's list"
  has_relation Suggests fcitx5-frontend-qt6 || fail "Suggests lacks fcitx5-frontend-qt6"
  # The libraries the program links, computed by dpkg-shlibdeps with the
  # versions they must have at least.
  local library
  for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
    relations Depends | grep -qE "^${library//+/\\+} \(>= [^)]+\)$" ||
      fail "Depends lacks a computed '$library (>= ...)': $(dpkg-deb -f "$deb" Depends)"
  done
}

check_files() {
  local listing
  listing=$(dpkg-deb -c "$deb")
  # Every entry belongs to root, lies under /usr and has the usual mode.
  local mode owner path
  while read -r mode owner _ _ _ path; do
    [ "$owner" = root/root ] || fail "$path belongs to $owner"
    case $path in ./usr/*) ;; *) fail "$path lies outside /usr" ;; esac
    case $mode:$path in
      drwxr-xr-x:*/ | -rwxr-xr-x:./usr/bin/quillery | -rw-r--r--:*) ;;
      *) fail "$path has mode $mode" ;;
    esac
  done <<<"$listing"

  # Exactly these files: the program, where the desktop and man look, the help
  # pages the program opens, and Debian's documentation files.
  local expected
  expected=$(
    {
      printf '%s\n' ./usr/bin/quillery \
        "./usr/share/applications/$id.desktop" \
        "./usr/share/metainfo/$id.metainfo.xml" \
        ./usr/share/icons/hicolor/scalable/apps/quillery.svg \
        ./usr/share/man/man1/quillery.1.gz \
        ./usr/share/doc/quillery/copyright \
        ./usr/share/doc/quillery/changelog.gz
      for file in "$source_dir"/res/help/*; do
        echo "./usr/share/quillery/help/$(basename "$file")"
      done
    } | sort)
  local actual
  actual=$(awk '$1 !~ /^d/ { print $6 }' <<<"$listing" | sort)
  [ "$actual" = "$expected" ] ||
    fail "the files differ from the expected ones:$(diff <(echo "$expected") <(echo "$actual") | grep '^[<>]')"
}

check_contents() {
  local root=$work/root
  dpkg-deb -x "$deb" "$root"
  # The packaged program is this version, runs from its place, and is stripped.
  local said
  said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/quillery" --version) ||
    fail "the packaged program failed on --version"
  [ "$said" = "Quillery $version" ] || fail "the packaged program says '$said'"
  if readelf -S "$root/usr/bin/quillery" | grep -qE '\.(symtab|debug_info)'; then
    fail "the packaged program is not stripped"
  fi
  # The desktop's files are the project's own.
  cmp -s "$root/usr/share/applications/$id.desktop" "$source_dir/res/$id.desktop" ||
    fail "the desktop entry is not res/$id.desktop"
  cmp -s "$root/usr/share/metainfo/$id.metainfo.xml" "$source_dir/res/$id.metainfo.xml" ||
    fail "the AppStream record is not res/$id.metainfo.xml"
  cmp -s "$root/usr/share/icons/hicolor/scalable/apps/quillery.svg" "$source_dir/res/icons/quillery.svg" ||
    fail "the icon is not res/icons/quillery.svg"
  for file in "$source_dir"/res/help/*; do
    cmp -s "$root/usr/share/quillery/help/$(basename "$file")" "$file" ||
      fail "help file $(basename "$file") differs from res/help"
  done
  # Debian's documentation: a changelog of this version and the licence.
  zcat "$root/usr/share/doc/quillery/changelog.gz" | head -n 1 |
    grep -qF "quillery ($version) " || fail "the changelog does not start with $version"
  grep -qx 'License: Expat' "$root/usr/share/doc/quillery/copyright" ||
    fail "the copyright file names no licence"
  grep -qF 'THE SOFTWARE IS PROVIDED "AS IS"' "$root/usr/share/doc/quillery/copyright" ||
    fail "the copyright file lacks the licence text"
  zcat "$root/usr/share/man/man1/quillery.1.gz" | grep -qF "Quillery $version" ||
    fail "the manual page is not of $version"
}

case $mode in
package)
  command -v dpkg-shlibdeps >/dev/null ||
    skip "dpkg-shlibdeps is not installed (Debian: dpkg-dev; ./test.sh installs it)"
  rm -rf "$out"
  start=$SECONDS
  QUILLERY_PACKAGE_DIR=$out "$source_dir/scripts/package.sh" >"$work/log" 2>&1 ||
    { cat "$work/log"; fail "scripts/package.sh failed"; }
  echo "package: scripts/package.sh took $((SECONDS - start)) s"
  made=$(tail -n 1 "$work/log")
  [ "$made" = "$deb" ] || { cat "$work/log"; fail "package.sh made '$made', not $deb"; }
  [ "$(ls -A "$out")" = "$(basename "$deb")" ] || fail "$out holds more than the package: $(ls -A "$out")"
  check_fields
  check_files
  check_contents
  echo "package: $deb has the fields and files it must"
  ;;
lintian)
  command -v lintian >/dev/null || skip "lintian is not installed"
  [ -f "$deb" ] || skip "no package was made"
  report=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v '^running with root privileges') || true
  echo "$report"
  if grep -q '^E: ' <<<"$report"; then fail "lintian reports errors"; fi
  # A warning kept must be named in the README's section on the package.
  section=$(sed -n '/^## Installing the package/,/^## /p' "$source_dir/README.md")
  [ -n "$section" ] || fail "README.md has no section 'Installing the package'"
  for tag in $(sed -n 's/^W: [^:]*: \([a-z0-9-]*\).*/\1/p' <<<"$report" | sort -u); do
    grep -qF "\`$tag\`" <<<"$section" || fail "lintian warns '$tag', which README.md does not list"
  done
  echo "lintian: no errors, no warnings the README does not list"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
