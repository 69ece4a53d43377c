# Sourced by scripts/lib/doublecmd.sh: moving through the host's panels: to the plugins (vfs:/)
# and the plugin's root, onto entries and into folders, a properties window, every row of a
# panel, a column's header.
# shellcheck shell=bash

# dc_open_plugin NAME [right]: into the plugin NAME from vfs:/, which the drive bar's "//"
# button shows: the plugins by their names.
dc_open_plugin() {
    dc_open_vfs "${2:-}"
    dc_host
    dc_enter "vfs:${DC_QUIRK[sep]}$1"
}

# dc_open_vfs [right]: the panel in vfs:/, the cursor past "[..]".
dc_open_vfs() {
    local x y width
    dc_host
    x=${DC_QUIRK[vfs]%,*} y=${DC_QUIRK[vfs]#*,}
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

# dc_goto FULLNAME: moves the cursor onto that entry.
dc_goto() { dc_seek dc_is "$1"; }
dc_is() { [ "$1" = "$2" ]; }

# dc_goto_item FOLDER: onto an entry of that folder other than the refresh entry.
dc_goto_item() { dc_seek dc_is_item "$1"; }
dc_is_item() {
    dc_host
    local sep=${DC_QUIRK[sep]}
    case $1 in "$2$sep~UPDATE~") return 1 ;; "$2$sep"?*) return 0 ;; *) return 1 ;; esac
}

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

# dc_properties: the properties window of the entry under the cursor (Alt+Enter), its id once it
# is there; again where the chord opened the menu instead (dc_alt_missed).
dc_properties() {
    local i w
    for ((i = 0; i < 3; i++)); do
        dc_chord alt Return
        w=$(dc_window '^Vescara$' 20) || w=""
        dc_chord_end alt
        [ -z "$w" ] || { echo "$w" && return 0; }
        dc_alt_missed || return 1
    done
    return 1
}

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

# dc_click_header INDEX [BUTTON]: a click on the header of the left panel's column INDEX (from
# 0), which sorts the panel by it (BUTTON 3: its menu of column sets). The header is the band
# where the most column borders (a dark and a grey line side by side, the quirk "border") run
# down 20 rows and more; tabs and address bars have fewer.
dc_click_header() {
    local column=$1 button=${2:-1} width geometry dark grey
    dc_host
    dark=${DC_QUIRK[border]%,*} grey=${DC_QUIRK[border]#*,}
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
