#!/usr/bin/env bash
# Sets up (packages, build with tests) and runs the whole test suite, the
# smoke test of the real program under a virtual X server included.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/setup.sh"

quillery_install_packages "${QUILLERY_PACKAGES[@]}"
quillery_build
ctest --test-dir "$QUILLERY_BUILD_DIR" --output-on-failure -j2 "$@"
