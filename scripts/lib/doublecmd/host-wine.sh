# Sourced by scripts/lib/doublecmd/hosts.sh: the launcher of the Windows build of Double
# Commander 1.1 for DC_WIN (win64 or win32), which scripts/setup makes from its source, under
# Wine, in a Wine prefix of its own (build/wineprefix-dc), with a portable configuration in the
# program folder's settings\, as a copy of the program in the session's folder; the paths it
# gets are Wine's (Z:\...).
# shellcheck shell=bash

# The Wine prefix of the Windows builds, and the environment Wine runs them in.
dc_wine_prefix() { echo "${TALVIX_DC_WINEPREFIX:-$TOP/build/wineprefix-dc}"; }
dc_wine() {
    WINEPREFIX=$(dc_wine_prefix) WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" "$@"
}

# dc_wine_check: whether the Windows build can run here; says why not.
dc_wine_check() {
    local program
    program=$(talvix_dcwin_root "$DC_WIN")
    [ -f "$program/doublecmd.exe" ] ||
        { echo "there is no Double Commander for $DC_WIN in $program (scripts/setup builds it from its source)"; return 1; }
    command -v wine >/dev/null || { echo "wine is missing (scripts/setup installs it)"; return 1; }
}
dc_check_win() { dc_wine_check; }
dc_wine_title() { echo "Double Commander for $DC_WIN"; }

dc_wine_version() { cat "$(talvix_dcwin_root "$DC_WIN")/version" 2>/dev/null; }
dc_wine_workdir() { mktemp -d "$TOP/build/$1.XXXXXX"; }
dc_wine_path() { printf 'Z:%s\n' "$(readlink -m "$1" | sed 's|/|\\|g')"; }

# A copy of its own: the portable configuration lies in the program's folder.
dc_wine_configure() {
    mkdir -p "$DC_WORK"
    cp -r "$(talvix_dcwin_root "$DC_WIN")" "$DC_WORK/program"
    DC_CONFIG=$DC_WORK/program/settings
    mkdir -p "$DC_CONFIG"
    : >"$DC_CONFIG/doublecmd.inf"
    # shellcheck disable=SC2034 # read by dc_begin
    DC_ARGS=(--no-splash)
}

# The prefix, made once; then its services (among them the one OLE needs), which start with its
# first program: started here, on this display, before the host's own start asks for them.
dc_wine_prepare() {
    if [ ! -f "$(dc_wine_prefix)/system.reg" ]; then
        mkdir -p "$(dc_wine_prefix)"
        dc_wine wineboot -i >"$DC_WORK/wineboot.log" 2>&1 || dc_fail "no Wine prefix in $(dc_wine_prefix) (log: $DC_WORK/wineboot.log)"
        # Until the new prefix's own programs have ended: the first start must find it whole.
        timeout 120 env WINEPREFIX="$(dc_wine_prefix)" wineserver -w || true
    fi
    dc_wine wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 || true
}

dc_wine_program() { dc_wine exec wine "$DC_WORK/program/doublecmd.exe" "$@"; }

# Why the window did not come: the first lines of the host's own error log.
dc_wine_no_window() { head -n 5 "$DC_WORK/program/settings/doublecmd.err" 2>/dev/null | sed 's/^/      /' >&2; }

# The programs of our own prefix, and its server, end together.
dc_wine_end() {
    dc_wine wineserver -k >/dev/null 2>&1 || true
    timeout 20 env WINEPREFIX="$(dc_wine_prefix)" wineserver -w >/dev/null 2>&1 || true
}
