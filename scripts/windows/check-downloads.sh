#!/usr/bin/env bash
# What a Windows user downloads, tried as a user meets it, under Wine in a
# fresh prefix with a display and a tray:
#  1. the zip unpacked; kamora-sim.exe from it plays the world on loopback;
#     kamora-bot-nox.exe signs in, plays its first cycle, and stops on Ctrl-C
#     with exit code 0 (start-up time and resident memory are printed);
#  2. kamora-bot.exe from the zip signs in by itself and plays (with
#     --screenshot FILE, the screen is taken once it has played);
#  3. the installer installs silently, its Start-menu shortcut starts the
#     program in the working folder, the uninstaller removes the programs and
#     keeps options.ini and log\.
# Usage: check-downloads.sh [--screenshot FILE]
set -euo pipefail
# The bots it starts reach only this machine: a service left at a built-in
# address stops them at start.
export KAMORA_LOOPBACK_ONLY=1
cd "$(dirname "$0")/../.."
ROOT=$PWD
SHOT=""
if [ "${1:-}" = "--screenshot" ]; then
    SHOT=$(realpath -m "$2")
fi

VERSION="$(sed -n 's/^project(kamora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
ZIP="$ROOT/dist/kamora-bot-$VERSION-win64.zip"
SETUP="$ROOT/dist/kamora-bot-$VERSION-setup.exe"
[ -f "$ZIP" ] && [ -f "$SETUP" ] || { echo "no $ZIP or $SETUP; run scripts/build-windows.sh" >&2; exit 1; }

WORK=$(mktemp -d)
source scripts/windows/wine-env.sh
cleanup() { wine_cleanup; rm -rf "$WORK"; }
trap cleanup EXIT

