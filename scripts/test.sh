#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, checks the formatting, and runs every test.
# The tree is clang's and holds the libFuzzer targets too, so that
# scripts/fuzz.sh can run them from it without a build of its own
# (KAMORA_FUZZ_BUILD_DIR=build-test); gcc's warnings are errors in CI's
# Windows build.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

BUILD=${KAMORA_TEST_BUILD_DIR:-build-test}
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # Paths below the checkout count relative: a clone elsewhere hits too.
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
fi
# A tree that an older version of this script made with gcc or make cannot
# be switched over: it is made afresh.
if [ -f "$BUILD/CMakeCache.txt" ] && ! { grep -qs '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$BUILD/CMakeCache.txt" &&
    grep -qs '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$BUILD/CMakeCache.txt"; }; then
    echo "$BUILD was made by another compiler or generator: building it afresh"
    rm -rf "$BUILD"
fi
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKAMORA_SANITIZE=ON \
    -DKAMORA_WERROR=ON -DKAMORA_FUZZ=ON "${launcher[@]}" >/dev/null
started=$SECONDS
cmake --build "$BUILD" -j"$(nproc)"
echo "test build: $((SECONDS - started)) s"

scripts/check-format.sh

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
started=$SECONDS
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)"
echo "tests: $((SECONDS - started)) s"

scripts/check-package.sh "$BUILD"
