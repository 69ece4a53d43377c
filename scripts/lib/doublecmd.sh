# Sourced by the real-host test and scripts/screenshots: Double Commander on a display of its
# own (Xvfb with openbox, which synthetic keys and clicks need), driven by xdotool. The caller
# ends the session with dc_end, best from its EXIT trap. Every wait has a time limit.
#
# Two versions: the system's (1.0), and with DC_ROOT set to the Debian 13 tree that scripts/setup
# makes, its 1.1 in a chroot. Xvfb, openbox and the tools stay outside; they reach the program
# through the display. Every file the program opens must then lie inside the tree (dc_workdir).
#
# With DC_WIN set to win64 or win32 instead: the Windows build of 1.1 that scripts/setup makes
# from its source, under Wine, in a Wine prefix of its own (build/wineprefix-dc), with a portable
# configuration in the program folder's settings\, as a copy of the program in the session's
# folder; the paths it gets are Wine's (Z:\...).
# shellcheck shell=bash

. "$(dirname "${BASH_SOURCE[0]}")/cache.sh"

DC_PIDS=()
# The separator in the host's names of the plugin's entries: "/" on Linux, "\" under Windows
# (wfx://Talvix\Local\Disks); set by dc_begin.
DC_SEP=/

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

# dc_version: the version of the Double Commander that dc_begin starts.
dc_version() {
    if [ -n "${DC_WIN:-}" ]; then
        cat "$(talvix_dcwin_root "$DC_WIN")/version" 2>/dev/null
        return 0
    fi
    dpkg-query ${DC_ROOT:+--admindir="$DC_ROOT/var/lib/dpkg"} -W -f='${Version}' doublecmd-gtk 2>/dev/null |
        sed 's/-[^-]*$//'
}

# dc_workdir PREFIX: a fresh folder for a session's files, where the program can open them.
dc_workdir() {
    if [ -n "${DC_ROOT:-}" ]; then mktemp -d "$DC_ROOT/tmp/$1.XXXXXX"; else mktemp -d "$TOP/build/$1.XXXXXX"; fi
}

# dc_path FILE: the name under which the program sees a file of its work folder.
dc_path() {
    if [ -n "${DC_WIN:-}" ]; then
        printf 'Z:%s\n' "$(readlink -m "$1" | sed 's|/|\\|g')"
    else
        echo "${1#"${DC_ROOT:-}"}"
    fi
}

# The Wine prefix of the Windows builds, and the environment Wine runs them in.
dc_wine_prefix() { echo "${TALVIX_DC_WINEPREFIX:-$TOP/build/wineprefix-dc}"; }
dc_wine() {
    WINEPREFIX=$(dc_wine_prefix) WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" "$@"
}

# dc_check_win: whether the Windows build can run here; says why not.
dc_check_win() {
    local program
    program=$(talvix_dcwin_root "$DC_WIN")
    [ -f "$program/doublecmd.exe" ] ||
        { echo "there is no Double Commander for $DC_WIN in $program (scripts/setup builds it from its source)"; return 1; }
    command -v wine >/dev/null || { echo "wine is missing (scripts/setup installs it)"; return 1; }
}

# dc_check_root: whether the tree of DC_ROOT can be used here; says why not.
dc_check_root() {
    [ -x "$DC_ROOT/usr/lib/doublecmd/doublecmd" ] ||
        { echo "there is no Double Commander in $DC_ROOT (scripts/setup makes the tree)"; return 1; }
    local as=()
    [ "$(id -u)" -eq 0 ] || as=(sudo -n)
    if [ "$(id -u)" -ne 0 ] && ! sudo -n true 2>/dev/null; then
        echo "the chroot needs root or sudo without a password"
        return 1
    fi
    command -v unshare >/dev/null || { echo "unshare is missing (util-linux)"; return 1; }
    "${as[@]}" unshare --mount --propagation private true 2>/dev/null ||
        { echo "no mount namespace can be made here (unshare --mount fails)"; return 1; }
}

