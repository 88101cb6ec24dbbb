#!/usr/bin/env bash
# Installs what is missing, builds, and opens a model with the build's own obj_viewer_shader,
# the launcher the package installs. Without a display it takes the launcher's picture of the
# window instead (--output, drawn on a private virtual X server) and shows what the viewer
# printed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
usage="Usage: scripts/run.sh [--build PRESET|BUILD_DIR] [--timeout SECONDS] [--screenshot FILE] [--no-fit] [--up y|z] [--shaders DIR] [MODEL.obj]"
help="Builds the viewer and opens MODEL.obj (default: the bundled torus) in it, fitted to the
window as the installed command fits it.
  --build PRESET|BUILD_DIR  release (build/, the default), debug, asan, or a folder of your own
  --timeout SECONDS         how long the picture may take without a display (default 30)
  --screenshot FILE         where to save the picture without a display (default BUILD_DIR/screenshot.png)
  --no-fit                  show the model in its own coordinates, as the fixed camera sees them
  --up y|z                  the model's up axis; z turns a Z-up model upright
  --shaders DIR             read the seven shader files from DIR (default: shaders/)
With a display the viewer opens there; without one the command draws the window on a private
virtual X server and saves it as an 800 x 600 PNG (obj_viewer_shader --output). Also accepts
any MODEL the command does (.obj.gz, .obj.xz, .obj.zst). OBJ_VIEWER_SKIP_DEPS=1 skips the
Debian package check."
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$root/scripts/common.sh"

target=release
shot=""
wait_limit=30
options=()
shaders="$root/shaders"
while [[ $# -gt 0 ]]; do
  case "$1" in
    -h|--help) show_help ;;
    --build|--timeout|--screenshot|--up|--shaders) [[ $# -ge 2 ]] || usage_error "$1 needs a value" ;;&
    --build) target="$2"; shift 2 ;;
    --timeout)
      [[ "$2" =~ ^[1-9][0-9]*$ ]] || usage_error "--timeout takes a whole number of seconds, not '$2'"
      wait_limit="$2"; shift 2 ;;
    --screenshot) shot="$(realpath -m "$2")"; shift 2 ;;
    --no-fit) options+=(--no-fit); shift ;;
    --up)
      [[ "$2" == y || "$2" == z ]] || usage_error "--up takes the axis y or z, not '$2'"
      options+=(--up "$2"); shift 2 ;;
    --shaders)
      shaders="$(realpath -m "$2")"
      [[ -d "$shaders" ]] || usage_error "--shaders takes a folder, and '$2' is none"
      shift 2 ;;
    --) shift; break ;;
    -*) usage_error "unknown option: $1" ;;
    *) break ;;
  esac
done
[[ $# -le 1 ]] || usage_error "one model at a time, not $#"
model="$(realpath -m "${1:-$root/models/torus.obj}")"
options+=(--shaders "$shaders")
resolve_build "$target"

groups=(build)
[[ -n "${DISPLAY:-}" ]] || groups+=(run)
"$root/scripts/install-deps.sh" "${groups[@]}"
echo "Building the viewer in $build_dir"
# Only what showing the model needs: the program, the launcher and its library, not the tests.
"$root/scripts/build.sh" "$target" --target launcher_build_tree
launcher="$build_dir/launcher/obj_viewer_shader"

if [[ -n "${DISPLAY:-}" ]]; then
  echo "Opening $model"
  exec "$launcher" "${options[@]}" -- "$model"
fi

shot="${shot:-$build_dir/screenshot.png}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
echo "No display: the viewer draws its window on a private virtual X server"
echo "Opening $model"
status=0
timeout "$wait_limit" "$launcher" --output "$shot" "${options[@]}" -- "$model" \
  >"$work/out" 2>"$work/err" || status=$?
if [[ $status -eq 124 ]]; then
  fail "the viewer took no picture within $wait_limit s"
elif [[ $status -ne 0 ]]; then
  say "the viewer exited with status $status before it took its picture; its last lines:"
  tail -q -n 5 "$work/out" "$work/err" >&2
  exit 1
fi
echo "Screenshot of the viewer ($(identify -format '%w x %h' "$shot")): $shot"
echo "The viewer printed:"
cat "$work/out"
# The viewer's clear colour (0.1, 0.1, 0.15, set in src/shader/shader_catalogue.cpp) as 8-bit
# hex channels, which llvmpipe writes exactly.
if [[ "$(convert "$shot" -format '%k %[hex:p{0,0}]' info:)" == "1 1A1A26" ]]; then
  if [[ " ${options[*]} " == *" --no-fit "* ]]; then
    echo "The frame shows only the clear colour: the model is out of view of the fixed camera; the default fit (without --no-fit) shows it."
  else
    echo "The frame shows only the clear colour: the model, fitted, has no face that covers a pixel."
  fi
fi
