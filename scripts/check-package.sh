#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks it: its contents,
# and, when run as root, that it installs and that its desktop entry starts
# the program in the user's data folder. The package is removed afterwards.
set -euo pipefail
BUILD=${1:?usage: check-package.sh BUILD_DIR}
cd "$BUILD"

rm -f kamora-bot_*.deb
cpack -G DEB >/dev/null
deb=$(ls kamora-bot_*.deb)
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/kamora-bot ./usr/bin/kamora-sim ./usr/bin/kamora-bot-launch \
            ./usr/share/applications/kamora-bot.desktop \
            ./usr/share/icons/hicolor/scalable/apps/kamora-bot.svg \
            ./usr/share/doc/kamora-bot/kamora-bot.service; do
    grep -q " $path\$" <<<"$contents" || { echo "package lacks $path" >&2; exit 1; }
done
echo "package $deb: contents ok"

if [ "$(id -u)" -ne 0 ]; then
    echo "not root: install check skipped"
    exit 0
fi
if dpkg-query -W kamora-bot >/dev/null 2>&1; then
    echo "kamora-bot is installed on this machine already: install check skipped"
    exit 0
fi

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
trap 'DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq kamora-bot >/dev/null' EXIT

home=$(mktemp -d)
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/kamora-bot.desktop)
# Started as the menu would start it, on Qt's offscreen platform: the window
# opens in the data folder and takes its own picture.
HOME="$home" XDG_DATA_HOME="" QT_QPA_PLATFORM=offscreen \
    timeout 60 $exec_line --screenshot "$home/window.png"
test -s "$home/window.png" || { echo "the installed program drew no window" >&2; exit 1; }
test -f "$home/.local/share/kamora-bot/options.ini" ||
    { echo "the installed program did not start in its data folder" >&2; exit 1; }
rm -rf "$home"
echo "package $deb: installs, and its desktop entry starts the program"
