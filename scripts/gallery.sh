#!/usr/bin/env bash
# Remakes the pictures in docs/: the bundled torus drawn by each of the five shader programs,
# and once more by the first with wireframe on. The real viewer runs on a private virtual X
# server and is driven by real key presses; every picture is taken only after the viewer has
# reported the change and the window shows a new frame.
#   scripts/gallery.sh [BUILD_DIR] [-DOPTION=VALUE ...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
"$root/scripts/install-deps.sh" build run
"$root/scripts/build.sh" "$@" >/dev/null
viewer="$root/$build/obj_viewer_shader"
docs="$root/docs"
mkdir -p "$docs"

work="$(mktemp -d)"
xvfb=""
viewer_pid=""
cleanup() {
  [[ -n "$viewer_pid" ]] && kill "$viewer_pid" 2>/dev/null || true
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "gallery: $*" >&2; exit 1; }

# Polls `condition` (a command) every tenth of a second for at most 30 seconds.
wait_for() {
  local what="$1"
  shift
  for _ in $(seq 300); do
    "$@" && return 0
    [[ -n "$viewer_pid" ]] && ! kill -0 "$viewer_pid" 2>/dev/null && fail "the viewer ended while waiting for $what"
    sleep 0.1
  done
  fail "timed out waiting for $what"
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
wait_for "the X server" test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"

(cd "$root/shaders" && exec "$viewer" "$root/models/torus.obj") >"$work/out" 2>"$work/err" &
viewer_pid=$!
wait_for "the viewer to start" grep -q "Текущий шейдер: " "$work/out"
window="$(xdotool search --sync --onlyvisible --name "^OBJ Viewer" | head -n 1)"
xdotool mousemove --window "$window" 400 300

# The window as a plain pixel map in $work/now (no timestamps, so equal frames give equal
# files); changed is true when it differs from $work/before.
capture() { import -window "$window" -depth 8 "ppm:$work/now"; }
changed() { capture && ! cmp -s "$work/now" "$work/before"; }
# The first frame is up once two captures in a row agree and show more than one colour.
first_frame() {
  capture && cmp -s "$work/now" "$work/before" &&
    [[ "$(convert "ppm:$work/now" -format %k info:)" -gt 1 ]] ||
    { cp "$work/now" "$work/before"; false; }
}
lines() { grep -c "$1" "$work/out" || true; }
more_lines() { [[ "$(lines "$1")" -gt "$2" ]]; }

: >"$work/before"
wait_for "the first frame" first_frame

# Presses `key`, waits for one more stdout line containing `line` and for a new frame, and
# saves that frame as docs/NAME.png.
shoot() {
  local key="$1" line="$2" name="$3" count
  count="$(lines "$line")"
  xdotool key --clearmodifiers "$key"
  wait_for "\"$line\" after key $key" more_lines "$line" "$count"
  wait_for "a new frame after key $key" changed
  convert "ppm:$work/now" -resize 320x240 -strip -colors 256 "PNG8:$docs/$name.png"
  cp "$work/now" "$work/before"
  echo "docs/$name.png: $(grep "$line" "$work/out" | tail -n 1)"
}

# Phong is current at start, so it is taken last, when it differs from the frame before it.
shoot 2 "Активирован шейдер: " toon
shoot 3 "Активирован шейдер: " normal
shoot 4 "Активирован шейдер: " wireframe-style
shoot 5 "Активирован шейдер: " sky
shoot 1 "Активирован шейдер: " phong
shoot w "Wireframe: ВКЛ" phong-wireframe

xdotool key --clearmodifiers Escape
status=0
wait "$viewer_pid" || status=$?
viewer_pid=""
[[ $status -eq 0 ]] || fail "the viewer ended with exit code $status"
