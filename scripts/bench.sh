#!/usr/bin/env bash
# The whole benchmark run: builds bench/ in release mode in build-bench/, makes
# the notebooks and notes the cases need in a temporary directory (removed
# afterwards), runs every *_bench program with repetitions and prints one table
# of medians and of the ratios the targets are about, all from this run.
#   scripts/bench.sh                    # everything
#   BENCH_REPETITIONS=3 scripts/bench.sh
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

# ripgrep is measured beside the notebook search, as the figure to meet.
quillery_install_packages cmake ninja-build g++ ccache qt6-base-dev qt6-base-dev-tools \
  qt6-svg-dev qt6-qpa-plugins libgl-dev libbenchmark-dev libgit2-dev libssl-dev zlib1g-dev libre2-dev \
  pkg-config python3 ripgrep

build="$QUILLERY_SOURCE_DIR/build-bench"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$QUILLERY_SOURCE_DIR" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUILLERY_BUILD_BENCH=ON -DQUILLERY_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j 2 >/dev/null

repetitions=${BENCH_REPETITIONS:-5}
data=$(mktemp -d -t quillery-bench.XXXXXX)
trap 'rm -rf "$data"' EXIT
# Every program makes its data under TMPDIR, once per run, and reuses it across
# repetitions.
export TMPDIR="$data" QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
start=$(date +%s)
for program in "$build"/bench/*_bench; do
  name=$(basename "$program")
  echo "running $name ..." >&2
  # Repetitions of the cases of one program run interleaved in random order, so
  # a burst of load on the shared machine does not fall on one side of a ratio.
  "$program" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
    --benchmark_enable_random_interleaving=true --benchmark_min_time=0.2 --benchmark_out="$data/$name.json" \
    --benchmark_out_format=json >/dev/null 2>"$data/$name.log" ||
    { cat "$data/$name.log" >&2; exit 1; }
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

python3 "$QUILLERY_SOURCE_DIR/scripts/bench_table.py" \
  --load-before "$load_before" --load-after "$load_after" \
  --seconds "$(($(date +%s) - start))" --repetitions "$repetitions" "$data"/*_bench.json
