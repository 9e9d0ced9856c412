#!/usr/bin/env bash
# Installs, builds and runs every test: the release build's tests, then the unit tests once
# more under AddressSanitizer and UndefinedBehaviorSanitizer in a second build folder, then
# each fuzz target for a fixed time (scripts/fuzz.sh).
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)

bash "$repo/scripts/build.sh" build
echo "test: build"
(cd "$repo/build" && ctest --output-on-failure -j "$jobs")

bash "$repo/scripts/build.sh" build-sanitize -DQLM_SANITIZE=ON
echo "test: build-sanitize (AddressSanitizer, UndefinedBehaviorSanitizer)"
(cd "$repo/build-sanitize" && ctest --output-on-failure -j "$jobs")

echo "test: fuzz targets (build-fuzz)"
bash "$repo/scripts/fuzz.sh"
