#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/<name>_fuzz.cpp) with clang in build-fuzz/
# and runs each for a bounded time, from its committed seed corpus, the crash
# inputs kept earlier and its dictionary.
#
#   scripts/fuzz.sh [name...]        all targets when none are named
#   QUILLERY_FUZZ_SECONDS=600 ...    time per target (default 60)
#
# New inputs are collected in build-fuzz/corpus/<name>/, never in the checkout.
# A crash, a broken invariant or a hang leaves its input in
# build-fuzz/crashes/<name>/: fix the fault, then copy the input into
# fuzz/regressions/<name>/ so the ordinary test suite replays it from then on.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

seconds=${QUILLERY_FUZZ_SECONDS:-60}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(path links profile resolveroot notefile journal)

QUILLERY_BUILD_DIR=$QUILLERY_SOURCE_DIR/build-fuzz
QUILLERY_CMAKE_OPTIONS=(-DCMAKE_CXX_COMPILER=clang++ -DQUILLERY_BUILD_FUZZ=ON
                        -DQUILLERY_BUILD_TESTS=OFF)
quillery_build "${targets[@]/%/_fuzz}"

fuzz=$QUILLERY_SOURCE_DIR/fuzz
# The settings functions flush every write to disk; on a memory file system
# that costs nothing, and profile_fuzz runs some thirty times as many inputs.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
failed=()
for name in "${targets[@]}"; do
  work=$QUILLERY_BUILD_DIR/corpus/$name
  crashes=$QUILLERY_BUILD_DIR/crashes/$name
  log=$QUILLERY_BUILD_DIR/logs/$name.log
  mkdir -p "$work" "$crashes" "$(dirname "$log")"
  corpora=("$work" "$fuzz/corpus/$name")
  [ -d "$fuzz/regressions/$name" ] && corpora+=("$fuzz/regressions/$name")
  echo "fuzz: $name for ${seconds}s"
  if "$QUILLERY_BUILD_DIR/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -dict="$fuzz/$name.dict" -artifact_prefix="$crashes/" \
      -print_final_stats=1 "${corpora[@]}" >"$log" 2>&1; then
    grep -E '^Done' "$log" | tail -n 1 | sed "s/^/fuzz: $name: /" || true
  else
    tail -n 60 "$log"
    echo "fuzz: $name FAILED; input kept in $crashes (log: $log)" >&2
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failing targets: ${failed[*]}" >&2
  exit 1
fi
