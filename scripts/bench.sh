#!/usr/bin/env bash
# Installs what the benchmark needs, builds it in build-bench and runs it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$root/build-bench"
usage="Usage: scripts/bench.sh [obj_bench options]"
help="Builds the benchmark in build-bench/ (Release, tests off) and runs it. The inputs (about
1.3 GB) are generated on the first run into build-bench/bench/data (or \$OBJ_BENCH_DATA) and
reused afterwards. The options go to obj_bench:
  --runs N              best of N runs, each in a fresh process (default 3)
  --grid N,N            the grid sizes to load
  --kinds tri,quad,pos  the kinds of grid
  --large               add a 16M-triangle grid (1.8 GB), written and removed
  --data DIR            where the generated inputs live
  --cpu N               pin the one-core runs to core N
  --frame-grid N        the grid of the frame measurements
  --skip LIST           leave out some of floor,load,tinyobj,program,streams,frames,
                        memory
OBJ_VIEWER_SKIP_DEPS=1 skips the Debian package check."
# shellcheck source=common.sh
source "$root/scripts/common.sh"

# Options are checked here, before anything is installed or built; obj_bench checks values.
for option in "$@"; do
  case "$option" in
    -h|--help) show_help ;;
    --runs|--grid|--kinds|--large|--data|--cpu|--frame-grid|--skip|[!-]*) ;;
    *) usage_error "unknown option: $option" ;;
  esac
done

"$root/scripts/install-deps.sh" build bench
# A fresh build folder leaves the tests out, so their packages are not needed; an existing one
# keeps the options it was configured with.
options=(-DOBJ_VIEWER_BENCH=ON)
[[ -f "$dir/CMakeCache.txt" ]] || options+=(-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF)
echo "Configuring and building the benchmark in $dir"
cmake -S "$root" -B "$dir" "${options[@]}" >/dev/null
cmake --build "$dir" -j "$jobs" --target obj_bench
exec "$dir/bench/obj_bench" "$@"
