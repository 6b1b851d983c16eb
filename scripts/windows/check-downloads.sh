#!/usr/bin/env bash
# What a Windows user downloads, tried as a user meets it, under Wine in a
# fresh prefix with a display and a tray:
#  1. the zip: one folder "Kamora Bot", as its README.txt says, and every
#     program with the version in its file properties; kamora-sim.exe from it
#     plays the world on loopback; kamora-bot-nox.exe writes Russian that reads
#     right in a console (a pty) and in a file or a pipe, signs in, plays its
#     first cycle, and stops on Ctrl-C with exit code 0 (start-up time and
#     resident memory are printed);
#  2. kamora-bot.exe from the zip signs in by itself and plays (with
#     --screenshot FILE, the screen is taken once it has played), and ends on
#     a polite taskkill;
#  3. kamora-accounts.exe from the zip starts the two accounts a player's
#     accounts folder left running, each bot without a console window; they
#     sign in and play, and end with the window: politely with it on a polite
#     taskkill, killed with it when it is killed;
#  4. the installer installs silently, its Start-menu shortcut starts the
#     program in the working folder, a second install closes that running
#     copy politely before replacing it; the uninstaller, with the window and
#     the console bot of the install running, ends both politely, removes the
#     programs and their autostart entries, and keeps options.ini, log\ and
#     the zip's programs (another copy) running.
# Only what this script started is ended, by its pid: a bot of the user's own
# under Wine, in another prefix, is left alone.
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

# What a console showed, as text: Wine's console writes to a Unix terminal
# with cursor movements (spaces as "move right").
console_text() {
    perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g; s/\r//g'
}

# on_console FILE COMMAND...: runs COMMAND with a console of its own on a
# pseudo-terminal (as in a terminal window), what it showed into FILE.
on_console() {
    local file=$1
    shift
    local status=0
    script -qec "$(printf '%q ' "$@")" /dev/null </dev/null >"$file.raw" 2>&1 || status=$?
    console_text <"$file.raw" >"$file"
    return "$status"
}

# The Windows process id of the bot holding a folder, from its lock file.
lock_owner() { head -n 1 "$1/kamora-bot.lock" | tr -d '\r'; }

# version_of EXE: FileVersion and ProductVersion of its version information.
version_of() {
    x86_64-w64-mingw32-windres -J coff -O rc -i "$1" 2>/dev/null |
        sed -n 's/^ *VALUE "\(FileVersion\|ProductVersion\)", "\(.*\)"$/\1=\2/p' | sort | tr '\n' ' '
}

# ended PID SECONDS: whether the Unix process PID (one this script started)
# has ended within SECONDS.
ended() {
    local deadline=$((SECONDS + $2))
    while kill -0 "$1" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 1
    done
}

wine_session "$WORK/wine"
DRIVE_C="$WINEPREFIX/drive_c"
USER_DIR="$DRIVE_C/users/$(whoami)"

echo "== the zip"
tops=$(unzip -Z1 "$ZIP" | cut -d/ -f1 | sort -u)
[ "$tops" = "Kamora Bot" ] || fail "the zip holds $(echo "$tops" | wc -l) top entries ($(echo $tops)), not the one folder \"Kamora Bot\""
# Unpacked where its README says (a folder of its own here: the installer's
# working folder is Documents\Kamora Bot too).
unzip -q "$ZIP" -d "$DRIVE_C/zip"
APP="$DRIVE_C/zip/Kamora Bot"
echo "unpacked: $(cd "$APP" && find . -type f | wc -l) files in \"Kamora Bot\""
readme=$(sed 's/\r$//' "$APP/README.txt")
for text in "версия $VERSION" 'Документы\Kamora Bot' 'kamora-sim.exe" --write-ini kamora.ini --print-accounts' \
    'kamora-bot.exe" --config kamora.ini'; do
    grep -qF -- "$text" <<<"$readme" || fail "README.txt does not say \"$text\""
