#!/usr/bin/env bash
# Installs what is missing, builds, and opens a model (default: the bundled torus) in the viewer,
# started in the shaders folder so that it finds its seven shader files.
# Without a display it runs the viewer under a virtual X server, saves a screenshot of the
# window to build/screenshot.png and ends the viewer with ESC.
#   scripts/run.sh [MODEL.obj]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
model="$(realpath "${1:-$root/models/torus.obj}")"
groups=(build)
[[ -n "${DISPLAY:-}" ]] || groups+=(run)
"$root/scripts/install-deps.sh" "${groups[@]}"
"$root/scripts/build.sh" build >/dev/null
viewer="$root/build/obj_viewer_shader"

if [[ -n "${DISPLAY:-}" ]]; then
  cd "$root/shaders"
  exec "$viewer" "$model"
fi

echo "No display: running the viewer under Xvfb"
shot="$root/build/screenshot.png"
work="$(mktemp -d)"
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
(cd "$root/shaders" && "$viewer" "$model") &
viewer_pid=$!
window="$(xdotool search --sync --onlyvisible --name "^OBJ Viewer" | head -n 1)"
sleep 0.5  # let the first frame reach the window before it is captured
import -window "$window" "$shot"
echo "Screenshot of the viewer: $shot"
xdotool mousemove --window "$window" 10 10 key Escape
wait "$viewer_pid"
