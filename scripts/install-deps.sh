#!/usr/bin/env bash
# Checks for the Debian packages that a task needs and installs the missing ones with apt-get,
# saying which and why; on failure it says what to do instead. It never waits for input it
# cannot get: without a terminal, sudo must not need a password.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
usage="Usage: scripts/install-deps.sh GROUP ...   (groups: build run test package bench fuzz)"
help="Installs the Debian packages of each GROUP that are missing, as root or through sudo.
Set OBJ_VIEWER_SKIP_DEPS=1 to skip the check, e.g. when the libraries come from elsewhere;
every script that calls this one then skips it too."
# shellcheck source=common.sh
source "$root/scripts/common.sh"

# Each group: its packages, then after " : " why they are needed.
declare -A groups=(
  [build]="cmake make g++ pkg-config libgl-dev libgl1-mesa-dri libglew-dev libglm-dev libglut-dev \
zlib1g-dev liblzma-dev libzstd-dev libpng-dev : to build the viewer (compiler, CMake, GL, GLEW, freeglut, glm, \
the libraries that unpack models, and libpng for its pictures)"
  [run]="xvfb imagemagick : to run it without a display (the virtual X server its pictures are drawn on, \
ImageMagick to read and scale them)"
  [test]="libgtest-dev xvfb xdotool imagemagick apitrace valgrind shellcheck \
: for the test suite (GoogleTest, virtual X server, GL call traces, valgrind, shellcheck)"
  [package]="dpkg-dev desktop-file-utils groff-base lintian appstream \
: to build and check the Debian package (lintian, AppStream validator)"
  [bench]="libbenchmark-dev libtinyobjloader-dev xvfb : for the benchmarks (Google Benchmark, tinyobjloader)"
  [fuzz]="clang libclang-rt-14-dev : for the parser's fuzz target (clang and its libFuzzer runtime)"
)
packages_of() { echo "${groups[$1]% : *}"; }
purpose_of() { echo "${groups[$1]#* : }"; }

for group in build run test package bench fuzz; do
  help+=$'\n'"  $group: $(packages_of "$group")"$'\n'"    $(purpose_of "$group")"
done

[[ $# -gt 0 ]] || usage_error "no package group given"
for group in "$@"; do
  case "$group" in -h|--help) show_help ;; esac
  [[ -n "${groups[$group]:-}" ]] || usage_error "unknown package group: $group"
done
if [[ "${OBJ_VIEWER_SKIP_DEPS:-}" == 1 ]]; then
  echo "OBJ_VIEWER_SKIP_DEPS=1: not checking the Debian packages for: $*"
  exit 0
fi

# What to do when the packages cannot be installed here; ends the script.
give_up() {
  say "$1"
  echo "  Run this script as root, or install them by hand: apt-get install ${wanted[*]}" >&2
  echo "  If these libraries come from elsewhere, set OBJ_VIEWER_SKIP_DEPS=1 to skip this check." >&2
  exit 1
}

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

wanted=()
if ! command -v dpkg-query >/dev/null; then
  for group in "$@"; do
    read -ra group_packages <<<"$(packages_of "$group")"
    wanted+=("${group_packages[@]}")
  done
  give_up "dpkg-query is missing: this script knows Debian's packages only."
fi
for group in "$@"; do
  missing=()
  for pkg in $(packages_of "$group"); do
    installed "$pkg" || [[ " ${wanted[*]} " == *" $pkg "* ]] || missing+=("$pkg")
  done
  [[ ${#missing[@]} -eq 0 ]] && continue
  echo "Missing packages $(purpose_of "$group"): ${missing[*]}"
  wanted+=("${missing[@]}")
done
[[ ${#wanted[@]} -eq 0 ]] && exit 0

as_root=()
if [[ "$(id -u)" -ne 0 ]]; then
  command -v sudo >/dev/null || give_up "not running as root, and sudo is not installed."
  # Without a terminal a password prompt could never be answered: fail at once instead.
  as_root=(sudo)
  [[ -t 0 ]] || as_root=(sudo -n)
fi

# apt-get with a bounded wait for the package lock, which another apt run may hold; its output
# is kept in a log and only its last error is shown.
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
apt_get() {
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=120 "$@" >"$log" 2>&1
}
last_error() { grep -E '^(E|W|sudo):' "$log" | tail -n 1 || tail -n 1 "$log"; }

echo "Installing with apt-get: ${wanted[*]}"
# A failed update is not yet fatal: the package lists already on the machine may do.
apt_get update -qq || echo "apt-get update failed: $(last_error)" >&2
status=0
apt_get install -y -qq --no-install-recommends "${wanted[@]}" || status=$?
[[ $status -eq 0 ]] || give_up "apt-get install failed (exit status $status): $(last_error)"
echo "Installed: ${wanted[*]}"
