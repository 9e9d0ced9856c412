#!/usr/bin/env bash
# Installs, builds and runs every test: the release build's tests, then the tests once more
# under AddressSanitizer and UndefinedBehaviorSanitizer, GCC's in a second build folder and, for
# the game's suites, clang's in a third; then each fuzz target for a fixed time (scripts/fuzz.sh).
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)

bash "$repo/scripts/build.sh" build
echo "test: build"
(cd "$repo/build" && ctest --output-on-failure --no-tests=error -j "$jobs")

# The launcher's self-test as a user runs it, in a virtual X display, with the game program and
# its built-in mods' manifests found beside the launcher: its count line becomes "P passed, F
# failed"; a failed check fails the run. Its pictures stay in
# build/self-test/launcher-self-test/screens.
echo "test: launcher self-test"
selftest_dir="$repo/build/self-test"
mkdir -p "$selftest_dir"
set +e
QLM_SELFTEST_GAME=beside xvfb-run -a "$repo/build/quilmo-launcher" --self-test "$selftest_dir" 2>&1 |
    tee "$repo/build/self-test.txt"
selftest_status=${PIPESTATUS[0]}
set -e
count=$(sed -n 's/^self-test: \([0-9]*\) of \([0-9]*\) checks passed.*/\1 \2/p' "$repo/build/self-test.txt")
if [ -n "$count" ]; then
    read -r passed total <<<"$count"
    echo "$passed passed, $((total - passed)) failed"
fi
if [ "$selftest_status" -ne 0 ]; then
    echo "test: the launcher self-test failed (status $selftest_status)" >&2
    exit 1
fi

bash "$repo/scripts/build.sh" build-sanitize -DQLM_SANITIZE=ON
echo "test: build-sanitize (AddressSanitizer, UndefinedBehaviorSanitizer)"
(cd "$repo/build-sanitize" && ctest --output-on-failure --no-tests=error -j "$jobs" -E '^game:')

# The game's test suites run under clang's sanitizers instead, which also check every call
# through a function pointer against the called function's own type.
QLM_BUILD_TARGET=quilmo-game-tests bash "$repo/scripts/build.sh" build-sanitize-clang -DQLM_SANITIZE=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
echo "test: build-sanitize-clang (the game tests under clang's sanitizers)"
(cd "$repo/build-sanitize-clang" && ctest --output-on-failure --no-tests=error -j "$jobs" -R '^game:')

echo "test: fuzz targets (build-fuzz)"
bash "$repo/scripts/fuzz.sh"