done
for program in "$APP"/*.exe "$SETUP"; do
    versions=$(version_of "$program")
    [ "$versions" = "FileVersion=$VERSION ProductVersion=$VERSION " ] ||
        fail "$(basename "$program") has the version information \"$versions\", not $VERSION"
done
echo "README.txt and the programs' version information ($VERSION) agree with the zip"

(cd "$APP" && exec wine kamora-sim.exe --write-ini kamora.ini --print-accounts >"$WORK/sim.out" 2>&1) &
sim=$!
WINE_PIDS+=("$sim")
until_true 120 "kamora.ini from kamora-sim.exe" test -s "$APP/kamora.ini"

# The console bot's Russian: in a console, and in a file and a pipe.
CONSOLE="$DRIVE_C/console"
mkdir -p "$CONSOLE"
cp "$APP/kamora.ini" "$CONSOLE/"
no_login='Сначало введите логин и пароль.'
status=0
(cd "$CONSOLE" && on_console "$WORK/console-sign-in.out" wine "$APP/kamora-bot-nox.exe" --config kamora.ini --portal 0) ||
    status=$?
[ "$status" -eq 3 ] || fail "kamora-bot-nox.exe without a login ended with $status on a console, not 3"
grep -qF -- "$no_login" "$WORK/console-sign-in.out" || fail "no \"$no_login\" on the console"
(cd "$CONSOLE" && on_console "$WORK/console-status.out" wine "$APP/kamora-bot-nox.exe" --status 'C:\Папка бота') ||
    fail "kamora-bot-nox.exe --status failed on a console"
grep -qF -- 'C:\Папка бота: no such folder' "$WORK/console-status.out" || fail "--status garbled on the console"
(cd "$CONSOLE" && wine "$APP/kamora-bot-nox.exe" --config kamora.ini --portal 0 2>&1 | cat >"$WORK/pipe.out") || true
grep -qF -- "$no_login" "$WORK/pipe.out" || fail "no \"$no_login\" through a pipe"
(cd "$CONSOLE" && wine "$APP/kamora-bot-nox.exe" --status 'C:\Папка бота' >"$WORK/file.out" 2>&1) || true
grep -qF -- 'C:\Папка бота: no such folder' "$WORK/file.out" || fail "--status garbled in a file"
echo "kamora-bot-nox.exe's Russian reads right on a console, through a pipe and in a file"

LOGIN=demo@kamora.test
PASSWORD=demo-password
started=$(date +%s%3N)
(cd "$APP" && KAMORA_PASSWORD=$PASSWORD exec wine kamora-bot-nox.exe --config kamora.ini --login "$LOGIN" \
    >"$WORK/nox.out" 2>&1) &
nox=$!
WINE_PIDS+=("$nox")
until_true 180 "first cycle of kamora-bot-nox.exe" grep -q '^Следующий цикл: ' "$WORK/nox.out"
elapsed_ms=$(($(date +%s%3N) - started))
rss=$(ps -o rss= -p "$nox" | tr -d ' ')
printf 'kamora-bot-nox.exe: signed in and played its first cycle in %d.%03d s; resident memory %s KiB\n' \
    $((elapsed_ms / 1000)) $((elapsed_ms % 1000)) "${rss:-?}"
grep -q -- 'Вход выполнен' "$WORK/nox.out" || fail "no sign-in on kamora-bot-nox.exe's console"
line='Выполнили задание на зоне.'
grep -q -- "$line" "$WORK/nox.out" || fail "no \"$line\" on kamora-bot-nox.exe's console"
todays_log_has "$APP" "$line" || fail "no \"$line\" in the day's log"
# Ctrl-C, as a console user stops it: Wine hands SIGINT on as a console event.
kill -INT "$nox"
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
WINE_PIDS+=("$window")
until_true 180 "first cycle of the window" todays_log_has "$WINDOW" 'Выполнили задание на зоне.'
until_true 60 "password protected by DPAPI in options.ini" grep -q "^pass=enc1d:" "$WINDOW/options.ini"
# A fixed-size window, as the X window manager learns it from Wine: the same
# least and largest size, so no manager offers to resize or maximise it.
frame=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) " *Kamora@BotMaster.*/\1/p' | head -n 1)
[ -n "$frame" ] || fail "no X window of kamora-bot.exe among: $(xwininfo -root -tree | grep -o "\"[^\"]*\"" | sort -u | tr "\n" " ")"
hints=$(xprop -id "$frame" WM_NORMAL_HINTS)
least=$(sed -n 's/.*minimum size: \(.*\)$/\1/p' <<<"$hints")
largest=$(sed -n 's/.*maximum size: \(.*\)$/\1/p' <<<"$hints")
[ -n "$least" ] && [ "$least" = "$largest" ] || fail "the window may be resized or maximised: $hints"
echo "the window is of one size ($least) for the window manager"
if [ -n "$SHOT" ]; then
    # The screen as Wine shows it: the window and, top right, the tray with
    # the bot's icon.
    sleep 3
    import -window root "$SHOT"
    echo "wrote $SHOT"
