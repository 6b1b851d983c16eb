# Sourced by the Windows test scripts: a display of our own (Xvfb), a fresh
# Wine prefix in the given folder, and cleanup of both on exit.
# Usage: wine_session FOLDER   (sets WINEPREFIX, DISPLAY; registers cleanup)

WINE_PIDS=()
wine_cleanup() {
    if [ -n "${WINEPREFIX:-}" ]; then
        wineserver -k 2>/dev/null || true
    fi
    for pid in "${WINE_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
}

wine_session() {
    local folder=$1
    rm -rf "$folder"
    mkdir -p "$folder"
    # A home of its own: a fresh prefix links Documents and the desktop to
    # folders of the home it finds.
    mkdir -p "$folder/home"
    export HOME="$folder/home"
    export WINEPREFIX="$folder/prefix" WINEARCH=win64 WINEDEBUG=-all
    # No Mono or Gecko download prompts in a fresh prefix.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$folder/display" 2>/dev/null &
    WINE_PIDS+=($!)
    for _ in $(seq 100); do [ -s "$folder/display" ] && break; sleep 0.1; done
    [ -s "$folder/display" ] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$(cat "$folder/display")"
    # Something in the tray area for Wine's tray icons to dock into.
    if command -v trayer >/dev/null; then
        trayer --edge top --align right --widthtype pixel --width 120 --height 24 \
            --transparent false --tint 0x303030 >/dev/null 2>&1 &
        WINE_PIDS+=($!)
    fi
    local started=$SECONDS
    wineboot -i >/dev/null 2>&1
    wineserver -w
    # Windows' interface font, Tahoma, in Wine's own make with Windows'
    # metrics (Debian's fonts-wine). This Wine reads fonts from the prefix's
    # Fonts folder and fontconfig's only, not from fonts-wine's folder, and
    # without it every program is drawn with a Linux fallback font.
    cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    echo "Wine prefix ready in $((SECONDS - started)) s ($WINEPREFIX)"
}

# A Unix path as Wine's programs see it.
winpath() { winepath -w "$1" 2>/dev/null; }
