# Sourced by scripts/lib/doublecmd.sh: the hosts it drives, what differs between them (one row
# each), and the launcher that starts each.
# shellcheck shell=bash

# Which host a session drives: DC_WIN (win64 or win32) for Double Commander for Windows under
# Wine, else DC_ROOT (the Debian 13 tree that scripts/setup makes) for its 1.1 in a chroot, else
# the system's 1.0.
#
#   launcher  the file host-LAUNCHER.sh that checks, configures, starts and ends it, and names
#             its files as it sees them (Wine's Z:\..., or inside the tree)
#   sep       the separator in its names of the plugin's entries (wfx://Talvix\Local\Disks)
#   vfs       X,Y of the drive bar's "//" button in the left panel: at the left end of the bar
#             (GTK), or after the drives C: and Z: ("\\", under Wine)
#   border    the dark and the grey line of a column border in a panel's header (GTK's and
#             Wine's own colours)
#   chord     held: the host reads which modifiers are down when it handles a key, not from the
#             key's event, so that a chord released before a busy host came to it arrives
#             without them (measured under load: Alt+Enter as Enter, Ctrl+Shift+C as Ctrl+C);
#             the modifiers stay down until it answered. plain: a chord as one key, where a lone
#             Alt released later would open the menu bar
#   menu      yes: an Alt chord now and then reaches the menu bar as Alt alone and opens the
#             Files menu instead (Esc closes it, and the chord is sent again)
#   drives    hidden: the host would show the machine's own mounts (a tmpfs of a test, a stick)
#             as drive buttons before the "//" button and move it; its drive blacklist hides
#             them all. shown: the drives it shows are its own (the tree's, Wine's C: and Z:)
DC_HOSTS='
host   launcher  sep  vfs     border           chord  menu  drives
1.0    system    /    30,64   #000000,#9E9A91  held   no    hidden
1.1    tree      /    30,64   #000000,#9E9A91  held   no    shown
win64  wine      \    100,55  #6A6A6A,#A6A6A6  plain  yes   shown
win32  wine      \    100,55  #6A6A6A,#A6A6A6  plain  yes   shown
'

# The quirks of the host that DC_WIN and DC_ROOT name, by the table's column names; read anew
# when they name another host.
declare -gA DC_QUIRK=()

# dc_host: sets DC_HOST to the host that DC_WIN and DC_ROOT name, and DC_QUIRK to its row.
dc_host() {
    if [ -n "${DC_WIN:-}" ]; then DC_HOST=$DC_WIN; elif [ -n "${DC_ROOT:-}" ]; then DC_HOST=1.1; else DC_HOST=1.0; fi
    [ "${DC_QUIRK[host]:-}" != "$DC_HOST" ] || return 0
    local -a names=() row=()
    local line i
    DC_QUIRK=()
    while read -r line; do
        [ -n "$line" ] || continue
        if [ ${#names[@]} -eq 0 ]; then
            read -r -a names <<<"$line"
            continue
        fi
        read -r -a row <<<"$line"
        [ "${row[0]}" = "$DC_HOST" ] || continue
        for i in "${!names[@]}"; do DC_QUIRK[${names[i]}]=${row[i]}; done
        return 0
    done <<<"$DC_HOSTS"
    dc_fail "no Double Commander host '$DC_HOST' (scripts/lib/doublecmd/hosts.sh)"
}

# dc_quirk NAME VALUE: whether the host's NAME is VALUE.
dc_quirk() {
    dc_host
    [ "${DC_QUIRK[$1]}" = "$2" ]
}

# dc_launch STEP ARGS...: the host's launcher's STEP (dc_LAUNCHER_STEP).
dc_launch() {
    dc_host
    local step=$1
    shift
    "dc_${DC_QUIRK[launcher]}_$step" "$@"
}

# What callers ask of the host before and after a session.
# dc_version: the version of the Double Commander that dc_begin starts.
dc_version() { dc_launch version; }
# dc_workdir PREFIX: a fresh folder for a session's files, where the program can open them.
dc_workdir() { dc_launch workdir "$@"; }
# dc_path FILE: the name under which the program sees a file of its work folder.
dc_path() { dc_launch path "$@"; }
# dc_program ARGS...: the program, in place of the calling (sub)shell.
dc_program() { dc_launch program "$@"; }

. "$(dirname "${BASH_SOURCE[0]}")/host-system.sh"
. "$(dirname "${BASH_SOURCE[0]}")/host-tree.sh"
. "$(dirname "${BASH_SOURCE[0]}")/host-wine.sh"
