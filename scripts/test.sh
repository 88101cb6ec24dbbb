#!/usr/bin/env bash
# Installs what the tests need, builds, and runs the whole test suite with ctest. The GL and
# end-to-end tests start their own virtual X servers, so they need no display.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
usage="Usage: scripts/test.sh [PRESET|BUILD_DIR] [-DOPTION=VALUE ...]"
help="Builds a CMake preset with the tests on and runs them all: release (build/, the default),
debug (build-debug/) or asan (build-asan/: everything built with AddressSanitizer and UBSan,
where every report ends the process that makes it, on standard error with exit code 86).
Any other folder is configured like release; the options go to CMake. CTEST_PARALLEL_LEVEL
and CMAKE_BUILD_PARALLEL_LEVEL set the number of jobs; OBJ_VIEWER_SKIP_DEPS=1 skips the
Debian package check."
# shellcheck source=common.sh
source "$root/scripts/common.sh"

parse_build_args "$@"
[[ "$preset" != fuzz ]] || usage_error "the fuzz preset has no tests: run scripts/fuzz.sh"
"$root/scripts/install-deps.sh" build test package
# An option makes build.sh configure again, so that a GoogleTest installed since the folder was
# first configured is found (without it the tests are left out).
"$root/scripts/build.sh" "$target" -DBUILD_TESTING=ON "${cmake_options[@]}"
cd "$build_dir"
test_jobs="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
if ! grep -q '^OBJ_VIEWER_SANITIZE:BOOL=ON$' CMakeCache.txt; then
  ctest --output-on-failure -j "$test_jobs"
  exit
fi

sanitizers="halt_on_error=1:abort_on_error=0:exitcode=86:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=86"
status=0
echo "Unit tests, with leak detection:"
ASAN_OPTIONS="$sanitizers:detect_leaks=1" ctest --output-on-failure -j "$test_jobs" -L unit || status=1
# Mesa's driver leaks a little and is unloaded before LeakSanitizer reports, leaving frames no
# suppression can name; the valgrind test checks the viewer's own leaks instead.
# The GL call tests preload apitrace's tracer ahead of the ASan runtime.
echo "GL and end-to-end tests, without leak detection:"
ASAN_OPTIONS="$sanitizers:detect_leaks=0:verify_asan_link_order=0" ctest --output-on-failure -j "$test_jobs" -LE unit || status=1
exit "$status"
