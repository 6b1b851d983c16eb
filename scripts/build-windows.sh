#!/usr/bin/env bash
# The Windows x86-64 build, made on Debian: installs what it needs, builds Qt
# for Windows once per machine (cached outside the work tree), cross-builds the
# programs and their tests with mingw-w64, and packs what a Windows user
# downloads:
#   dist/kamora-bot-<version>-win64.zip   (portable: files beside the program)
#   dist/kamora-bot-<version>-setup.exe   (per-user installer, NSIS)
# KAMORA_WIN_BUILD_DIR names the build folder (default build-windows);
# KAMORA_WERROR=ON makes our own warnings errors (CI's build; never a player's).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/windows/install-deps.sh

QT_PREFIX="$(bash scripts/windows/build-qt.sh | tail -1)"
HTTPLIB="$(bash scripts/windows/fetch-httplib.sh | tail -1)"
BUILD=${KAMORA_WIN_BUILD_DIR:-build-windows}

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # Paths below the checkout count relative: a clone elsewhere hits too.
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
fi

# Release, as users get it; the tests are built along to run under Wine.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/scripts/windows/kamora-toolchain.cmake" \
    -DCMAKE_PREFIX_PATH="$QT_PREFIX" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DKAMORA_HTTPLIB_INCLUDE="$HTTPLIB" \
    -DCMAKE_CROSSCOMPILING_EMULATOR=wine \
    -DKAMORA_BUILD_TESTS=ON -DKAMORA_BUILD_BENCHMARKS=OFF -DKAMORA_WERROR="${KAMORA_WERROR:-OFF}" \
    "${launcher[@]}" >/dev/null
cmake --build "$BUILD" --parallel "$(nproc)"

bash scripts/windows/pack.sh "$BUILD" "$QT_PREFIX"
