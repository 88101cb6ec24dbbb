#!/usr/bin/env bash
# Builds the OBJ parser's fuzz target with clang and sanitizers and runs it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
usage="Usage: scripts/fuzz.sh [SECONDS]"
help="Builds the fuzz target of the OBJ parser (the fuzz preset, clang with sanitizers, in
build-fuzz/) and fuzzes it for SECONDS (default 60). New inputs go to fuzz/corpus-work/,
crashing ones to fuzz/artifacts/; the exit status is non-zero on a crash.
OBJ_VIEWER_SKIP_DEPS=1 skips the Debian package check."
# shellcheck source=common.sh
source "$root/scripts/common.sh"
resolve_build fuzz

case "${1:-}" in
  -h|--help) show_help ;;
esac
[[ $# -le 1 ]] || usage_error "takes at most one argument, not $#"
seconds="${1:-60}"
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || usage_error "SECONDS is a whole number above 0, not '$seconds'"

"$root/scripts/install-deps.sh" build fuzz

echo "Configuring and building the fuzz target in $build_dir"
# The preset lowers the sizes that count as large, so that the few-kilobyte inputs of the
# fuzzer take the large-list paths too.
cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

mkdir -p "$root/fuzz/corpus-work" "$root/fuzz/artifacts"
echo "Fuzzing the parser for $seconds s"
# Under CI the per-input progress lines (thousands a minute) are left out; reports and the
# final statistics still show, and the fuzzer's exit status is the script's.
progress='^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)'
[[ -n "${CI:-}" ]] || progress='^$.'
"$build_dir/fuzz/fuzz_obj_parser" \
  -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -dict="$root/fuzz/obj.dict" -artifact_prefix="$root/fuzz/artifacts/" \
  "$root/fuzz/corpus-work" "$root/fuzz/seeds" 2>&1 | { grep -v -E "$progress" || true; }
