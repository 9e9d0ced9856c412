#!/usr/bin/env bash
# Installs what the build needs (scripts/deps.sh), configures and builds the project.
# usage: scripts/build.sh [BUILD_DIR [CMAKE_ARGS...]]   (BUILD_DIR defaults to build)
# QLM_BUILD_TARGET names the one target to build instead of all of them.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-build}
shift || true
case "$build" in /*) ;; *) build="$repo/$build" ;; esac

mkdir -p "$build"
bash "$repo/scripts/deps.sh" "$build/deps.cmake"
echo "build: configuring $build"
cmake -S "$repo" -B "$build" -G Ninja -C "$build/deps.cmake" "$@" >/dev/null
echo "build: building $build${QLM_BUILD_TARGET:+ (target $QLM_BUILD_TARGET)}"
cmake --build "$build" ${QLM_BUILD_TARGET:+--target "$QLM_BUILD_TARGET"}
