# Shared by the scripts (sourced, not run): their messages, the build folders of the CMake
# presets, and the viewer on a private virtual X server, where every wait has a time limit.
# A script sets `root` (the project folder), `usage` (one line) and `help` (the rest of its
# --help text) before sourcing; the variables this file sets are read by that script.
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

# The viewer on a private X server. `session_wait` seconds bound every wait, and every call of
# xdotool and import is bounded too: import, for one, falls back to waiting for a mouse click
# when the window it is to photograph has just gone.
x_call_limit=10
session_wait=30
session_work=""
xvfb_pid=""
viewer_pid=""
window=""

end_session() {
  [[ -n "$viewer_pid" ]] && kill "$viewer_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
  [[ -n "$session_work" ]] && rm -rf "$session_work"
  return 0
}

# Collects the exit status of the viewer, which has ended, into `viewer_status`.
reap_viewer() {
  viewer_status=0
  wait "$viewer_pid" || viewer_status=$?
  viewer_pid=""
}

# Sends the viewer `xdotool` arguments that end it (ESC), and collects its exit status.
close_viewer() {
  x_call xdotool "$@" || true
  wait_for "the viewer did not end after ESC" "" viewer_gone
  reap_viewer
}

# The viewer's exit status once it has ended, with the last lines it printed, then exit 1.
viewer_ended() {
  reap_viewer
  say "the viewer exited with status $viewer_status $1; its last lines:"
  tail -q -n 5 "$session_work/out" "$session_work/err" >&2
  exit 1
}

# Runs `condition` (a command) every tenth of a second until it succeeds. After
# `session_wait` seconds it fails with "<failure> within N s"; when the viewer ends first, with
# its exit status, "<viewer_failure>" and its last lines.
wait_for() {
  local failure="$1" viewer_failure="$2" deadline=$((SECONDS + session_wait))
  shift 2
  while ((SECONDS < deadline)); do
    "$@" && return 0
    if [[ -n "$viewer_pid" ]] && ! kill -0 "$viewer_pid" 2>/dev/null; then
      viewer_ended "$viewer_failure"
    fi
    sleep 0.1
  done
  fail "$failure within $session_wait s"
}

# Starts Xvfb on a display number of its own choice and sets DISPLAY to it.
start_x_server() {
  session_work="$(mktemp -d)"
  trap end_session EXIT
  command -v Xvfb >/dev/null || fail "Xvfb is not installed (Debian package xvfb)"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$session_work/display" \
    >"$session_work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  wait_for "the virtual X server did not start" "" x_server_up
  DISPLAY=":$(cat "$session_work/display")"
  export DISPLAY
  wait_for "the virtual X server on $DISPLAY did not answer" "" x_server_answers
}
x_server_answers() { x_call xdotool getdisplaygeometry >/dev/null 2>&1; }
x_server_up() {
  [[ -s "$session_work/display" ]] && return 0
  kill -0 "$xvfb_pid" 2>/dev/null ||
    fail "the virtual X server (Xvfb) did not start: $(tail -n 1 "$session_work/xvfb.log")"
  return 1
}

# Starts `viewer` on `model` from the shader folder, its output in $session_work/out and err,
# and waits for its window, which is then moved to (0, 0): with no window manager it is
# created at (-1, -1), where a screenshot would lose its first row and column.
start_viewer() {
  local viewer="$1" model="$2" shaders="$3"
  (cd "$shaders" && exec "$viewer" "$model") >"$session_work/out" 2>"$session_work/err" &
  viewer_pid=$!
  wait_for "the viewer's window did not appear" "before its window appeared" find_window
  # A viewer that has just ended fails this call; the wait after it says so.
  x_call xdotool windowmove "$window" 0 0 2>/dev/null || true
  wait_for "the viewer's window did not move to (0, 0)" "before its window moved" \
    window_at_origin
}
find_window() {
  window="$(x_call xdotool search --onlyvisible --name "^OBJ Viewer" 2>/dev/null | head -n 1)"
  [[ -n "$window" ]]
}
window_at_origin() { x_call xdotool getwindowgeometry "$window" 2>/dev/null | grep -q "Position: 0,0"; }
x_call() { timeout "$x_call_limit" "$@"; }

# The window as a plain pixel map in $session_work/now (no time stamps, so equal frames give
# equal files); changed is true when it differs from $session_work/before.
capture() { x_call import -window "$window" -depth 8 "ppm:$session_work/now"; }
changed() { capture && ! cmp -s "$session_work/now" "$session_work/before"; }
# The viewer's clear colour (0.1, 0.1, 0.15, set in src/shader/shader_catalogue.cpp) as 8-bit
# hex channels, which llvmpipe writes exactly.
clear_rgb=1A1A26
# The first frame is up once two captures in a row agree and show more than one colour, or only
# the clear colour: a window that has not been drawn yet shows black, never that colour.
first_frame() {
  capture && cmp -s "$session_work/now" "$session_work/before" &&
    { [[ "$(convert "ppm:$session_work/now" -format %k info:)" -gt 1 ]] || only_clear_colour; } ||
    { cp "$session_work/now" "$session_work/before"; false; }
}
# The last capture shows nothing but the clear colour: no part of the model is in view.
only_clear_colour() {
  [[ "$(convert "ppm:$session_work/now" -format '%k %[hex:p{0,0}]' info:)" == "1 $clear_rgb" ]]
}
wait_for_first_frame() {
  : >"$session_work/before"
  wait_for "the viewer drew no frame" "before it drew a frame" first_frame
}
viewer_gone() { ! kill -0 "$viewer_pid" 2>/dev/null; }
