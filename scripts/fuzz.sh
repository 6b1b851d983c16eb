#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs them.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]   each target for SECONDS (default 60)
#   scripts/fuzz.sh --runs N [SECONDS] [TARGET...]
#                                           each target until N executions (or
#                                           SECONDS, when given, have passed)
#   scripts/fuzz.sh --ci                    each target over its corpus and a
#                                           short fixed number of new inputs
#
# TARGET is a name of fuzz/ (extract_tag, inflate, ...); all when none is given.
# Inputs found while fuzzing go to $BUILD/corpus/TARGET (fuzz/corpus keeps the
# seeds only); a crash or a broken property leaves its input in
# $BUILD/artifacts and makes the script fail. The last lines give executions
# and speed per target.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${KAMORA_FUZZ_BUILD_DIR:-build-fuzz}
ci=0
runs=""
seconds=""
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
        --ci) ci=1 ;;
        --runs) runs="$2"; shift ;;
        [0-9]*) seconds="$1" ;;
        -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
        *) targets+=("$1") ;;
    esac
    shift
done
if [ ${#targets[@]} -eq 0 ]; then
    for f in fuzz/corpus/*/; do
        targets+=("$(basename "$f")")
    done
fi

scripts/install-deps.sh

# A tree configured with the fuzz targets already (scripts/test.sh makes
# one) is used as it is; any other folder gets a fuzz tree of its own.
if ! grep -qs '^KAMORA_FUZZ:BOOL=ON$' "$BUILD/CMakeCache.txt"; then
    launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
        # Paths below the checkout count relative: a clone elsewhere hits too.
        export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
    fi
    CC=clang CXX=clang++ cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAMORA_FUZZ=ON \
        -DKAMORA_WERROR=ON -DKAMORA_BUILD_TESTS=OFF -DKAMORA_BUILD_BENCHMARKS=OFF "${launcher[@]}" \
        >/dev/null
fi
cmake --build "$BUILD" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

# Only the allocating frame of each allocation is kept: recording whole
# allocation stacks made the targets that allocate much (JSON, files) two to
# three times slower, and slower the longer they ran. Every check stays on; for
# full stacks in a report, run the target on the saved input by hand.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:malloc_context_size=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

mkdir -p "$BUILD/artifacts"
failed=()
summary=()
for target in "${targets[@]}"; do
    seeds="fuzz/corpus/$target"
    found="$BUILD/corpus/$target"
    mkdir -p "$found"
    options=(-artifact_prefix="$BUILD/artifacts/$target-" -print_final_stats=1 -timeout=20)
    if [ "$ci" -eq 1 ]; then
        # Fixed seed and count: the same inputs on every run. New inputs go to
        # a folder emptied each time (libFuzzer writes into the first one).
        # bot_cycle runs the whole bot per input, a hundred times slower
        # than a reader: fewer new inputs keep its share of the run short.
        ci_runs=2000
        [ "$target" = bot_cycle ] && ci_runs=300
        options+=(-seed=1 -runs=$ci_runs)
        rm -rf "$BUILD/corpus-ci/$target"
        mkdir -p "$BUILD/corpus-ci/$target"
        dirs=("$BUILD/corpus-ci/$target" "$seeds")
    else
        if [ -n "$runs" ]; then
            options+=(-runs="$runs")
            [ -n "$seconds" ] && options+=(-max_total_time="$seconds")
        else
            options+=(-max_total_time="${seconds:-60}")
        fi
        dirs=("$found" "$seeds")
    fi
    echo "== $target"
    log="$BUILD/fuzz-$target.log"
    if "$BUILD/fuzz/fuzz_$target" "${options[@]}" "${dirs[@]}" >"$log" 2>&1; then
        status=ok
    else
        status=FAILED
        failed+=("$target")
        grep -E "ERROR|property broken|SUMMARY|deadly|Test unit written" "$log" || tail -20 "$log"
    fi
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    summary+=("$(printf '%-16s %-7s executions=%s exec/s=%s' "$target" "$status" \
        "${executions:-?}" "${speed:-?}")")
done

printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: failed: ${failed[*]} (inputs in $BUILD/artifacts, logs in $BUILD/fuzz-*.log)" >&2
    exit 1
fi
