# Shared set-up of the commands (sourced, not run): the package lists, installing
# the Debian packages that are missing, and configuring and building in build/.
# Quick when everything is there: a dpkg query and an incremental build.

QUILLERY_SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QUILLERY_BUILD_DIR=${QUILLERY_BUILD_DIR:-$QUILLERY_SOURCE_DIR/build}

# What building and testing need. Qt Widgets needs the GL headers for its CMake
# package; the platform plugins give the program a window under X; Qt's own
# translations give its buttons and dialogs Japanese texts; libxcb1-dev asks
# the X server where the program's other windows lie; libgit2 writes the
# history of saves (a git repository; CMake finds it with pkg-config); RE2
# matches the notebook search's patterns in time linear in the text (found
# with pkg-config too); the desktop tools check the installed desktop entry
# and AppStream record.
QUILLERY_PACKAGES=(
  cmake ninja-build g++ clang ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-qpa-plugins libgl-dev qt6-translations-l10n
  libxcb1-dev
  libgtest-dev libgmock-dev libbenchmark-dev libgit2-dev libssl-dev zlib1g-dev libre2-dev
  xvfb xauth xdotool
  desktop-file-utils appstream
)
# What only the test command needs: clang's runtime for the fuzz targets
# (libFuzzer and its sanitizers; g++'s own sanitizer runtime comes with g++),
# valgrind, which checks what the uninstrumented Qt does with our memory, what
# the package tests use: dpkg-shlibdeps (dpkg-dev) and lintian, and ImageMagick,
# whose screenshots tell the end-to-end tests where the tree's selected row is
# and where a link is drawn. Typing through a real input method takes fcitx5
# with mozc and Qt's frontend for it, in a D-Bus session of its own
# (dbus-daemon, dbus-bin) under a window manager (openbox); reading what a
# screen reader reads takes the accessibility bus (at-spi2-core) and pyatspi.
QUILLERY_TEST_PACKAGES=(libclang-rt-dev valgrind dpkg-dev lintian imagemagick
  fcitx5 fcitx5-mozc fcitx5-frontend-qt6 dbus-daemon dbus-bin openbox
  at-spi2-core python3-pyatspi)

# What the built program needs at run time beyond the libraries it links, in
# Debian's relation syntax: run.sh installs these and the package depends on
# them (cmake/Package.cmake reads this list), so the two cannot disagree.
# Without a Japanese font every menu and note is drawn as empty boxes; Qt loads
# its SVG icon engine and image plugin (libqt6svg6) and its X11 platform plugin
# (libqt6gui6) by name, which dpkg-shlibdeps cannot see; without Qt's own
# translations its buttons and dialogs stay English.
QUILLERY_RUNTIME_PACKAGES=(
  "fonts-noto-cjk | fonts-ipafont-gothic"
  libqt6svg6 libqt6gui6 libqt6network6 qt6-translations-l10n
)
# Recommended with the package: the desktop's "open" for links and documents.
QUILLERY_RUNTIME_RECOMMENDS=(xdg-utils)
# Suggested: Qt's frontend of the input method fcitx5, for typing Japanese
# (Qt's own plugin for ibus comes with libqt6gui6).
QUILLERY_RUNTIME_SUGGESTS=(fcitx5-frontend-qt6)

# quillery_install_packages package...: installs those not installed yet. An
# argument "a | b" is met by either; when neither is there the first is
# installed, as apt chooses for the package's alternatives.
quillery_install_packages() {
  local missing=() package choice choices met
  for package in "$@"; do
    IFS='|' read -r -a choices <<<"${package// /}"
    met=0
    for choice in "${choices[@]}"; do
      if dpkg-query -W -f='${Status}' "$choice" 2>/dev/null | grep -q 'ok installed'; then
        met=1
        break
      fi
    done
    [ "$met" = 1 ] || missing+=("${choices[0]}")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
    "${missing[@]}"
}

# quillery_build [targets...]: configure once, then build the targets (all when
# none are given). The test suite is always configured, so the run and the test
# command share one build directory without reconfiguring each other. Further
# configure options (the sanitizer and fuzz builds) come from the array
# QUILLERY_CMAKE_OPTIONS and win over these defaults. QUILLERY_JOBS sets the
# number of compile jobs (default: every core, at least two).
quillery_build() {
  if [ ! -f "$QUILLERY_BUILD_DIR/build.ninja" ]; then
    cmake -S "$QUILLERY_SOURCE_DIR" -B "$QUILLERY_BUILD_DIR" -G Ninja \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLERY_BUILD_TESTS=ON -DQUILLERY_BUILD_BENCH=ON \
      ${QUILLERY_CMAKE_OPTIONS[@]+"${QUILLERY_CMAKE_OPTIONS[@]}"}
  fi
  local jobs=${QUILLERY_JOBS:-}
  if [ -z "$jobs" ]; then
    jobs=$(nproc 2>/dev/null || echo 2)
    [ "$jobs" -gt 2 ] || jobs=2
  fi
  local targets=()
  for target in "$@"; do targets+=(--target "$target"); done
  cmake --build "$QUILLERY_BUILD_DIR" -j "$jobs" "${targets[@]}"
}
