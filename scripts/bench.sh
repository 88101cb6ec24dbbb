#!/usr/bin/env bash
# Installs what the benchmark needs, builds it in build-bench and runs it. The inputs (about
# 1.3 GB) are generated on the first run into build-bench/bench/data (or $OBJ_BENCH_DATA) and
# reused afterwards. Extra arguments go to the benchmark, e.g. --runs 5 or --grid 300,600.
#   scripts/bench.sh [obj_bench options]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$root/build-bench"
"$root/scripts/install-deps.sh" build bench
# A fresh build folder leaves the tests out, so their packages are not needed; an existing one
# keeps the options it was configured with.
options=(-DOBJ_VIEWER_BENCH=ON)
[[ -f "$dir/CMakeCache.txt" ]] || options+=(-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF)
cmake -S "$root" -B "$dir" "${options[@]}" >/dev/null
cmake --build "$dir" -j 6 --target obj_bench
exec "$dir/bench/obj_bench" "$@"