fail() {
    echo "Windows downloads: $1" >&2
    for f in "$WORK"/*.out; do [ -f "$f" ] && { echo "--- $f" >&2; tail -n 30 "$f" >&2; }; done
    exit 1
}

# until_true SECONDS WHAT COMMAND...: polls COMMAND once a second.
until_true() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "no $what within $seconds s"
        sleep 1
    done
}

todays_log_has() {  # folder, text
    local log
    log="$1/log/log$(date +%Y-%m-%d).txt"
    [ -f "$log" ] && iconv -f cp1251 -t utf-8 "$log" | grep -q -- "$2"
}

wine_session "$WORK/wine"
DRIVE_C="$WINEPREFIX/drive_c"
USER_DIR="$DRIVE_C/users/$(whoami)"

echo "== the zip"
unzip -q "$ZIP" -d "$DRIVE_C"
APP="$DRIVE_C/kamora-bot-$VERSION-win64"
echo "unpacked: $(cd "$APP" && find . -type f | wc -l) files"

(cd "$APP" && exec wine kamora-sim.exe --write-ini kamora.ini --print-accounts >"$WORK/sim.out" 2>&1) &
WINE_PIDS+=($!)
until_true 120 "kamora.ini from kamora-sim.exe" test -s "$APP/kamora.ini"

LOGIN=demo@kamora.test
PASSWORD=demo-password
started=$(date +%s%3N)
(cd "$APP" && KAMORA_PASSWORD=$PASSWORD exec wine kamora-bot-nox.exe --config kamora.ini --login "$LOGIN" \
    >"$WORK/nox.out" 2>&1) &
nox=$!
until_true 180 "first cycle of kamora-bot-nox.exe" grep -q '^Следующий цикл: ' "$WORK/nox.out"
elapsed_ms=$(($(date +%s%3N) - started))
rss=$(ps -C kamora-bot-nox.exe -o rss= | head -1)
printf 'kamora-bot-nox.exe: signed in and played its first cycle in %d.%03d s; resident memory %s KiB\n' \
    $((elapsed_ms / 1000)) $((elapsed_ms % 1000)) "${rss:-?}"
grep -q -- 'Вход выполнен' "$WORK/nox.out" || fail "no sign-in on kamora-bot-nox.exe's console"
line='Выполнили задание на зоне.'
grep -q -- "$line" "$WORK/nox.out" || fail "no \"$line\" on kamora-bot-nox.exe's console"
todays_log_has "$APP" "$line" || fail "no \"$line\" in the day's log"
# Ctrl-C, as a console user stops it: Wine hands SIGINT on as a console event.
pkill -INT -f 'kamora-bot-nox.exe' || true
status=0
wait "$nox" || status=$?
[ "$status" -eq 0 ] || fail "kamora-bot-nox.exe ended with $status after Ctrl-C"
[ ! -e "$APP/kamora-bot.lock" ] || fail "the folder lock was left after Ctrl-C"
echo "kamora-bot-nox.exe stopped cleanly on Ctrl-C"

echo "== the window from the zip"
WINDOW="$DRIVE_C/window"
mkdir -p "$WINDOW"
cp "$APP/kamora.ini" "$WINDOW/"
# A first start signed in by itself, as the sim's Moi Mir player (the
# VKontakte one has spent its energy above); the clear password is what older
# settings files hold, rewritten protected (DPAPI) at the sign-in.
printf '[user]\r\nportal=1\r\nlogin=%s\r\npass=%s\r\n[Options]\r\nsCheckBox28=1\r\n' demo@mail.ru "$PASSWORD" \
    >"$WINDOW/options.ini"
(cd "$WINDOW" && exec wine "$APP/kamora-bot.exe" --config kamora.ini --sign-in >"$WORK/window.out" 2>&1) &
window=$!
until_true 180 "first cycle of the window" todays_log_has "$WINDOW" 'Выполнили задание на зоне.'
until_true 60 "password protected by DPAPI in options.ini" grep -q "^pass=enc1d:" "$WINDOW/options.ini"
if [ -n "$SHOT" ]; then
    # The screen as Wine shows it: the window and, top right, the tray with
    # the bot's icon.
    sleep 3
    import -window root "$SHOT"
    echo "wrote $SHOT"
fi
pkill -f 'kamora-bot.exe' || true
wait "$window" 2>/dev/null || true
echo "the window signed in, played and protected the password"
# The world is no longer needed; "wineserver -w" below waits for every program.
pkill -f 'kamora-sim.exe' || true
wineserver -w

echo "== the installer"
wine "$SETUP" /S
wineserver -w
INSTDIR="$USER_DIR/AppData/Local/Programs/Kamora Bot"
STARTMENU="$USER_DIR/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
WORKDIR="$USER_DIR/Documents/Kamora Bot"
for f in kamora-bot.exe kamora-bot-nox.exe kamora-sim.exe platforms/qwindows.dll uninstall.exe; do
    [ -f "$INSTDIR/$f" ] || fail "the installer left no $f"
done
[ -f "$STARTMENU/Kamora Bot.lnk" ] || fail "no Start-menu shortcut"
[ ! -e "$USER_DIR/Desktop/Kamora Bot.lnk" ] || fail "a desktop shortcut nobody asked for"
[ -d "$WORKDIR" ] || fail "no working folder $WORKDIR"
echo "installed silently into $INSTDIR"

(cd "$WORK" && exec wine start /unix "$STARTMENU/Kamora Bot.lnk" >"$WORK/shortcut.out" 2>&1) &
until_true 120 "the shortcut's program holding its working folder" test -e "$WORKDIR/kamora-bot.lock"
pkill -f 'kamora-bot.exe' || true
sleep 2
echo "the shortcut started kamora-bot.exe in $WORKDIR"

# The user's files, which the uninstaller must keep.
printf '[user]\r\nlogin=kept\r\n' >"$WORKDIR/options.ini"
mkdir -p "$WORKDIR/log"
printf '8:00:00:\tkept\r\n' >"$WORKDIR/log/log2026-01-01.txt"
wine "$INSTDIR/uninstall.exe" /S
wineserver -w
[ ! -e "$INSTDIR/kamora-bot.exe" ] || fail "the uninstaller left kamora-bot.exe"
[ ! -e "$STARTMENU/Kamora Bot.lnk" ] || fail "the uninstaller left the shortcut"
[ -f "$WORKDIR/options.ini" ] && [ -f "$WORKDIR/log/log2026-01-01.txt" ] ||
    fail "the uninstaller removed the user's options.ini or log"
echo "uninstalled; options.ini and log kept"
echo "Windows downloads: all checks passed"
