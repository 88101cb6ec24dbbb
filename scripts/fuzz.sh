#!/usr/bin/env bash
# Builds the OBJ parser's fuzz target with clang and sanitizers and runs it.
#   scripts/fuzz.sh [SECONDS]   (default 60)
# New inputs go to fuzz/corpus-work/, crashing ones to fuzz/artifacts/; exits non-zero on a crash.
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"

"$root/scripts/install-deps.sh" build fuzz

echo "Configuring and building the fuzz target in $build"
# Small thresholds: the few-kilobyte inputs of the fuzzer then take the large-list paths too.
cmake -S "$root" --preset fuzz -DOBJ_VIEWER_FUZZ_SMALL_THRESHOLDS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_obj_parser

mkdir -p "$root/fuzz/corpus-work" "$root/fuzz/artifacts"
echo "Fuzzing the parser for $seconds s"
# Under CI the per-input progress lines (thousands a minute) are left out; reports and the
# final statistics still show, and the fuzzer's exit status is the script's.
progress='^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)'
[[ -n "${CI:-}" ]] || progress='^$.'
"$build/fuzz/fuzz_obj_parser" \
  -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -dict="$root/fuzz/obj.dict" -artifact_prefix="$root/fuzz/artifacts/" \
  "$root/fuzz/corpus-work" "$root/fuzz/seeds" 2>&1 | { grep -v -E "$progress" || true; }
