#!/usr/bin/env bash
# Configures (from CMakePresets.json) and builds one preset, or a build folder of your own.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
usage="Usage: scripts/build.sh [PRESET|BUILD_DIR] [-DOPTION=VALUE ...]"
help="Configures and builds a CMake preset: release (build/, the default), debug (build-debug/),
asan (build-asan/, AddressSanitizer and UBSan) or fuzz (build-fuzz/, with clang). Any other
folder is configured like release. A folder is configured when it is new or when options are
given; the options go to CMake. CMAKE_BUILD_PARALLEL_LEVEL sets the number of jobs."
# shellcheck source=common.sh
source "$root/scripts/common.sh"

parse_build_args "$@"
command -v cmake >/dev/null || fail "cmake is not installed: run scripts/install-deps.sh build"
cd "$root"
if [[ ! -f "$build_dir/CMakeCache.txt" ]] || [[ ${#cmake_options[@]} -gt 0 ]]; then
  cmake --preset "$preset" -B "$build_dir" "${cmake_options[@]}"
fi
cmake --build "$build_dir" -j "$jobs"