fi
# As a user's script or Task Manager asks it to end: WM_CLOSE, no force.
wine taskkill /PID "$(lock_owner "$WINDOW")" >"$WORK/taskkill.out" 2>&1 || true
ended "$window" 60 || fail "kamora-bot.exe did not end on taskkill without /F"
status=0
wait "$window" || status=$?
[ "$status" -eq 0 ] || fail "kamora-bot.exe ended with $status on taskkill"
[ ! -e "$WINDOW/kamora-bot.lock" ] || fail "kamora-bot.exe left its folder lock after taskkill"
echo "the window signed in, played, protected the password and ended on taskkill"

echo "== the accounts window from the zip"
# Two accounts as a player's accounts folder holds them (the one --status and
# the accounts window use by themselves): a bot folder each, with the clear
# password of an older options.ini, and the list of the accounts left running
# when the window was last closed, which it starts at its own start.
ACCOUNTS_ROOT="$USER_DIR/Documents/Kamora Bot/accounts"
MAIN_ACCOUNT="$ACCOUNTS_ROOT/Основной"
HELPER_ACCOUNT="$ACCOUNTS_ROOT/Помощник"
mkdir -p "$MAIN_ACCOUNT" "$HELPER_ACCOUNT"
printf '[user]\r\nportal=0\r\nlogin=%s\r\npass=%s\r\n[Options]\r\nsCheckBox28=1\r\n' "$LOGIN" "$PASSWORD" \
    >"$MAIN_ACCOUNT/options.ini"
printf '[user]\r\nportal=1\r\nlogin=%s\r\npass=%s\r\n[Options]\r\nsCheckBox28=1\r\n' demo@mail.ru "$PASSWORD" \
    >"$HELPER_ACCOUNT/options.ini"
printf 'Основной\nПомощник\n' >"$ACCOUNTS_ROOT/kamora-bot-running.txt"

# start_accounts_window OUT: kamora-accounts.exe from the zip on its own
# accounts folder, playing the sim's world; sets accounts_window.
start_accounts_window() {
    (cd "$WORK" && exec wine "$APP/kamora-accounts.exe" --config "$(winpath "$APP/kamora.ini")" >"$1" 2>&1) &
    accounts_window=$!
    WINE_PIDS+=("$accounts_window")
}
# Every account's --status line, from the accounts folder's own default.
accounts_status() {
    (cd "$WORK" && wine "$APP/kamora-bot-nox.exe" --status 2>&1) | tr -d '\r'
}
both_running() { [ "$(accounts_status | grep -c ': demo@[a-z.]*, running (pid [0-9]*)')" -eq 2 ]; }
both_stopped() { [ "$(accounts_status | grep -c ': demo@[a-z.]*, stopped,')" -eq 2 ]; }
# A console program started with a console of its own shows it in a conhost
# window.
console_windows() { xwininfo -root -tree | grep -c '("conhost.exe"' || true; }

section_started=$SECONDS
started=$SECONDS
start_accounts_window "$WORK/accounts.out"
# The first cycle ends with the gifts to friends (which needs no energy: the
# sim's players spent theirs above); the password is saved again after it.
for folder in "$MAIN_ACCOUNT" "$HELPER_ACCOUNT"; do
    until_true 120 "first cycle in $(basename "$folder")" todays_log_has "$folder" 'Кинули подогревы друзьям.'
    until_true 30 "password protected by DPAPI in $(basename "$folder")" grep -q "^pass=enc1d:" "$folder/options.ini"
done
echo "both accounts' bots signed in and played their first cycle in $((SECONDS - started)) s"
until_true 30 "both accounts running in --status" both_running
xwininfo -root -tree | grep -q '"Kamora Bot — аккаунты": ("kamora-accounts.exe"' ||
    fail "no accounts window on the screen"
