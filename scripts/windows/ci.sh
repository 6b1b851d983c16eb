#!/usr/bin/env bash
# The Windows checks of CI: the build and packing of scripts/build-windows.sh,
# the test programs under Wine, then the zip and the installer as a user meets
# them.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${KAMORA_WIN_BUILD_DIR:-build-windows}
started=$SECONDS
KAMORA_WIN_BUILD_DIR=$BUILD bash scripts/build-windows.sh
echo "Windows build and packing: $((SECONDS - started)) s"
QT_PREFIX="$(bash scripts/windows/build-qt.sh | tail -1)"
# The downloads are checked whatever the tests say; the exit tells both.
status=0
started=$SECONDS
# Two test programs at a time: they share the prefix, as programs on one
# Windows account do, and ctest keeps apart those that need the same fixed
# port (RESOURCE_LOCK in tests/CMakeLists.txt). Wine 8 itself now and then
# crashes or hangs a process at its start or end, more often on a loaded
# machine. A program that fails is run once more, both runs' output kept in
# the log; one that fails twice fails the check.
bash scripts/windows/test-under-wine.sh "$BUILD" "$QT_PREFIX" -j2 --repeat until-pass:2 || status=1
echo "Windows tests under Wine: $((SECONDS - started)) s"
started=$SECONDS
bash scripts/windows/check-downloads.sh || status=1
echo "Windows downloads checked: $((SECONDS - started)) s"
exit "$status"
