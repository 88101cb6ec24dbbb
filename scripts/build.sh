#!/usr/bin/env bash
# Configures (from CMakePresets.json) and builds one preset, or a build folder of your own.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
usage="Usage: scripts/build.sh [PRESET|BUILD_DIR] [--target NAME ...] [-DOPTION=VALUE ...]"
help="Configures and builds a CMake preset: release (build/, the default), debug (build-debug/),
asan (build-asan/, AddressSanitizer and UBSan) or fuzz (build-fuzz/, with clang). Any other
folder is configured like release. A folder is configured when it is new or when options are
given; the options go to CMake. --target builds only NAME and what it needs (each one named
after its own --target), instead of everything. CMAKE_BUILD_PARALLEL_LEVEL sets the number of
jobs."
# shellcheck source=common.sh
source "$root/scripts/common.sh"

# The --target pairs, taken out before the rest is read as a folder and CMake options.
targets=()
args=()
while [[ $# -gt 0 ]]; do
  if [[ "$1" == --target ]]; then
    [[ $# -ge 2 && -n "$2" ]] || usage_error "--target needs the name of a target"
    targets+=(--target "$2")
    shift 2
  else
    args+=("$1")
    shift
  fi
done
parse_build_args "${args[@]}"
command -v cmake >/dev/null || fail "cmake is not installed: run scripts/install-deps.sh build"
cd "$root"
if [[ ! -f "$build_dir/CMakeCache.txt" ]] || [[ ${#cmake_options[@]} -gt 0 ]]; then
  cmake --preset "$preset" -B "$build_dir" "${cmake_options[@]}"
fi
cmake --build "$build_dir" -j "$jobs" "${targets[@]}"