# dc_program ARGS...: the program. In the tree, in a mount namespace of its own into which the
# machine's /proc, /sys, /dev and /dev/pts are bound (the Linux core reads the machine there):
# the mounts end with the last process in it, however the run ends, and the system never sees
# them. The tree is bound onto itself first, so that its root is a mount, as on a real system.
dc_program() {
    if [ -n "${DC_WIN:-}" ]; then
        exec env WINEPREFIX="$(dc_wine_prefix)" WINEDEBUG=-all \
            WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" wine "$DC_WORK/program/doublecmd.exe" "$@"
    fi
    if [ -z "${DC_ROOT:-}" ]; then
        exec doublecmd "$@"
    fi
    local as=() pass=("DISPLAY=$DISPLAY") v
    [ "$(id -u)" -eq 0 ] || as=(sudo -n)
    for v in HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME; do pass+=("$v=$(dc_path "${!v}")"); done
    for v in LANG LC_ALL; do [ -z "${!v:-}" ] || pass+=("$v=${!v}"); done
    # The display's socket is reached through its abstract name, which a chroot does not hide.
    # The tree is a mount of its own, with whatever is mounted inside it (scripts/lib/busy-mounts
    # --under it), so that the core reads the tree's mount table as a machine's.
    exec "${as[@]}" unshare --mount --propagation private -- sh -ec '
        root=$1 user=$2
        shift 2
        mount --rbind "$root" "$root"
        for d in /proc /sys /dev /dev/pts; do mount --bind "$d" "$root$d"; done
        exec chroot --userspec="$user" "$root" /usr/bin/env -i PATH=/usr/bin:/bin "$@"' \
        sh "$DC_ROOT" "$(id -u):$(id -g)" "${pass[@]}" doublecmd "$@"
}

