# Sourced by scripts/lib/doublecmd/hosts.sh: the launcher of the system's Double Commander (1.0),
# with its configuration in the session's folder.
# shellcheck shell=bash

dc_system_check() { :; }
dc_system_title() { echo "Double Commander $(dc_version)"; }
dc_system_version() { dpkg-query -W -f='${Version}' doublecmd-gtk 2>/dev/null | sed 's/-[^-]*$//'; }
dc_system_workdir() { mktemp -d "$TOP/build/$1.XXXXXX"; }
dc_system_path() { echo "$1"; }

# dc_system_configure: DC_CONFIG, the folder of doublecmd.xml, and DC_ARGS, the program's
# arguments before the panels' folders.
dc_system_configure() {
    DC_CONFIG=$DC_WORK/config
    # shellcheck disable=SC2034 # read by dc_begin
    DC_ARGS=(--no-splash --config-dir="$(dc_path "$DC_CONFIG")")
}
dc_system_prepare() { :; }
dc_system_program() { exec doublecmd "$@"; }
dc_system_no_window() { :; }
dc_system_end() { :; }
