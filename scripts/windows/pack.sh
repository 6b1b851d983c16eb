#!/usr/bin/env bash
# Packs a Windows build: the three programs with every DLL and Qt plugin they
# load and nothing else, a Russian README and the icon, as a zip and as an
# NSIS installer in dist/. The zip holds one folder, "Kamora Bot", without a
# version in its name: a newer zip unpacked in the same place replaces the
# programs and keeps the player's options.ini and log\ beside them.
# Usage: pack.sh BUILD_DIR QT_PREFIX
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD="$1"
QT_PREFIX="$2"

VERSION="$(sed -n 's/^project(kamora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
NAME="kamora-bot-$VERSION-win64"
TOP="Kamora Bot"
STAGE="$BUILD/stage/$TOP"
MINGW_DIRS="$QT_PREFIX/bin:/usr/lib/gcc/x86_64-w64-mingw32/12-posix:/usr/x86_64-w64-mingw32/lib"

rm -rf "$BUILD/stage"
mkdir -p "$STAGE/platforms" "$STAGE/styles" "$STAGE/tls" dist

install -m 644 "$BUILD/app/kamora-bot.exe" "$BUILD/app/kamora-bot-nox.exe" "$BUILD/sim/kamora-sim.exe" "$STAGE/"
install -m 644 "$BUILD/app/kamora-accounts.exe" "$STAGE/"
# The plugins Qt loads at run time: the window system, the native look and
# the TLS backend (Windows' own schannel).
install -m 644 "$QT_PREFIX/plugins/platforms/qwindows.dll" "$STAGE/platforms/"
install -m 644 "$QT_PREFIX/plugins/styles/qwindowsvistastyle.dll" "$STAGE/styles/"
install -m 644 "$QT_PREFIX/plugins/tls/qschannelbackend.dll" "$STAGE/tls/"

bash scripts/windows/dll-closure.sh "$MINGW_DIRS" "$STAGE"/*.exe "$STAGE"/*/*.dll |
    while read -r dll; do install -m 644 "$dll" "$STAGE/"; done
x86_64-w64-mingw32-strip --strip-unneeded "$STAGE"/*.exe "$STAGE"/*.dll "$STAGE"/*/*.dll

convert app/icons/kamora.png -define icon:auto-resize=48,32,16 "$STAGE/kamora-bot.ico"
sed "s/@VERSION@/$VERSION/g" packaging/windows/README.txt >"$STAGE/README.txt"

rm -f "dist/$NAME.zip" "dist/kamora-bot-$VERSION-setup.exe"
(cd "$BUILD/stage" && zip -q -r -X "$OLDPWD/dist/$NAME.zip" "$TOP")
makensis -V2 -DVERSION="$VERSION" -DSTAGE="$PWD/$STAGE" \
    -DOUTFILE="$PWD/dist/kamora-bot-$VERSION-setup.exe" packaging/windows/installer.nsi

echo "Shipped DLLs:"
(cd "$STAGE" && find . -name '*.dll' | sort | sed 's|^\./|  |')
ls -l "dist/$NAME.zip" "dist/kamora-bot-$VERSION-setup.exe"