# dc_begin WORK NAME MODULE LEFT RIGHT: a fresh configuration in WORK that registers MODULE as
# the file-system plugin NAME, then Double Commander with its panels at LEFT and RIGHT. With
# DC_ROOT, every one of them lies in a folder of dc_workdir. The caller may put more of the
# configuration into DC_CONFIG_EXTRA (XML inside <doublecmd>).
dc_begin() {
    DC_WORK=$1
    local name=$2 module=$3 left=$4 right=$5 why
    if [ -n "${DC_ROOT:-}" ]; then
        why=$(dc_check_root) || dc_fail "Double Commander $(dc_version) cannot run: $why"
    fi
    local config=$DC_WORK/config args
    DC_SEP=/
    [ -z "${DC_WIN:-}" ] || DC_SEP='\'
    if [ -n "${DC_WIN:-}" ]; then
        why=$(dc_check_win) || dc_fail "Double Commander for $DC_WIN cannot run: $why"
        # A copy of its own: the portable configuration lies in the program's folder.
        mkdir -p "$DC_WORK"
        cp -r "$(talvix_dcwin_root "$DC_WIN")" "$DC_WORK/program"
        config=$DC_WORK/program/settings
        mkdir -p "$config"
        : >"$config/doublecmd.inf"
        args=(--no-splash)
    else
        args=(--no-splash --config-dir="$(dc_path "$config")")
    fi
    mkdir -p "$config" "$DC_WORK/home"
    cat >"$config/doublecmd.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<doublecmd DCVersion="1.0.10" ConfigVersion="13">
${DC_CONFIG_EXTRA:-}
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
    if [ -n "${DC_WIN:-}" ] && [ ! -f "$(dc_wine_prefix)/system.reg" ]; then
        mkdir -p "$(dc_wine_prefix)"
        dc_wine wineboot -i >"$DC_WORK/wineboot.log" 2>&1 || dc_fail "no Wine prefix in $(dc_wine_prefix) (log: $DC_WORK/wineboot.log)"
        # Until the new prefix's own programs have ended: the first start must find it whole.
        timeout 120 env WINEPREFIX="$(dc_wine_prefix)" wineserver -w || true
    fi
    if [ -n "${DC_WIN:-}" ]; then
        # The prefix's services (among them the one OLE needs) start with its first program:
        # started here, on this display, before the host's own start asks for them.
        dc_wine wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 || true
    fi
    (dc_program "${args[@]}" "$(dc_path "$left")" "$(dc_path "$right")") >"$DC_WORK/doublecmd.log" 2>&1 &
    DC_PID=$!
    DC_PIDS+=("$DC_PID")
    wait_until 60 dc_find_main >/dev/null || {
        [ -z "${DC_WIN:-}" ] || cat "$DC_WORK/program/settings/doublecmd.err" 2>/dev/null | head -n 5 | sed 's/^/      /' >&2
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
    # Under Wine: the programs of our own prefix, and its server, end together.
    if [ -n "${DC_WIN:-}" ] && [ -n "${DC_PID:-}" ]; then
        dc_wine wineserver -k >/dev/null 2>&1 || true
        timeout 20 env WINEPREFIX="$(dc_wine_prefix)" wineserver -w >/dev/null 2>&1 || true
    fi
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
# Under Wine an Alt chord now and then reaches the menu bar as Alt alone and opens the Files
# menu instead: Esc closes the menu, and the chord is sent again.
dc_quit() {
    local i
    for ((i = 0; i < 5; i++)); do
        xdotool windowactivate --sync "$DC_MAIN" key alt+x
        wait_until 20 dc_ended "$DC_PID" && break
        [ -n "${DC_WIN:-}" ] || break
        xdotool key Escape Escape
    done
    dc_ended "$DC_PID" || dc_fail "Double Commander does not quit"
    local rc=0
    wait "$DC_PID" || rc=$?
    return "$rc"
}

# dc_properties: the properties window of the entry under the cursor (Alt+Enter), its id once it
# is there; again after Esc where the chord opened the menu instead (dc_quit).
dc_properties() {
    local i w
    for ((i = 0; i < 3; i++)); do
        dc_chord alt Return
        w=$(dc_window '^Vescara$' 20) || w=""
        dc_chord_end alt
        [ -z "$w" ] || { echo "$w" && return 0; }
        [ -n "${DC_WIN:-}" ] || return 1
        xdotool key Escape Escape
    done
    return 1
}

dc_alive() { kill -0 "$DC_PID" 2>/dev/null || dc_fail "Double Commander ended (log: $DC_WORK/doublecmd.log)"; }

# The clipboard. xclip -i stays in the background until another program takes the selection:
# its output must not hold a caller's command substitution open. xclip -o waits for the
# selection's owner to answer, and a busy host under Wine may never answer a request (measured:
# 8 minutes): asked again instead.
dc_clip_set() { printf '%s' "$1" | xclip -i -selection clipboard >/dev/null 2>&1; }
dc_clip_get() { timeout 5 xclip -o -selection clipboard 2>/dev/null; }

# dc_clip_after KEYS...: what the focused window puts into the clipboard on these keys; empty
# when it did not answer within 2 s. With --hold MODIFIERS KEY: that chord, its modifiers held
# until the answer (dc_chord).
dc_clip_after() {
    local mark="talvix-$RANDOM$RANDOM" v i held=""
    dc_clip_set "$mark"
    if [ "$1" = --hold ]; then
        held=$2
        dc_chord "$2" "$3"
    else
        xdotool key "$@"
    fi
    for ((i = 0; i < 40; i++)); do
        v=$(dc_clip_get) || v=$mark
        [ "$v" != "$mark" ] && break
        sleep 0.05
    done
    [ -z "$held" ] || dc_chord_end "$held"
    [ "$v" = "$mark" ] || printf '%s' "$v"
}

# dc_chord MODIFIERS KEY, then dc_chord_end MODIFIERS once the host has answered: the Linux host
# reads which modifiers are down when it handles a key, not from the key's event, so that a
# chord released before a busy host came to it arrives without them (measured under load: Alt+
# Enter as Enter, Ctrl+Shift+C as Ctrl+C). Under Wine, where a lone Alt released later opens
# the menu bar, a plain chord.
dc_chord() {
    if [ -n "${DC_WIN:-}" ]; then
        xdotool key "$1+$2"
    else
        xdotool keydown "$1" key "$2"
    fi
}
dc_chord_end() { [ -n "${DC_WIN:-}" ] || xdotool keyup "$1"; }

# dc_cursor: the full name of the entry under the panel's cursor (wfx://NAME/Local/...), which
# the host copies on Ctrl+Shift+C.
dc_cursor() { dc_clip_after --hold ctrl+shift c; }

# dc_text WINDOW: the text of the window's focused control (a memo): Ctrl+A, Ctrl+C.
dc_text() {
    xdotool windowactivate --sync "$1"
    dc_clip_after ctrl+a ctrl+c
}

# dc_goto FULLNAME: moves the cursor onto that entry.
dc_goto() { dc_seek dc_is "$1"; }
dc_is() { [ "$1" = "$2" ]; }

# dc_goto_item FOLDER: onto an entry of that folder other than the refresh entry.
dc_goto_item() { dc_seek dc_is_item "$1"; }
dc_is_item() { case $1 in "$2$DC_SEP~UPDATE~") return 1 ;; "$2$DC_SEP"?*) return 0 ;; *) return 1 ;; esac; }

# dc_seek TEST ARG: moves the cursor down until "TEST CURSOR ARG" holds; back to the top when
# it stops moving at the end of the list. A busy host (a listing runs the core on its UI
# thread) answers late: Down then too, since a cursor carried past the entry comes round
# again. The cursor never rests on "[..]" when it asks: in vfs:/ the host answers that with
# the message box "Function not supported!".
dc_seek() {
    local v="" last="" i
    for ((i = 0; i < 100; i++)); do
        dc_alive
        v=$(dc_cursor)
        [ -n "$v" ] && "$1" "$v" "$2" && return 0
        dc_find_window '^Double Commander$' >/dev/null && dc_fail "the host shows a message box: $v"
        if [ -n "$v" ] && [ "$v" = "$last" ]; then xdotool key Home Down; else xdotool key Down; fi
        [ -z "$v" ] || last=$v
    done
    dc_fail "the cursor never reached $2 (${1#dc_}; last: '$v')"
}

