#!/usr/bin/env bash
# Finds the code that no test runs: builds the tree with clang's source-based coverage, runs the
# tests as scripts/test.sh runs them (each test program in one process, CTest's other tests, the
# launcher's self-test), every program they start writing a profile of its own, merges the
# profiles and lists, per file of src/, port/ and runtime/, the functions and the lines that no
# test ran, a template's instances as one, in BUILD_DIR/coverage.txt; it prints the totals.
# A finder, not a target: it checks no figure, and neither CI nor scripts/test.sh runs it.
# usage: scripts/coverage.sh [BUILD_DIR]   (BUILD_DIR defaults to build-coverage)
# The MIPS images of the compiled-code tests are the release build's (build/compiled/): build
# that first (scripts/build.sh).
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-build-coverage}
case "$build" in /*) ;; *) build="$repo/$build" ;; esac
jobs=$(nproc)

started=$SECONDS
# Every instrumented process writes its counters here at its exit, each to a file named by its
# process id. The build's own runs of its programs (the test lists, the mods' manifests) write
# there too: the folder is emptied before the tests.
profiles="$build/profiles"
export LLVM_PROFILE_FILE="$profiles/%p.profraw"
coverage_flags="-fprofile-instr-generate -fcoverage-mapping"
bash "$repo/scripts/build.sh" "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$coverage_flags" -DCMAKE_CXX_FLAGS="$coverage_flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate -fuse-ld=lld" -DQLM_COMPILED_IMAGES="$repo/build/compiled"
echo "coverage: built in $((SECONDS - started)) s"
rm -rf "$profiles"
mkdir -p "$profiles"

started=$SECONDS
failed=()
# Runs test PROGRAM's tests of FILTER in one process; its output is BUILD_DIR/coverage-PROGRAM.txt.
in_one_process() {
    (cd "$build/tests" && SDL_AUDIO_DRIVER=dummy timeout -k 10 1800 "$build/$1" --gtest_brief=1 \
        --gtest_filter="$2" >"$build/coverage-$1.txt" 2>&1)
}
echo "coverage: each test program in one process, and CTest's other tests"
in_one_process quilmo-tests '-SelfTestRun.*:PlaySelfTest.*' &
tests_run=$!
in_one_process quilmo-game-tests '*' &
game_tests_run=$!
# The check of the game's writable variables runs no code of the tree, and reads the sections in
# which GCC puts constant tables: clang puts some in read-only ones, or folds them away.
(cd "$build" && ctest --no-tests=error -j "$jobs" -LE one-process -E '^TableSources\.' >"$build/coverage-ctest.txt" \
    2>&1) || failed+=("CTest (coverage-ctest.txt)")
wait "$tests_run" || failed+=("quilmo-tests (coverage-quilmo-tests.txt)")
wait "$game_tests_run" || failed+=("quilmo-game-tests (coverage-quilmo-game-tests.txt)")

# The launcher's self-test as a user runs it, in an X display of its own (scripts/test.sh says
# why not xvfb-run).
echo "coverage: launcher self-test"
exec {display_fd}< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
read -r -t 30 -u "$display_fd" display_number || { echo "coverage: Xvfb did not start" >&2; exit 1; }
mkdir -p "$build/self-test"
DISPLAY=":$display_number" QLM_SELFTEST_GAME=beside "$build/quilmo-launcher" --self-test "$build/self-test" \
    >"$build/coverage-self-test.txt" 2>&1 || failed+=("the launcher's self-test (coverage-self-test.txt)")
kill "$xvfb"
trap - EXIT
exec {display_fd}<&-
echo "coverage: the tests ran in $((SECONDS - started)) s"

started=$SECONDS
echo "coverage: merging $(find "$profiles" -name '*.profraw' | wc -l) profiles"
# A program that a test ran under a file-size limit could not write its whole profile: the merge
# names each such profile in a warning and goes on with the others.
llvm-profdata merge -sparse -failure-mode=all -num-threads="$jobs" -o "$build/coverage.profdata" "$profiles"
# A thousand programs' counters take gigabytes; the merged profile holds them all.
rm -rf "$profiles"
# Every program of the build, so that code only a program that no test starts links is listed too.
programs=()
while IFS= read -r program; do
    programs+=(-object "$program")
done < <(find "$build" -maxdepth 1 -type f -perm -u+x | sort)
# The build names the checkout's files relative to it (-ffile-prefix-map) and llvm-cov would put
# them below the build folder, which may lie anywhere: they are taken relative to the checkout.
llvm-cov export -format=lcov -compilation-dir="$repo" -instr-profile="$build/coverage.profdata" "${programs[@]}" \
    >"$build/coverage.lcov"

# The listing: per file, the functions whose every instance no test ran (at the line where its
# body starts) and the ranges of lines that no test ran (a range ends at a line that ran; lines
# with no code of their own, such as comments, join their neighbours).
python3 - "$build/coverage.lcov" "$repo" "$build/coverage.txt" <<'EOF'
import collections, os, subprocess, sys

lcov, repo, listing = sys.argv[1:]
folders = ("src/", "port/", "runtime/")
line_counts = collections.defaultdict(dict)  # file: {line: count}
functions = collections.defaultdict(dict)  # file: {first line: {name: count}}
keep = False
profile_files = []  # every file the profile names, as it names them
for record in open(lcov):
    key, _, value = record.rstrip("\n").partition(":")
    if key == "SF":
        profile_files.append(value)
        # A runtime header read through the build's view of runtime/ is the same file.
        path = os.path.relpath(os.path.realpath(os.path.join(repo, value)), repo)
        keep = path.startswith(folders)
        first_lines = {}
    elif not keep:
        continue
    elif key == "FN":
        line, name = value.split(",", 1)
        first_lines[name] = int(line)
    elif key == "FNDA":
        count, name = value.split(",", 1)
        instances = functions[path].setdefault(first_lines[name], {})
        instances[name] = max(instances.get(name, 0), int(count))
    elif key == "DA":
        line, count = map(int, value.split(",")[:2])
        line_counts[path][line] = max(line_counts[path].get(line, 0), count)

# A function of internal linkage is named FILE:NAME.
mangled = sorted({n for f in functions.values() for i in f.values() for n in i})
demangled = subprocess.run(["c++filt", "-p"], input="\n".join(n.rsplit(":", 1)[-1] for n in mangled),
                           capture_output=True, text=True, check=True).stdout.split("\n")
readable = dict(zip(mangled, demangled))

# A template's instances under one name: its argument lists emptied.
def template_folded(name):
    depth, kept = 0, []
    for c in name:
        depth -= c == ">"
        if depth == 0:
            kept.append(c)
        depth += c == "<"
    return "".join(kept)

def ranges(counts):
    found, first, last = [], None, None
    for line in sorted(counts):
        if counts[line] == 0:
            first, last = first or line, line
        elif first:
            found.append((first, last))
            first = None
    if first:
        found.append((first, last))
    return found

totals = {folder: collections.Counter() for folder in folders}
with open(listing, "w") as out:
    out.write("# Per file of src/, port/ and runtime/: the functions (at the line where each starts) and the\n"
              "# lines that no test ran, a template's instances as one. Written by scripts/coverage.sh.\n")
    for path in sorted(set(line_counts) | set(functions)):
        counts = line_counts[path]
        unrun_functions = sorted((line, instances) for line, instances in functions[path].items()
                                 if not any(instances.values()))
        unrun_lines = sum(1 for count in counts.values() if count == 0)
        total = totals[path.split("/")[0] + "/"]
        total.update(files=1, lines=len(counts), functions=len(functions[path]),
                     unrun_lines=unrun_lines, unrun_functions=len(unrun_functions))
        if not unrun_lines and not unrun_functions:
            continue
        total.update(unrun_files=1)
        out.write(f"{path}: {unrun_lines} of {len(counts)} lines, {len(unrun_functions)} of "
                  f"{len(functions[path])} functions unrun\n")
        for line, instances in unrun_functions:
            names = {readable[name] for name in instances}
            name = names.pop() if len(names) == 1 else template_folded(min(names))
            out.write(f"  function {line} {name}\n")
        if unrun_lines:
            out.write("  lines " + ", ".join(f"{a}-{b}" if b > a else f"{a}" for a, b in ranges(counts)) + "\n")
for folder, t in totals.items():
    print(f"coverage: {folder}: {t['unrun_lines']} of {t['lines']} lines unrun in {t['unrun_files']} of "
          f"{t['files']} files; {t['unrun_functions']} of {t['functions']} functions unrun")
# No file of a folder means that the profile's names were not matched with the checkout's files,
# not that every line ran: the listing is no result then.
missing = [folder for folder, t in totals.items() if not t["files"]]
if missing:
    folders_missing = ", ".join(missing)
    like_ours = [name for name in profile_files if any("/" + folder in "/" + name for folder in folders)]
    reason = (f"none of the profile's {len(profile_files)} file names (such as {(like_ours or profile_files)[0]}) is "
              f"one of them in {repo}" if profile_files else "the profile names no file")
    print(f"coverage: the listing has no file of {folders_missing}: {reason}", file=sys.stderr)
    sys.exit(1)
EOF
echo "coverage: listed in $((SECONDS - started)) s: $build/coverage.txt"
if [ "${#failed[@]}" -gt 0 ]; then
    printf 'coverage: failed (the listing counts what ran): %s\n' "${failed[@]}" >&2
    exit 1
fi
