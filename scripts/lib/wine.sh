# Sourced by the scripts: one Wine prefix per build folder, one wineserver for the whole run.
# shellcheck shell=bash

wine_begin() {
    export WINEPREFIX="${TALVIX_WINEPREFIX:-$TOP/build/wineprefix}"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    # Wine takes the user's regional settings from the locale variables; C.UTF-8 gives en-US:
    # ANSI code page 1252 and "." as the decimal separator. A run may ask for another with
    # env LC_ALL=de_DE.UTF-8 (",") or ru_RU.UTF-8 (code page 1251).
    export LC_ALL=C.UTF-8
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$WINEPREFIX"
        wineboot -i >/dev/null 2>&1 || true
    fi
    wineserver -p >/dev/null 2>&1 || true
    # The prefix's own services start with the first program and inherit its output; start
    # them here on /dev/null, so that no pipe of ours stays open behind a finished program.
    wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 || true
}

wine_end() {
    [ -n "${WINEPREFIX:-}" ] && WINEPREFIX="$WINEPREFIX" wineserver -k >/dev/null 2>&1 || true
}

# A Linux path as Wine's Z: drive sees it.
wine_path() {
    printf 'Z:%s' "$(readlink -f "$1" | sed 's|/|\\|g')"
}
