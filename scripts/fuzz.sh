#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (AddressSanitizer and UBSan) in
# build-fuzz/, or in the build folder given, and runs each for a fixed time from its seed
# corpus, several at once. Prints each target's executions; fails when a target finds a crash
# (the input is kept under BUILD/findings/ and belongs in a regular test once understood).
# usage: scripts/fuzz.sh [SECONDS [BUILD_DIR]]   (each target's time, 15 by default)
# scripts/test.sh gives build-sanitize/, whose sanitizer build it configures with the targets.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-15}
build=${2:-build-fuzz}
case "$build" in /*) ;; *) build="$repo/$build" ;; esac

QLM_BUILD_TARGET=qlm-fuzz bash "$repo/scripts/build.sh" "$build" -DQLM_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

# The parsers read and write small files all the time: a folder in memory keeps them fast.
scratch=$(mktemp -d /dev/shm/quilmo-fuzz.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
findings="$build/findings"
mkdir -p "$findings"

# The seeds of the targets that link the translated game come from the game tests' synthetic
# discs, those of the code targets from the compiled test images, written afresh for each run.
seeds="$scratch/seeds"
mkdir -p "$seeds"
"$build/fuzz-game-seeds" "$seeds"

# Runs one target; its log and working corpus stay in the scratch folder.
run_target() {
  local name=$1 corpus="$scratch/corpus-$1"
  mkdir -p "$corpus" "$scratch/tmp-$1"
  local seed_dirs=()
  for dir in "$repo/tests/fuzz/corpus/$name" "$seeds/$name"; do
    if [[ -d $dir ]]; then seed_dirs+=("$dir"); fi
  done
  local status=0
  # Inside its own folder, so that nothing a target leaves behind lands in the tree.
  cd "$scratch/tmp-$name"
  TMPDIR="$scratch/tmp-$name" "$build/fuzz-$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/$name-" "$corpus" "${seed_dirs[@]}" \
    >"$scratch/$name.log" 2>&1 || status=$?
  echo "$status" >"$scratch/$name.status"
}

names=()
for target in "$build"/fuzz-*; do
  if [[ $target != */fuzz-game-seeds ]]; then names+=("${target##*/fuzz-}"); fi
done
jobs=$(nproc)
running=0
for name in "${names[@]}"; do
  run_target "$name" &
  running=$((running + 1))
  if [[ $running -ge $jobs ]]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=0
for name in "${names[@]}"; do
  log="$scratch/$name.log"
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  if [[ $(cat "$scratch/$name.status") -ne 0 ]]; then
    failed=1
    echo "fuzz: $name: FAILED after ${executions:-?} executions; the end of its log:"
    tail -n 40 "$log" | sed 's/^/  /'
  else
    echo "fuzz: $name: ${executions:-?} executions in $seconds s"
  fi
done
if [[ $failed -ne 0 ]]; then
  echo "fuzz: a target found a crash; its input is in $findings"
  exit 1
fi
