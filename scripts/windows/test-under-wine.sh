#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: ctest runs every test program
# through Wine (the build's CMAKE_CROSSCOMPILING_EMULATOR), with the Qt and
# mingw DLLs on Wine's search path. Usage: test-under-wine.sh BUILD_DIR QT_PREFIX
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD="$1"
QT_PREFIX="$2"
source scripts/windows/wine-env.sh
trap wine_cleanup EXIT

wine_session "$PWD/$BUILD/wine-tests"
export WINEPATH="$(winpath "$QT_PREFIX/bin");$(winpath /usr/lib/gcc/x86_64-w64-mingw32/12-posix);$(winpath /usr/x86_64-w64-mingw32/lib)"
export QT_PLUGIN_PATH="$(winpath "$QT_PREFIX/plugins")"
ctest --test-dir "$BUILD" --output-on-failure --timeout 900
