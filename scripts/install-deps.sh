#!/usr/bin/env bash
# Installs the Debian packages a task needs, only those that are missing.
#   scripts/install-deps.sh build|run|test|bench|fuzz ...
set -euo pipefail

declare -A groups=(
  [build]="cmake make g++ pkg-config libgl-dev libgl1-mesa-dri libglew-dev libglm-dev libglut-dev"
  [run]="xvfb xdotool imagemagick"
  [test]="libgtest-dev xvfb xdotool imagemagick apitrace valgrind"
  [bench]="libbenchmark-dev libtinyobjloader-dev xvfb"
  [fuzz]="clang libclang-rt-14-dev"
)

wanted=()
for group in "$@"; do
  [[ -n "${groups[$group]:-}" ]] || { echo "unknown package group: $group" >&2; exit 2; }
  for pkg in ${groups[$group]}; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || wanted+=("$pkg")
  done
done
[[ ${#wanted[@]} -eq 0 ]] && exit 0

sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
echo "Installing: ${wanted[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${wanted[@]}"
