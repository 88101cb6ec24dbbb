#!/usr/bin/env bash
# Installs what the tests need, builds, and runs the whole test suite with ctest. The GL and
# end-to-end tests start their own virtual X servers, so they need no display.
#   scripts/test.sh [BUILD_DIR] [extra CMake options]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" build test
"$root/scripts/build.sh" "$@"
dir="${1:-build}"
cd "$root/$dir"
ctest --output-on-failure -j "$(nproc)"
