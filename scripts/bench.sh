#!/usr/bin/env bash
# Installs what the benchmark needs, builds it in build-bench and runs it. The inputs (about
# 1.3 GB) are generated on the first run into build-bench/bench/data (or $OBJ_BENCH_DATA) and
# reused afterwards. Extra arguments go to the benchmark, e.g. --runs 5 or --grid 300,600.
#   scripts/bench.sh [obj_bench options]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" build bench
cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DOBJ_VIEWER_BENCH=ON >/dev/null
cmake --build "$root/build-bench" -j "$(nproc)" --target obj_bench
exec "$root/build-bench/bench/obj_bench" "$@"