consoles=$(console_windows)
[ "$consoles" -eq 0 ] || fail "$consoles console windows beside the accounts window's bots"
echo "the accounts window shows; its bots run without console windows"
wine taskkill /PID "$(lock_owner "$ACCOUNTS_ROOT")" >"$WORK/taskkill-accounts.out" 2>&1 || true
stopping=$SECONDS
ended "$accounts_window" 60 || fail "kamora-accounts.exe did not end on taskkill without /F"
status=0
wait "$accounts_window" || status=$?
[ "$status" -eq 0 ] || fail "kamora-accounts.exe ended with $status on taskkill"
for folder in "$ACCOUNTS_ROOT" "$MAIN_ACCOUNT" "$HELPER_ACCOUNT"; do
    [ ! -e "$folder/kamora-bot.lock" ] || fail "the folder lock of $(basename "$folder") was left after taskkill"
done
both_stopped || fail "a bot outlived the accounts window: $(accounts_status)"
echo "taskkill ended the accounts window and both bots politely in $((SECONDS - stopping)) s (folder locks released)"

# Killed outright, the window takes its bots along (their job), and the
# accounts it ran are started again at its next start.
start_accounts_window "$WORK/accounts-again.out"
until_true 120 "both accounts started again" both_running
wine taskkill /F /PID "$(lock_owner "$ACCOUNTS_ROOT")" >"$WORK/taskkill-accounts-force.out" 2>&1 || true
ended "$accounts_window" 30 || fail "kamora-accounts.exe did not end on taskkill /F"
wait "$accounts_window" || true
until_true 30 "the bots' end with their killed window" both_stopped
echo "started again at its next start; killed outright, it took both bots along" \
    "(the accounts window's checks: $((SECONDS - section_started)) s)"

echo "== the installer"
wine "$SETUP" /S
INSTDIR="$USER_DIR/AppData/Local/Programs/Kamora Bot"
STARTMENU="$USER_DIR/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
WORKDIR="$USER_DIR/Documents/Kamora Bot"
for f in kamora-bot.exe kamora-bot-nox.exe kamora-accounts.exe kamora-sim.exe platforms/qwindows.dll uninstall.exe; do
    [ -f "$INSTDIR/$f" ] || fail "the installer left no $f"
done
[ -f "$STARTMENU/Kamora Bot.lnk" ] || fail "no Start-menu shortcut"
[ ! -e "$USER_DIR/Desktop/Kamora Bot.lnk" ] || fail "a desktop shortcut nobody asked for"
[ -d "$WORKDIR" ] || fail "no working folder $WORKDIR"
echo "installed silently into $INSTDIR"
# The installed programs play the sim's world too: the kamora.ini of the
# working folder points them at it (without it they would go to the real
# servers, which KAMORA_LOOPBACK_ONLY refuses at start).
cp "$APP/kamora.ini" "$WORKDIR/"

(cd "$WORK" && exec wine start /unix "$STARTMENU/Kamora Bot.lnk" >"$WORK/shortcut.out" 2>&1) &
WINE_PIDS+=($!)
until_true 120 "the shortcut's program holding its working folder" test -e "$WORKDIR/kamora-bot.lock"
echo "the shortcut started kamora-bot.exe in $WORKDIR"

# Installed again over the running copy: a silent install closes it first.
status=0
timeout 300 wine "$SETUP" /S || status=$?
[ "$status" -eq 0 ] || fail "the second install ended with $status beside the running bot"
until_true 30 "the running copy closed by the installer" test ! -e "$WORKDIR/kamora-bot.lock"
[ -f "$INSTDIR/kamora-bot.exe" ] || fail "the second install left no kamora-bot.exe"
echo "a second install closed the running copy politely (its folder lock released) and installed"

# The uninstaller with the install's window, console bot and accounts window
# running, the first two with the autostart entry the window writes for its
# folder; the zip's world runs on beside them.
printf '[user]\r\nlogin=kept\r\n' >"$WORKDIR/options.ini"
mkdir -p "$WORKDIR/log"
printf '8:00:00:\tkept\r\n' >"$WORKDIR/log/log2026-01-01.txt"
(cd "$WORKDIR" && exec wine "$INSTDIR/kamora-bot.exe" >"$WORK/installed-window.out" 2>&1) &
installed_window=$!
WINE_PIDS+=("$installed_window")
SERVER="$DRIVE_C/server"
mkdir -p "$SERVER"
cp "$APP/kamora.ini" "$SERVER/"
(cd "$SERVER" && KAMORA_PASSWORD=$PASSWORD exec wine "$INSTDIR/kamora-bot-nox.exe" --config kamora.ini \
    --login "$LOGIN" >"$WORK/installed-nox.out" 2>&1) &
