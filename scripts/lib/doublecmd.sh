# Sourced by the real-host test and scripts/screenshots: Double Commander on a display of its
# own (Xvfb with openbox, which synthetic keys and clicks need), driven by xdotool. The caller
# ends the session with dc_end, best from its EXIT trap. Every wait has a time limit.
#
# The hosts (the system's 1.0; with DC_ROOT, the 1.1 of a Debian 13 tree; with DC_WIN, the
# Windows build under Wine), what differs between them and the launcher of each are in
# doublecmd/hosts.sh; keys, chords and the clipboard in doublecmd/input.sh; moving through the
# panels in doublecmd/navigation.sh. Here: a session's start and end, and its windows.
# shellcheck shell=bash

. "$(dirname "${BASH_SOURCE[0]}")/cache.sh"
. "$(dirname "${BASH_SOURCE[0]}")/doublecmd/hosts.sh"
. "$(dirname "${BASH_SOURCE[0]}")/doublecmd/input.sh"
. "$(dirname "${BASH_SOURCE[0]}")/doublecmd/navigation.sh"

DC_PIDS=()

dc_fail() {
    echo "FAIL: $*" >&2
    [ -f "${DC_WORK:-}/doublecmd.log" ] && tail -n 20 "$DC_WORK/doublecmd.log" | sed 's/^/      doublecmd: /' >&2
    [ -n "${DC_SHOT:-}" ] && import -window root "$DC_SHOT" 2>/dev/null && echo "      the screen at that moment: $DC_SHOT" >&2
    exit 1
}

# wait_until SECONDS COMMAND...: polls COMMAND every 50 ms until it succeeds.
wait_until() {
    local limit=$1 i
    shift
    for ((i = 0; i < limit * 20; i++)); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

# dc_begin WORK NAME MODULE LEFT RIGHT: a fresh configuration in WORK that registers MODULE as
# the file-system plugin NAME, then Double Commander with its panels at LEFT and RIGHT. With
# DC_ROOT, every one of them lies in a folder of dc_workdir. The caller may put more of the
# configuration into DC_CONFIG_EXTRA (XML inside <doublecmd>).
dc_begin() {
    DC_WORK=$1
    local name=$2 module=$3 left=$4 right=$5 why
    why=$(dc_launch check) || dc_fail "$(dc_launch title) cannot run: $why"
    # DC_CONFIG, the folder of doublecmd.xml; DC_ARGS, the arguments before the panels'.
    dc_launch configure
    mkdir -p "$DC_CONFIG" "$DC_WORK/home"
    local drives=""
    ! dc_quirk drives hidden || drives="  <Behaviours>
    <DriveBlackList>*</DriveBlackList>
  </Behaviours>"
    cat >"$DC_CONFIG/doublecmd.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<doublecmd DCVersion="1.0.10" ConfigVersion="13">
${DC_CONFIG_EXTRA:-}
$drives
  <Plugins>
    <WfxPlugins>
      <WfxPlugin Enabled="True">
        <Name>$name</Name>
        <Path>$(dc_path "$module")</Path>
      </WfxPlugin>
    </WfxPlugins>
  </Plugins>
</doublecmd>
EOF
    # A display of our own: Xvfb picks a free number and writes it once it accepts clients.
    Xvfb -displayfd 3 -screen 0 "${DC_SCREEN:-1280x800x24}" -nolisten tcp 3>"$DC_WORK/display" \
        >"$DC_WORK/xvfb.log" 2>&1 &
    DC_PIDS+=($!)
    wait_until 20 test -s "$DC_WORK/display" || dc_fail "Xvfb did not start"
    export DISPLAY=":$(cat "$DC_WORK/display")"
    export HOME="$DC_WORK/home" XDG_CONFIG_HOME="$DC_WORK/home/.config"
    export XDG_CACHE_HOME="$DC_WORK/home/.cache" XDG_DATA_HOME="$DC_WORK/home/.local/share"
    openbox --startup "touch $DC_WORK/openbox-ready" >"$DC_WORK/openbox.log" 2>&1 &
    DC_PIDS+=($!)
    wait_until 20 test -f "$DC_WORK/openbox-ready" || dc_fail "openbox did not start"
    DC_SHOT=${DC_SHOT:-$DC_WORK/failure.png}
    dc_launch prepare
    (dc_program "${DC_ARGS[@]}" "$(dc_path "$left")" "$(dc_path "$right")") >"$DC_WORK/doublecmd.log" 2>&1 &
    DC_PID=$!
    DC_PIDS+=("$DC_PID")
    wait_until 60 dc_find_main >/dev/null || {
        dc_launch no_window
        dc_fail "Double Commander did not show its window (log: $DC_WORK/doublecmd.log)"
    }
    DC_MAIN=$(dc_find_main)
}

# dc_talvix_columns STANDIN... MODULE: the plugin's default view as a column set for its file
# system, as 1.1 takes it from the module (read through the stand-in's `fields`, so that the
# view lives in one place, the module's table); 1.0 takes none, and a user adds the columns
# under Options, Columns. For DC_CONFIG_EXTRA.
dc_talvix_columns() {
    local view contents headers widths title field i
    view=$("$@" fields 2>/dev/null | tr -d '\r' | sed -n 's/^default view: //p')
    [ -n "$view" ] || dc_fail "the stand-in gives no default view of $*"
    IFS='|' read -r contents headers widths _ <<<"$view"
    headers=${headers% } widths=${widths# } widths=${widths% }
    local -a titles fields sizes
    mapfile -t titles < <(printf '%s' "${headers# }" | sed 's/\\n/\n/g')
    mapfile -t fields < <(printf '%s' "${contents% }" | sed 's/\\n/\n/g; s/\[=<fs>\.\([^]]*\)\]/\1/g')
    IFS=, read -r -a sizes <<<"$widths"
    echo "  <ColumnsSets>
    <ColumnsSet>
      <Name>Talvix</Name>
      <FileSystem>Talvix</FileSystem>
      <Columns>"
    echo "        <Column><Title>Name</Title><FuncString>[DC().GETFILENAMENOEXT{}]</FuncString><Width>${sizes[0]}</Width><Align>0</Align></Column>"
    echo "        <Column><Title>Ext</Title><FuncString>[DC().GETFILEEXT{}]</FuncString><Width>${sizes[1]}</Width><Align>0</Align></Column>"
    for i in "${!titles[@]}"; do
        title=${titles[$i]} field=${fields[$i]}
        echo "        <Column><Title>$title</Title><FuncString>[Plugin(FS).$field{}]</FuncString><Width>${sizes[$((i + 2))]}</Width><Align>0</Align></Column>"
    done
    echo "      </Columns>
    </ColumnsSet>
  </ColumnsSets>"
}

# The main window: a visible window of class doublecmd whose title names the program (not its
# box for an unhandled exception, "Double Commander - Error").
dc_find_main() {
    local w
    for w in $(xdotool search --onlyvisible --class doublecmd 2>/dev/null); do
        case $(xdotool getwindowname "$w" 2>/dev/null) in
        *" - Error") ;;
        *"Double Commander"*) echo "$w" && return 0 ;;
        esac
    done
    return 1
}

