# Sourced by scripts/lib/doublecmd/hosts.sh: the launcher of Double Commander 1.1 in the Debian 13
# tree of DC_ROOT (scripts/setup makes it), through chroot. Xvfb, openbox and the tools stay
# outside; they reach the program through the display. Every file the program opens must then
# lie inside the tree (dc_workdir).
# shellcheck shell=bash

# dc_tree_check: whether the tree of DC_ROOT can be used here; says why not.
dc_tree_check() {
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
dc_check_root() { dc_tree_check; }
dc_tree_title() { echo "Double Commander $(dc_version)"; }

dc_tree_version() {
    dpkg-query --admindir="$DC_ROOT/var/lib/dpkg" -W -f='${Version}' doublecmd-gtk 2>/dev/null |
        sed 's/-[^-]*$//'
}
dc_tree_workdir() { mktemp -d "$DC_ROOT/tmp/$1.XXXXXX"; }
dc_tree_path() { echo "${1#"$DC_ROOT"}"; }
dc_tree_configure() { dc_system_configure; }
dc_tree_prepare() { :; }

# The program in the tree, in a mount namespace of its own into which the machine's /proc,
# /sys, /dev and /dev/pts are bound (the Linux core reads the machine there): the mounts end
# with the last process in it, however the run ends, and the system never sees them. The tree
# is bound onto itself first, so that its root is a mount, as on a real system.
dc_tree_program() {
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
dc_tree_no_window() { :; }
dc_tree_end() { :; }
