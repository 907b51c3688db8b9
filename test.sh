#!/usr/bin/env bash
# Sets up (packages, build with tests) and runs the whole test suite, the
# smoke test of the real program under a virtual X server included. Then the
# suite runs again in build-asan/ under AddressSanitizer and
# UndefinedBehaviorSanitizer, and each fuzz target runs for a bounded time
# (scripts/fuzz.sh). Arguments go to ctest in both passes and skip fuzzing;
# QUILLERY_SKIP_SANITIZERS=1 leaves out the sanitizer pass and fuzzing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/setup.sh"

quillery_install_packages "${QUILLERY_PACKAGES[@]}" "${QUILLERY_TEST_PACKAGES[@]}"
quillery_build
ctest --test-dir "$QUILLERY_BUILD_DIR" --output-on-failure -j2 "$@"

if [ "${QUILLERY_SKIP_SANITIZERS:-0}" = 1 ]; then
  exit 0
fi

# -O1 keeps the instrumented build quick to compile and the reports readable.
(
  QUILLERY_BUILD_DIR=$QUILLERY_SOURCE_DIR/build-asan
  QUILLERY_CMAKE_OPTIONS=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g"
                          -DQUILLERY_SANITIZE=address,undefined -DQUILLERY_BUILD_BENCH=OFF)
  quillery_build
  ctest --test-dir "$QUILLERY_BUILD_DIR" --output-on-failure -j2 "$@"
)

if [ $# -eq 0 ]; then
  "$QUILLERY_SOURCE_DIR/scripts/fuzz.sh"
fi
