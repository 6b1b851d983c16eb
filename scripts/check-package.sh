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
for path in ./usr/bin/kamora-bot ./usr/bin/kamora-bot-nox ./usr/bin/kamora-bot-launch \
            ./usr/lib/kamora-bot/kamora-sim \
            ./usr/share/applications/kamora-bot.desktop \
            ./usr/bin/kamora-accounts ./usr/share/applications/kamora-accounts.desktop \
            ./usr/share/icons/hicolor/scalable/apps/kamora-bot.svg \
            ./usr/lib/systemd/user/kamora-bot.service ./usr/lib/systemd/user/kamora-bot@.service \
            ./usr/share/doc/kamora-bot/copyright; do
    grep -q " $path\$" <<<"$contents" || { echo "package lacks $path" >&2; exit 1; }
done
# The sim is a test and demo tool: not on the user's PATH.
if grep -q " ./usr/bin/kamora-sim\$" <<<"$contents"; then
    echo "package puts kamora-sim in /usr/bin" >&2
    exit 1
fi
description=$(dpkg-deb -f "$deb" Description)
[ "$(wc -l <<<"$description")" -ge 5 ] ||
    { echo "package description is only: $description" >&2; exit 1; }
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
# The accounts window's entry opens it over the accounts folder.
home=$(mktemp -d)
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/kamora-accounts.desktop)
HOME="$home" XDG_DATA_HOME="" QT_QPA_PLATFORM=offscreen \
    timeout 60 $exec_line --screenshot "$home/accounts.png"
test -s "$home/accounts.png" || { echo "the installed accounts window drew nothing" >&2; exit 1; }
test -d "$home/.local/share/kamora-bot/accounts" ||
    { echo "the installed accounts window did not use the accounts folder" >&2; exit 1; }
rm -rf "$home"
# The installed program without a window runs its sim demo: kamora-sim from
# /usr/lib/kamora-bot, the bot signs in and plays the first cycle.
demo=$(mktemp -d)
(
    cd "$demo"
    /usr/lib/kamora-bot/kamora-sim --write-ini kamora.ini >/dev/null &
    sim=$!
    trap 'kill "$sim" 2>/dev/null || true' EXIT
    for _ in $(seq 1 100); do [ -s kamora.ini ] && break; sleep 0.1; done
    printf '[user]\r\nportal=0\r\nlogin=demo@kamora.test\r\n' >options.ini
    KAMORA_PASSWORD=demo-password HOME="$demo" kamora-bot-nox --config kamora.ini >out.txt 2>&1 &
    bot=$!
    trap 'kill "$sim" "$bot" 2>/dev/null || true' EXIT
    for _ in $(seq 1 120); do
        grep -q '^Следующий цикл: ' out.txt && exit 0
        sleep 1
    done
    echo "the installed kamora-bot-nox did not play its first cycle:" >&2
    cat out.txt >&2
    exit 1
)
rm -rf "$demo"
echo "package $deb: installs, its desktop entry starts the program, the headless demo plays"