# Ends what dc_begin started, newest first; a program that ignores SIGTERM for 10 s is killed.
dc_end() {
    local i pid
    # What the host's launcher ends beside its processes (under Wine: its prefix's server).
    [ -z "${DC_PID:-}" ] || dc_launch end
    for ((i = ${#DC_PIDS[@]} - 1; i >= 0; i--)); do
        pid=${DC_PIDS[i]}
        kill "$pid" 2>/dev/null || true
        wait_until 10 dc_ended "$pid" || kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    DC_PIDS=()
}

dc_ended() { ! kill -0 "$1" 2>/dev/null; }

# dc_quit: Alt+X, as a user quits (the host unloads the plugin); its exit code once it ended.
# Again where the chord opened the menu instead (dc_alt_missed).
dc_quit() {
    local i
    for ((i = 0; i < 5; i++)); do
        xdotool windowactivate --sync "$DC_MAIN" key alt+x
        wait_until 20 dc_ended "$DC_PID" && break
        dc_alt_missed || break
    done
    dc_ended "$DC_PID" || dc_fail "Double Commander does not quit"
    local rc=0
    wait "$DC_PID" || rc=$?
    return "$rc"
}

dc_alive() { kill -0 "$DC_PID" 2>/dev/null || dc_fail "Double Commander ended (log: $DC_WORK/doublecmd.log)"; }

# dc_window REGEX SECONDS: the id of a visible window whose title matches, once it is there.
dc_window() {
    wait_until "$2" dc_find_window "$1" >/dev/null || return 1
    dc_find_window "$1"
}

# Never the main window, whose title may be the program's name alone, nor the 1x1 window that
# the LCL keeps for the application under Windows (titled with the program's name, and shown
# while a dialog is up).
dc_find_window() {
    local w
    for w in $(xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -vx "${DC_MAIN:-none}"); do
        [ "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | sed -n 's/^WIDTH=//p')" -gt 1 ] 2>/dev/null || continue
        echo "$w"
        return 0
    done
    return 1
}

dc_gone() { ! dc_find_window "$1" >/dev/null; }

# dc_picture WINDOW FILE: a window with the frame the window manager gives it.
dc_picture() {
    local x y w h left right top bottom
    eval "$(xwininfo -id "$1" | sed -n 's/^ *Absolute upper-left X: *\(-*[0-9]*\)/x=\1/p
        s/^ *Absolute upper-left Y: *\(-*[0-9]*\)/y=\1/p
        s/^ *Width: *\([0-9]*\)/w=\1/p
        s/^ *Height: *\([0-9]*\)/h=\1/p')"
    read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= *//; s/,/ /g')
    import -window root -crop "$((w + left + right))x$((h + top + bottom))+$((x - left))+$((y - top))" \
        +repage "$2"
}
