#!/usr/bin/env bash
# Remakes the pictures in docs/ and the program's icon in packaging/icons/: the bundled torus
# drawn by each shader program the viewer reports building, once more by the first with
# wireframe on, and the Normal picture as the icon. A program added to the viewer's catalogue
# gets its picture with no edit here. The real viewer runs on a private virtual X server and is
# driven by real key presses; every picture is taken only after the viewer has reported the
# change and the window shows a new frame.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
usage="Usage: scripts/gallery.sh [PRESET|BUILD_DIR] [-DOPTION=VALUE ...]"
help="Builds the viewer (release preset by default, or as scripts/build.sh would) and remakes
docs/*.png (320 x 240) and packaging/icons/hicolor/*/apps/obj-viewer-shader.png. Every wait
ends after 30 s with a message. OBJ_VIEWER_SKIP_DEPS=1 skips the Debian package check."
source "$root/scripts/common.sh"

parse_build_args "$@"
"$root/scripts/install-deps.sh" build run
"$root/scripts/build.sh" "$target" "${cmake_options[@]}"
docs="$root/docs"
icons="$root/packaging/icons/hicolor"
icon_sizes=(48 64 128 256)
mkdir -p "$docs"

start_x_server
start_viewer "$build_dir/obj_viewer_shader" "$root/models/torus.obj" "$root/shaders"
x_call xdotool mousemove --window "$window" 400 300 || true
wait_for_first_frame

lines() { grep -c "$1" "$session_work/out" || true; }
more_lines() { [[ "$(lines "$1")" -gt "$2" ]]; }

# Presses `key`, waits for one more stdout line containing `line` and for a new frame, and
# saves that frame as docs/NAME.png.
shoot() {
  local key="$1" line="$2" name="$3" count
  count="$(lines "$line")"
  x_call xdotool key --clearmodifiers "$key" || true
  wait_for "\"$line\" was not printed after key $key" "after key $key" more_lines "$line" "$count"
  wait_for "no new frame was drawn after key $key" "after key $key" changed
  convert "ppm:$session_work/now" -resize 320x240 -strip -colors 256 "PNG8:$docs/$name.png"
  cp "$session_work/now" "$session_work/before"
  echo "docs/$name.png: $(grep "$line" "$session_work/out" | tail -n 1)"
}

# The icon: the last frame, its background made transparent, cut to the torus and centred on
# a square with a small margin, in each size.
make_icons() {
  local background side size
  background="$(convert "ppm:$session_work/now" -format '%[pixel:p{0,0}]' info:)"
  convert "ppm:$session_work/now" -transparent "$background" -trim +repage \
    "png:$session_work/torus.png"
  side="$(identify -format '%[fx:int(max(w,h)*1.06)]' "$session_work/torus.png")"
  for size in "${icon_sizes[@]}"; do
    mkdir -p "$icons/${size}x$size/apps"
    convert "$session_work/torus.png" -gravity center -background none -extent "${side}x$side" \
      -resize "${size}x$size" -strip "PNG32:$icons/${size}x$size/apps/obj-viewer-shader.png"
    echo "packaging/icons/hicolor/${size}x$size/apps/obj-viewer-shader.png"
  done
}

# The programs in the order their digit keys select them, as the viewer reported building
# them; from the project's own files every one builds.
mapfile -t programs < <(sed -n 's/^✓ Загружен: //p' "$session_work/out")
[[ ${#programs[@]} -gt 0 ]] || fail "the viewer reported no shader program"

# A program's picture is docs/NAME.png, NAME its display name without the gloss in
# parentheses, in lower case, blanks as hyphens: "Wireframe Style" gives wireframe-style.
picture_name() {
  local name="${1%% (*}"
  name="${name,,}"
  echo "${name// /-}"
}
icon_picture=normal

# The first program is current at start, so it is taken last, when it differs from the frame
# before it.
for ((key = 2; key <= ${#programs[@]}; ++key)); do
  name="$(picture_name "${programs[key - 1]}")"
  shoot "$key" "Активирован шейдер: " "$name"
  [[ "$name" != "$icon_picture" ]] || make_icons
done
first="$(picture_name "${programs[0]}")"
shoot 1 "Активирован шейдер: " "$first"
shoot w "Wireframe: ВКЛ" "$first-wireframe"

close_viewer key --clearmodifiers Escape
[[ $viewer_status -eq 0 ]] || fail "the viewer ended with exit code $viewer_status"
