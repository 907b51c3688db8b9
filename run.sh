#!/usr/bin/env bash
# Sets up (packages, build) and starts Quillery. Without an argument it opens a
# copy of the sample notebook kept in your data directory; with one it passes it
# on (a notes directory or a .qli settings file).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/setup.sh"

# What the program needs at run time, as the package has it: a Japanese font
# among others, so the menus and messages are readable on a bare system.
quillery_install_packages "${QUILLERY_PACKAGES[@]}" "${QUILLERY_RUNTIME_PACKAGES[@]}" \
  "${QUILLERY_RUNTIME_RECOMMENDS[@]}"
quillery_build quillery

if [ $# -eq 0 ]; then
  sample=${XDG_DATA_HOME:-$HOME/.local/share}/quillery/sample
  if [ ! -d "$sample" ]; then
    mkdir -p "$(dirname "$sample")"
    cp -R "$QUILLERY_SOURCE_DIR/examples/notebook" "$sample.partial"
    mv "$sample.partial" "$sample"
    echo "Sample notebook copied to $sample"
  fi
  set -- "$sample"
fi
exec "$QUILLERY_BUILD_DIR/src/app/quillery" "$@"
