# Sourced by scripts/setup and the tests that use what it fetches: where those things are kept.
# shellcheck shell=bash

talvix_cache() { echo "${TALVIX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/talvix}"; }

# The Debian 13 tree with Double Commander 1.1, the second real host.
talvix_dc11_root() { echo "$(talvix_cache)/doublecmd-1.1"; }

# The real-kernel layer's Debian 13 guest: its root file system image (root.img), the kernel
# (vmlinuz) and its initial RAM disk (initrd.img).
talvix_qemu_guest() { echo "$(talvix_cache)/qemu-guest"; }

# Double Commander 1.1 for Windows, built from its source: the cross toolchain that builds it,
# and the program folder of each architecture (win64, win32).
talvix_dcwin_toolchain() { echo "$(talvix_cache)/doublecmd-win-toolchain"; }
talvix_dcwin_root() { echo "$(talvix_cache)/doublecmd-$1"; }
