#!/usr/bin/env bash
# Remakes the pictures in docs/ and the program's icon in packaging/icons/: the bundled torus,
# unfitted, drawn by each shader program the viewer reports building, once more by the first
# with wireframe on, and the Normal picture as the icon. A program added to the viewer's
# catalogue gets its picture with no edit here. Each picture is one run of the build's
# obj_viewer_shader --output, which presses the program's key once the first frame is drawn
# and writes the next frame, on a private virtual X server; ImageMagick scales it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
usage="Usage: scripts/gallery.sh [PRESET|BUILD_DIR] [-DOPTION=VALUE ...]"
help="Builds the viewer (release preset by default, or as scripts/build.sh would) and remakes
docs/*.png (320 x 240) and packaging/icons/hicolor/*/apps/obj-viewer-shader.png. Each picture
ends after 30 s with a message. OBJ_VIEWER_SKIP_DEPS=1 skips the Debian package check."
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$root/scripts/common.sh"

parse_build_args "$@"
"$root/scripts/install-deps.sh" build run
"$root/scripts/build.sh" "$target" "${cmake_options[@]}"
docs="$root/docs"
icons="$root/packaging/icons/hicolor"
icon_sizes=(48 64 128 256)
picture_limit=30
launcher="$build_dir/launcher/obj_viewer_shader"
torus="$root/models/torus.obj"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$docs"

# Takes the 800 x 600 picture of the torus after `keys` into $work/NAME.png, with what the
# viewer printed in $work/NAME.out.
take() {
  local keys="$1" name="$2" status=0
  timeout "$picture_limit" "$launcher" --output "$work/$name.png" --no-fit --keys "$keys" \
    --shaders "$root/shaders" -- "$torus" >"$work/$name.out" 2>"$work/$name.err" || status=$?
  [[ $status -ne 124 ]] || fail "no picture after key $keys within $picture_limit s"
  if [[ $status -ne 0 ]]; then
    say "the viewer exited with status $status after key $keys; its last lines:"
    tail -q -n 5 "$work/$name.out" "$work/$name.err" >&2
    exit 1
  fi
}

# Takes the picture after `key`, which prints a line containing `line`, and saves it as
# docs/NAME.png.
shoot() {
  local key="$1" line="$2" name="$3"
  take "$key" "$name"
  grep -q "$line" "$work/$name.out" || fail "\"$line\" was not printed after key $key"
  convert "png:$work/$name.png" -resize 320x240 -strip -colors 256 "PNG8:$docs/$name.png"
  echo "docs/$name.png: $(grep "$line" "$work/$name.out" | tail -n 1)"
}

# The icon: the picture NAME, its background made transparent, cut to the torus and centred on
# a square with a small margin, in each size.
make_icons() {
  local name="$1" background side size
  background="$(convert "png:$work/$name.png" -format '%[pixel:p{0,0}]' info:)"
  convert "png:$work/$name.png" -transparent "$background" -trim +repage "png:$work/torus.png"
  side="$(identify -format '%[fx:int(max(w,h)*1.06)]' "$work/torus.png")"
  for size in "${icon_sizes[@]}"; do
    mkdir -p "$icons/${size}x$size/apps"
    convert "$work/torus.png" -gravity center -background none -extent "${side}x$side" \
      -resize "${size}x$size" -strip "PNG32:$icons/${size}x$size/apps/obj-viewer-shader.png"
    echo "packaging/icons/hicolor/${size}x$size/apps/obj-viewer-shader.png"
  done
}

# The programs in the order their digit keys select them, as the viewer reports building them;
# from the project's own files every one builds.
take 1 start
mapfile -t programs < <(sed -n 's/^✓ Загружен: //p' "$work/start.out")
[[ ${#programs[@]} -gt 0 ]] || fail "the viewer reported no shader program"

# A program's picture is docs/NAME.png, NAME its display name without the gloss in
# parentheses, in lower case, blanks as hyphens: "Wireframe Style" gives wireframe-style.
picture_name() {
  local name="${1%% (*}"
  name="${name,,}"
  echo "${name// /-}"
}
icon_picture=normal

for ((key = 1; key <= ${#programs[@]}; ++key)); do
  name="$(picture_name "${programs[key - 1]}")"
  shoot "$key" "Активирован шейдер: " "$name"
  [[ "$name" != "$icon_picture" ]] || make_icons "$name"
done
shoot w "Wireframe: ВКЛ" "$(picture_name "${programs[0]}")-wireframe"
