# Shared by the scripts (sourced, not run): their messages and the build folders of the CMake
# presets.
# A script sets `usage` (one line) and `help` (the rest of its --help text) before sourcing.
# shellcheck shell=bash

script="$(basename "$0")"

# Messages go to standard error, prefixed with the script's name.
say() { echo "$script: $*" >&2; }
fail() { say "$*"; exit 1; }
# shellcheck disable=SC2154
usage_error() { say "$*"; echo "$usage" >&2; echo "Try '$0 --help'." >&2; exit 2; }
# shellcheck disable=SC2154
show_help() { echo "$usage"; echo "$help"; exit 0; }

# The build folder of each configure preset in CMakePresets.json.
declare -A preset_dirs=([release]=build [debug]=build-debug [asan]=build-asan [fuzz]=build-fuzz)

# Sets `preset` and `build_dir` (an absolute path) from a preset name or a build folder, which
# is taken relative to the project unless absolute. A folder that belongs to a preset gets that
# preset; any other folder the release settings.
# shellcheck disable=SC2034,SC2154
resolve_build() {
  local target="$1" name
  [[ "$target" != -* ]] || usage_error "unknown option: $target"
  if [[ -n "${preset_dirs[$target]:-}" ]]; then
    preset="$target"
    build_dir="$root/${preset_dirs[$target]}"
    return
  fi
  preset=release
  case "$target" in
    /*) build_dir="${target%/}" ;;
    *) build_dir="$root/${target%/}" ;;
  esac
  for name in "${!preset_dirs[@]}"; do
    [[ "$root/${preset_dirs[$name]}" == "$build_dir" ]] && preset="$name"
  done
  return 0
}

# Reads the arguments [-h|--help] [PRESET|BUILD_DIR] [-DOPTION=VALUE ...] into `target`
# (default release), `preset`, `build_dir` and the array `cmake_options`.
# shellcheck disable=SC2034
parse_build_args() {
  case "${1:-}" in -h|--help) show_help ;; esac
  target="${1:-release}"
  shift || true
  resolve_build "$target"
  local option
  for option in "$@"; do
    [[ "$option" == -D* ]] || usage_error "CMake options have the form -DOPTION=VALUE, not '$option'"
  done
  cmake_options=("$@")
}

# shellcheck disable=SC2034
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
