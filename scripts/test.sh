#!/usr/bin/env bash
# Installs what the tests need, builds, and runs the whole test suite with ctest. The GL and
# end-to-end tests start their own virtual X servers, so they need no display.
#   scripts/test.sh [BUILD_DIR] [extra CMake options]
# In a build configured with -DOBJ_VIEWER_SANITIZE=ON, every AddressSanitizer or UBSan report
# ends the process that makes it, on standard error and with exit code 86.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" build test
dir="${1:-build}"
shift || true
# Configured again with the tests on: a build first made without GoogleTest has none.
"$root/scripts/build.sh" "$dir" -DOBJ_VIEWER_TESTS=ON "$@"
cd "$root/$dir"
if ! grep -q '^OBJ_VIEWER_SANITIZE:BOOL=ON$' CMakeCache.txt; then
  ctest --output-on-failure -j "$(nproc)"
  exit
fi

sanitizers="halt_on_error=1:abort_on_error=0:exitcode=86:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=86"
status=0
echo "Unit tests, with leak detection:"
ASAN_OPTIONS="$sanitizers:detect_leaks=1" ctest --output-on-failure -j "$(nproc)" -L unit || status=1
# Mesa's driver leaks a little and is unloaded before LeakSanitizer reports, leaving frames no
# suppression can name; the valgrind test checks the viewer's own leaks instead.
# The GL call tests preload apitrace's tracer ahead of the ASan runtime.
echo "GL and end-to-end tests, without leak detection:"
ASAN_OPTIONS="$sanitizers:detect_leaks=0:verify_asan_link_order=0" ctest --output-on-failure -j "$(nproc)" -LE unit || status=1
exit "$status"