installed_nox=$!
WINE_PIDS+=("$installed_nox")
ACCOUNTS="$DRIVE_C/accounts"
mkdir -p "$ACCOUNTS"
(cd "$ACCOUNTS" && exec wine "$INSTDIR/kamora-accounts.exe" --folder "$(winpath "$ACCOUNTS")" \
    --config "$(winpath "$APP/kamora.ini")" >"$WORK/installed-accounts.out" 2>&1) &
installed_accounts=$!
WINE_PIDS+=("$installed_accounts")
until_true 120 "the installed window holding its folder" test -e "$WORKDIR/kamora-bot.lock"
until_true 120 "the installed accounts window holding its folder" test -e "$ACCOUNTS/kamora-bot.lock"
until_true 180 "the installed console bot signed in" grep -q 'Вход выполнен' "$WORK/installed-nox.out"
RUN='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
# As the program writes them: "<program>" --minimized --folder "<folder>".
wine reg add "$RUN" /v kamora-bot-Kamora_Bot-0a1b2c3d /f \
    /d "\"$(winpath "$INSTDIR/kamora-bot.exe")\" --minimized --folder \"$(winpath "$WORKDIR")\"" >/dev/null 2>&1
wine reg add "$RUN" /v kamora-bot-server-4e5f6a7b /f \
    /d "\"$(winpath "$INSTDIR/kamora-bot.exe")\" --minimized --folder \"$(winpath "$SERVER")\"" >/dev/null 2>&1
wine reg add "$RUN" /v kamora-bot-Kamora_Bot-8c9d0e1f /f \
    /d "\"$(winpath "$APP/kamora-bot.exe")\" --minimized --folder \"$(winpath "$APP")\"" >/dev/null 2>&1
status=0
timeout 300 wine "$INSTDIR/uninstall.exe" /S || status=$?
[ "$status" -eq 0 ] || fail "the uninstaller ended with $status"
# The uninstaller proper runs as a copy of itself and returns at once.
ended "$installed_window" 120 || fail "the uninstaller left the installed kamora-bot.exe running"
ended "$installed_nox" 60 || fail "the uninstaller left the installed kamora-bot-nox.exe running"
ended "$installed_accounts" 60 || fail "the uninstaller left the installed kamora-accounts.exe running"
for what in installed_window installed_nox installed_accounts; do
    status=0
    wait "${!what}" || status=$?
    [ "$status" -eq 0 ] || fail "$what ended with $status, not stopped politely"
done
[ ! -e "$WORKDIR/kamora-bot.lock" ] && [ ! -e "$SERVER/kamora-bot.lock" ] && [ ! -e "$ACCOUNTS/kamora-bot.lock" ] ||
    fail "a bot ended by the uninstaller left its folder lock"
until_true 60 "the uninstaller's end" test ! -e "$INSTDIR/uninstall.exe"
left=""
if [ -d "$INSTDIR" ]; then
    left=$(find "$INSTDIR" -mindepth 1 | sed "s|^$INSTDIR/||" | tr '\n' ' ')
fi
[ -z "$left" ] || fail "the uninstaller left $left"
[ ! -e "$STARTMENU/Kamora Bot.lnk" ] || fail "the uninstaller left the shortcut"
[ -f "$WORKDIR/options.ini" ] && [ -f "$WORKDIR/log/log2026-01-01.txt" ] ||
    fail "the uninstaller removed the user's options.ini or log"
run=$(wine reg query "$RUN" 2>/dev/null | tr -d '\r')
if grep -q 'kamora-bot-Kamora_Bot-0a1b2c3d\|kamora-bot-server-4e5f6a7b' <<<"$run"; then
    fail "the uninstaller left an autostart entry of the install: $run"
fi
grep -q 'kamora-bot-Kamora_Bot-8c9d0e1f' <<<"$run" || fail "the uninstaller removed the zip copy's autostart entry"
kill -0 "$sim" 2>/dev/null || fail "the uninstaller ended the zip's kamora-sim.exe"
echo "uninstalled beside the running bots: all three ended politely; programs and their autostart entries" \
    "removed; options.ini, log and the zip's programs kept"

kill -INT "$sim"
ended "$sim" 60 || fail "kamora-sim.exe did not stop on Ctrl-C"
echo "Windows downloads: all checks passed"
