#!/usr/bin/env bash
# Installs what is missing, builds, and opens a model in the viewer, started in the shaders
# folder so that it finds its seven shader files. Without a display it runs the viewer on a
# virtual X server, saves a screenshot of the whole window and ends the viewer with ESC.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
usage="Usage: scripts/run.sh [--build PRESET|BUILD_DIR] [--timeout SECONDS] [--screenshot FILE] [--no-fit] [--up y|z] [--shaders DIR] [MODEL.obj]"
help="Builds the viewer and opens MODEL.obj (default: the bundled torus) in it, fitted to the
window by obj_fit, with the placement that the installed command fits with.
  --build PRESET|BUILD_DIR  release (build/, the default), debug, asan, or a folder of your own
  --timeout SECONDS         how long to wait for each step without a display (default 30)
  --screenshot FILE         where to save the window without a display (default BUILD_DIR/screenshot.png)
  --no-fit                  show the model in its own coordinates, as the fixed camera sees them
  --up y|z                  the model's up axis; z turns a Z-up model upright
  --shaders DIR             read the seven shader files from DIR (default: shaders/)
With a display the viewer opens there; without one it runs on a virtual X server, its window
is saved as an 800 x 600 PNG and it is closed with ESC. OBJ_VIEWER_SKIP_DEPS=1 skips the
Debian package check."
source "$root/scripts/common.sh"

target=release
shot=""
model=""
fit=yes
up=y
shaders="$root/shaders"
while [[ $# -gt 0 ]]; do
  case "$1" in
    -h|--help) show_help ;;
    --build|--timeout|--screenshot|--up|--shaders) [[ $# -ge 2 ]] || usage_error "$1 needs a value" ;;&
    --build) target="$2"; shift 2 ;;
    --timeout)
      [[ "$2" =~ ^[1-9][0-9]*$ ]] || usage_error "--timeout takes a whole number of seconds, not '$2'"
      session_wait="$2"; shift 2 ;;
    --screenshot) shot="$(realpath -m "$2")"; shift 2 ;;
    --no-fit) fit=""; shift ;;
    --up)
      [[ "$2" == y || "$2" == z ]] || usage_error "--up takes the axis y or z, not '$2'"
      up="$2"; shift 2 ;;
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
resolve_build "$target"

groups=(build)
[[ -n "${DISPLAY:-}" ]] || groups+=(run)
"$root/scripts/install-deps.sh" "${groups[@]}"
echo "Building the viewer in $build_dir"
"$root/scripts/build.sh" "$target"
viewer="$build_dir/obj_viewer_shader"

# Fitted, the model reaches the viewer through obj_fit by a pipe, which the viewer opens by name.
# A model that cannot be read goes to the viewer as it is, which reports it in its own words.
viewer_model="$model"
if [[ -n "$fit" && -r "$model" && ! -d "$model" ]]; then
  exec 3< <("$build_dir/src/fit/obj_fit" --up "$up" -- "$model" -)
  viewer_model=/dev/fd/3
fi

if [[ -n "${DISPLAY:-}" ]]; then
  echo "Opening $model"
  cd "$shaders"
  exec "$viewer" "$viewer_model"
fi

shot="${shot:-$build_dir/screenshot.png}"
echo "No display: running the viewer on a virtual X server"
start_x_server
echo "Opening $model"
start_viewer "$viewer" "$viewer_model" "$shaders"
wait_for_first_frame
convert "ppm:$session_work/now" "$shot"
echo "Screenshot of the viewer ($(identify -format '%w x %h' "$shot")): $shot"
out_of_view=""
only_clear_colour && out_of_view=yes
close_viewer mousemove --window "$window" 10 10 key Escape
echo "The viewer printed:"
cat "$session_work/out"
[[ $viewer_status -eq 0 ]] || fail "the viewer exited with status $viewer_status after ESC"
if [[ -n "$out_of_view" && -z "$fit" ]]; then
  echo "The frame shows only the clear colour: the model is out of view of the fixed camera; the default fit (without --no-fit) shows it."
elif [[ -n "$out_of_view" ]]; then
  echo "The frame shows only the clear colour: the model, fitted, has no face that covers a pixel."
fi
