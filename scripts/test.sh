#!/usr/bin/env bash
# Installs, builds and runs every test: the release build's tests, each test program's in one
# process in a shuffled order, then the launcher's self-test, then the tests once more under
# clang's AddressSanitizer and UndefinedBehaviorSanitizer (which also check every call through a
# function pointer against the called function's own type) in a second build folder, built
# meanwhile at the lowest priority, which also builds the fuzz targets, then each fuzz target
# for a fixed time (scripts/fuzz.sh). Each step says how long it took.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)

step_started=$SECONDS
# Ends a step: its name and time.
step_done() {
    echo "test: $1 took $((SECONDS - step_started)) s"
    step_started=$SECONDS
}

bash "$repo/scripts/build.sh" build
step_done "the release build"

# One clang build serves the sanitizers' tests and the fuzz targets; the MIPS images of the
# compiled-code tests are the release build's. It starts now, at the lowest priority, so that it
# takes only the time the release build's tests leave idle until they are done, and every core
# afterwards; its output is build/sanitizer-build.txt. It runs as a job of its own process group
# (set -m), which a failed step ends with the run; not in a session of its own, where the
# scheduler would share the cores evenly with the tests whatever its priority.
sanitize_log="$repo/build/sanitizer-build.txt"
set -m
nice -n 19 bash "$repo/scripts/build.sh" build-sanitize -DQLM_SANITIZE=ON -DQLM_FUZZ=ON -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DQLM_COMPILED_IMAGES="$repo/build/compiled" >"$sanitize_log" 2>&1 &
sanitize_build=$!
set +m
xvfb=
trap 'kill -- "-$sanitize_build" 2>/dev/null || true; [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true' EXIT
# The release build's tests. Each test program runs once in a single process, side by side with
# the other, its tests in the order of a random seed: a test that leans on what another left
# behind fails here, and --gtest_random_seed=SEED repeats the order. The logs are
# build/shuffled-PROGRAM.txt. Meanwhile CTest runs the rest: the self-test runs, which start the
# launcher in processes of their own, the imports in the program's own order, and the checks
# that are no test program's (the tests labelled one-process are those of the single processes).
# Under the sanitizers below, each suite, or each run of small suites, runs in a process of its own.
seed=$((RANDOM % 99999 + 1))
echo "test: build: each test program in one process, shuffled with --gtest_random_seed=$seed, and CTest's other tests"
shuffled() {
    (cd "$repo/build/tests" && SDL_AUDIO_DRIVER=dummy timeout -k 10 1800 "$repo/build/$1" --gtest_shuffle \
        --gtest_random_seed="$seed" --gtest_brief=1 --gtest_filter="$2" >"$repo/build/shuffled-$1.txt" 2>&1)
}
shuffled quilmo-tests '-SelfTestRun.*:PlaySelfTest.*' &
tests_run=$!
shuffled quilmo-game-tests '*' &
game_tests_run=$!
failed=0
(cd "$repo/build" && ctest --output-on-failure --no-tests=error -j "$jobs" -LE one-process) || failed=1
for run in "quilmo-tests $tests_run" "quilmo-game-tests $game_tests_run"; do
    read -r program pid <<<"$run"
    status=0
    wait "$pid" || status=$?
    if [ "$status" -ne 0 ]; then
        tail -n 400 "$repo/build/shuffled-$program.txt" >&2
        [ "$status" -ne 124 ] || echo "test: $program ran out of its 30 minutes" >&2
        echo "test: $program failed in the order of seed $seed (build/shuffled-$program.txt)" >&2
        failed=1
    fi
done
[ "$failed" -eq 0 ]
step_done "the release build's tests"

# The launcher's self-test as a user runs it, in a virtual X display, with the game program and
# its built-in mods' manifests found beside the launcher: its count line becomes "P passed, F
# failed"; a failed check fails the run. Its pictures stay in
# build/self-test/launcher-self-test/screens.
echo "test: launcher self-test"
selftest_dir="$repo/build/self-test"
mkdir -p "$selftest_dir"
# The display is an Xvfb of the run's own, which names its display number on a pipe: xvfb-run
# passes the path of its authority file in $TMPDIR unquoted and fails where that holds a blank.
exec {display_fd}< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
xvfb=$!
read -r -t 30 -u "$display_fd" display_number || { echo "test: Xvfb did not start" >&2; exit 1; }
set +e
DISPLAY=":$display_number" QLM_SELFTEST_GAME=beside "$repo/build/quilmo-launcher" --self-test "$selftest_dir" 2>&1 |
    tee "$repo/build/self-test.txt"
selftest_status=${PIPESTATUS[0]}
set -e
kill "$xvfb" 2>/dev/null || true
xvfb=
exec {display_fd}<&-
count=$(sed -n 's/^self-test: \([0-9]*\) of \([0-9]*\) checks passed.*/\1 \2/p' "$repo/build/self-test.txt")
if [ -n "$count" ]; then
    read -r passed total <<<"$count"
    echo "$passed passed, $((total - passed)) failed"
fi
if [ "$selftest_status" -ne 0 ]; then
    echo "test: the launcher self-test failed (status $selftest_status)" >&2
    exit 1
fi
step_done "the launcher's self-test"

echo "test: waiting for the sanitizer build"
if ! wait "$sanitize_build"; then
    tail -n 60 "$sanitize_log" >&2
    echo "test: the sanitizer build failed (build/sanitizer-build.txt)" >&2
    exit 1
fi
step_done "the rest of the sanitizer build"
echo "test: build-sanitize (clang's AddressSanitizer and UndefinedBehaviorSanitizer)"
(cd "$repo/build-sanitize" && ctest --output-on-failure --no-tests=error -j "$jobs")
step_done "the tests under the sanitizers"

echo "test: fuzz targets (build-sanitize)"
bash "$repo/scripts/fuzz.sh" 15 build-sanitize
step_done "the fuzz targets"
echo "test: every step passed in $SECONDS s"
