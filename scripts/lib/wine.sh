# Sourced by the scripts: one Wine prefix per build folder, one wineserver for the whole run.
# shellcheck shell=bash

# wine_env: what every Wine run of ours has, in the prefix TALVIX_WINEPREFIX names, or
# build/wineprefix.
wine_env() {
    export WINEPREFIX="${TALVIX_WINEPREFIX:-$TOP/build/wineprefix}"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    # Wine takes the user's regional settings from the locale variables; C.UTF-8 gives en-US:
    # ANSI code page 1252 and "." as the decimal separator. A run may ask for another with
    # env LC_ALL=de_DE.UTF-8 (",") or ru_RU.UTF-8 (code page 1251).
    export LC_ALL=C.UTF-8
}

wine_begin() {
    wine_env
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$WINEPREFIX"
        wineboot -i >/dev/null 2>&1 || true
    fi
    wineserver -p >/dev/null 2>&1 || true
    # The prefix's own services start with the first program and inherit its output; start
    # them here on /dev/null, so that no pipe of ours stays open behind a finished program.
    wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 || true
}

# The servers of the prefix and of the German one beside it.
wine_end() {
    local prefix
    [ -n "${WINEPREFIX:-}" ] || return 0
    for prefix in "$WINEPREFIX" "$(wine_de_prefix)"; do
        [ -d "$prefix" ] && WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
    done
}

# The prefix of the German runs beside the current one: Wine keeps the regional settings in the
# prefix, and programs of another locale still running there can leave them stale.
wine_de_prefix() { echo "${WINEPREFIX:-${TALVIX_WINEPREFIX:-$TOP/build/wineprefix}}-de"; }

# wine_de COMMAND...: the command under a German locale (decimal separator ","), in that prefix,
# made on its first use.
wine_de() {
    local prefix
    prefix=$(wine_de_prefix)
    [ -f "$prefix/system.reg" ] || WINEPREFIX="$prefix" LC_ALL=de_DE.UTF-8 wineboot -i >/dev/null 2>&1 || true
    WINEPREFIX="$prefix" LC_ALL=de_DE.UTF-8 "$@"
}

# A Linux path as Wine's Z: drive sees it.
wine_path() {
    printf 'Z:%s' "$(readlink -f "$1" | sed 's|/|\\|g')"
}