# dc_enter FULLNAME: onto that folder and into it, then past "[..]".
dc_enter() {
    dc_goto "$1"
    xdotool key Return Down
}

# dc_open_plugin NAME [right]: into the plugin NAME from vfs:/. The drive bar's "//" button shows vfs:/, the plugins by their
# names; the button sits at the left end of each panel's drive bar (GTK), or after the drives C:
# and Z: ("\\", under Wine).
dc_open_plugin() {
    dc_open_vfs "${2:-}"
    dc_enter "vfs:$DC_SEP$1"
}

# dc_open_vfs [right]: the panel in vfs:/, the cursor past "[..]".
dc_open_vfs() {
    local x=30 y=64 width
    [ -z "${DC_WIN:-}" ] || x=100 y=55
    if [ "${1:-}" = right ]; then
        width=$(xdotool getwindowgeometry --shell "$DC_MAIN" | sed -n 's/^WIDTH=//p')
        x=$((width / 2 + x + 2))
    fi
    # A window still being laid out (Wine maximises it after showing it) lets a click miss the
    # button: again until the panel shows vfs:.
    local i
    for ((i = 0; i < 20; i++)); do
        xdotool windowactivate --sync "$DC_MAIN" mousemove --window "$DC_MAIN" "$x" "$y" click 1
        xdotool key Down
        wait_until 2 dc_in_vfs && return 0
    done
    dc_fail "the drive bar's button does not open vfs:"
}
dc_in_vfs() { case $(dc_cursor) in vfs:*) return 0 ;; *) return 1 ;; esac; }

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

# dc_row: the columns that the panel shows for the entry under its cursor, tab-separated, in the
# panel's order (Mark → Copy all shown columns).
dc_row() { dc_clip_after alt+m c; }

# dc_rows: every entry's row, in the panel's order, one a line; the cursor ends on the last.
dc_rows() {
    local row last="" i
    xdotool windowactivate --sync "$DC_MAIN" key Home
    for ((i = 0; i < 200; i++)); do
        xdotool key Down
        row=$(dc_row)
        [ -n "$row" ] || dc_fail "the panel's row cannot be copied"
        [ "$row" != "$last" ] || return 0
        printf '%s\n' "$row"
        last=$row
    done
    dc_fail "the list does not end"
}

# dc_click_header INDEX [BUTTON]: a click on the header of the left panel's column INDEX (from 0),
# which sorts the panel by it (BUTTON 3: its menu of column sets). The header is the band where the most column borders (a grey and a
# dark line side by side: GTK's and Wine's own colours) run down 20 rows and more; tabs and
# address bars have fewer.
dc_click_header() {
    local column=$1 button=${2:-1} width geometry dark=#000000 grey=#9E9A91
    [ -z "${DC_WIN:-}" ] || dark=#6A6A6A grey=#A6A6A6
    width=$(xdotool getwindowgeometry --shell "$DC_MAIN" | sed -n 's/^WIDTH=//p')
    import -window "$DC_MAIN" "$DC_WORK/window.png"
    geometry=$(convert "$DC_WORK/window.png" -crop "$((width / 2))x400+0+0" -depth 8 txt:- | awk -v width=$((width / 2)) -v dark="$dark" -v grey="$grey" '
        match($0, /^[0-9]+,[0-9]+:/) {
            split(substr($0, 1, RLENGTH - 1), p, ",")
            x = p[1] + 0; y = p[2] + 0
            if (index($0, dark) && x > 8 && x < width - 1 && greyAt[y] == x - 1) borders[y] = borders[y] " " x
            if (index($0, grey)) greyAt[y] = x
        }
        END {
            for (y = 1; y < 400; y++) {
                if (borders[y] != "" && borders[y] == borders[y - 1]) { run++; continue }
                if (run >= 20 && split(borders[y - 1], b, " ") > most) {
                    most = split(borders[y - 1], b, " ")
                    band = int(y - run / 2) borders[y - 1]
                }
                run = 0
            }
            print band
        }')
    [ -n "$geometry" ] || dc_fail "the panel's column header cannot be found"
    # The columns lie between the panel's left edge and the borders.
    local y left=2 right i=0
    read -r y geometry <<<"$geometry"
    for right in $geometry; do
        if [ "$i" -eq "$column" ]; then
            xdotool mousemove --window "$DC_MAIN" $(((left + right) / 2)) "$y" click "$button"
            return 0
        fi
        left=$right
        i=$((i + 1))
    done
    dc_fail "the panel has no column $column (its borders: $geometry)"
}
