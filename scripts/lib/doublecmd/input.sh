# Sourced by scripts/lib/doublecmd.sh: keys and chords as each host takes them, and what the
# host answers through the clipboard.
# shellcheck shell=bash

# dc_chord MODIFIERS KEY, then dc_chord_end MODIFIERS once the host has answered: the
# modifiers held down in between where the host reads them so, a plain chord elsewhere (the
# quirk "chord", scripts/lib/doublecmd/hosts.sh).
dc_chord() {
    if dc_quirk chord held; then
        xdotool keydown "$1" key "$2"
    else
        xdotool key "$1+$2"
    fi
}
dc_chord_end() { ! dc_quirk chord held || xdotool keyup "$1"; }

# dc_alt_missed: after an Alt chord that did not answer, whether it may have opened the menu
# bar instead (the quirk "menu"); then closes the menu, for the chord to be sent again.
dc_alt_missed() {
    dc_quirk menu yes || return 1
    xdotool key Escape Escape
}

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

# dc_cursor: the full name of the entry under the panel's cursor (wfx://NAME/Local/...), which
# the host copies on Ctrl+Shift+C.
dc_cursor() { dc_clip_after --hold ctrl+shift c; }

# dc_text WINDOW: the text of the window's focused control (a memo): Ctrl+A, Ctrl+C.
dc_text() {
    xdotool windowactivate --sync "$1"
    dc_clip_after ctrl+a ctrl+c
}

# dc_row: the columns that the panel shows for the entry under its cursor, tab-separated, in the
# panel's order (Mark → Copy all shown columns).
dc_row() { dc_clip_after alt+m c; }
