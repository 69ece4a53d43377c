#!/usr/bin/env bash
# Builds Double Commander for Windows (win64 and win32, the LCL's win32 widgetset) from its
# public source with Debian's Free Pascal and Lazarus, once, into the cache: first the cross
# toolchain, then each program folder as a user unpacks it. Run by scripts/setup; each piece is
# made under a temporary name and renamed once complete, so an interrupted run is redone.
#
#   doublecmd-win-build.sh SOURCE-TARBALL
#
# Debian's packages need mending on the way; each mend below says what it is for.
set -euo pipefail
. "$(dirname "$0")/cache.sh"

tarball=$1
FPCVER=3.2.2
LAZVER=2.2.6
LAZBUILD_BIN=/usr/lib/lazarus/$LAZVER/lazbuild
tc=$(talvix_dcwin_toolchain)
logs=$(talvix_cache)/doublecmd-win-logs
mkdir -p "$logs"

say() { echo "setup: $*"; }
die() { echo "setup: $*" >&2; exit 1; }

# Nothing to do where both program folders are there.
[ ! -d "$(talvix_dcwin_root win64)" ] || [ ! -d "$(talvix_dcwin_root win32)" ] || exit 0
[ -f "$tarball" ] || die "the Double Commander source $tarball is missing (set TALVIX_HOSTS to the folder that holds doublecmd-1.1.22-src.tar.gz)"
for f in "/usr/share/fpcsrc/$FPCVER/rtl/Makefile.fpc" "$LAZBUILD_BIN" "/usr/lib/lazarus/$LAZVER/lcl/interfaces/lcl.lpk" \
    /usr/bin/ppcx64 /usr/bin/fpcmake "/usr/lib/x86_64-linux-gnu/fpc/$FPCVER/msg/errore.msg"; do
    [ -e "$f" ] || die "$f is missing: Double Commander for Windows needs fpc-source, lazarus-src, lcl-utils and fp-compiler $FPCVER"
done
command -v x86_64-w64-mingw32-windres >/dev/null || die "x86_64-w64-mingw32-windres is missing (binutils-mingw-w64-x86-64)"

# lazbuild's target options for an architecture.
target() {
    case $1 in
    win64) echo "--os=win64 --cpu=x86_64 --ws=win32" ;;
    win32) echo "--os=win32 --cpu=i386 --ws=win32" ;;
    esac
}

# The toolchain's own paths; it works from where it was built and is never moved.
toolchain_env() {
    export PPC_CONFIG_PATH=$tc/fpc FPCDIR=$tc/fpcsrc PATH=$tc/fpc/bin:$PATH
    LAZBUILD=("$LAZBUILD_BIN" -q --primary-config-path="$tc/lazcfg" --lazarusdir="$tc/lazarus")
}

# The win64 and win32 RTL and packages, and the LCL for both. Built in place (its paths are
# written into its configuration); the stamp file marks it complete.
build_toolchain() {
    [ ! -f "$tc/complete" ] || return 0
    say "building the Free Pascal and Lazarus cross toolchain for Windows in $tc (a few minutes)"
    rm -rf "$tc"
    mkdir -p "$tc/fpc/bin" "$tc/lazcfg/tmp"
    cp -a "/usr/share/fpcsrc/$FPCVER" "$tc/fpcsrc"
    toolchain_env
    (
        cd "$tc/fpcsrc"
        # fpc-source ships Makefile.fpc only, and no rtl/<cpu>/makefile.cpu (the RTL's Makefiles
        # take only the CPU units' names from it).
        fpcmake -Tall -r -q rtl/Makefile.fpc
        fpcmake -Tall -r -q packages/Makefile.fpc
        printf '%s\n' 'CPUNAMES=x86_64 math set setjump setjumph' \
            'CPUINCNAMES=$(addsuffix .inc,$(CPUNAMES))' >rtl/x86_64/makefile.cpu
        printf '%s\n' 'CPUNAMES=i386 math set setjump setjumph fastmove' \
            'CPUINCNAMES=$(addsuffix .inc,$(CPUNAMES))' >rtl/i386/makefile.cpu
        # The message file: lazbuild crashes without it, and msg2inc makes the compiler's
        # message include from it. The text-mode IDE package needs that include and is not used.
        mkdir -p compiler/msg
        cp "/usr/lib/x86_64-linux-gnu/fpc/$FPCVER/msg/errore.msg" compiler/msg/
        sed -i '/add_ide(/d' packages/fpmake_add.inc
    )
    # Debian's amd64 compiler has no i386 back end: ppcross386 from the compiler's source.
    (
        cd "$tc/fpcsrc/compiler"
        ppcx64 -FE. utils/msg2inc.pp
        ./msg2inc msg/errore.msg msg msg
        mkdir -p i386/units
        ppcx64 -Ur -Xs -O2 -n -Fu. -Fui386 -Fusystems -Fux86 -Fii386 -Fix86 -FUi386/units -FE. \
            -di386 -dGDB -dBROWSERLOG pp.pas -oppcross386 @/etc/fpc.cfg
        cp ppcross386 "$tc/fpc/bin/"
    ) >"$logs/ppcross386.log" 2>&1 || die "ppcross386 did not build: $logs/ppcross386.log"
    # FPC compiles resource scripts with a program named windres; the mingw one serves both.
    ln -sf "$(command -v x86_64-w64-mingw32-windres)" "$tc/fpc/bin/windres"
    # Windows units from here; every other target keeps the system's configuration. -Sgic as in
    # Debian's own fpc.cfg: kascrypt relies on the C-style operators it turns on.
    cat >"$tc/fpc/fpc.cfg" <<CFG
#IFDEF MSWINDOWS
-Fu$tc/fpcsrc/rtl/units/\$fpctarget
-Fu$tc/fpcsrc/packages/*/units/\$fpctarget
-XX
-CX
-Xs
-Sgic
#ELSE
#INCLUDE /etc/fpc.cfg
#ENDIF
CFG
    local os cpu pp
    for os in win64 win32; do
        case $os in
        win64) cpu=x86_64 pp=/usr/bin/ppcx64 ;;
        win32) cpu=i386 pp=$tc/fpc/bin/ppcross386 ;;
        esac
        make -C "$tc/fpcsrc/rtl" all OS_TARGET=$os CPU_TARGET=$cpu PP="$pp" >"$logs/rtl-$os.log" 2>&1 ||
            die "the $os RTL did not build: $logs/rtl-$os.log"
        make -C "$tc/fpcsrc/packages" all OS_TARGET=$os CPU_TARGET=$cpu PP="$pp" FPMAKEOPT="-T $(nproc)" \
            >"$logs/packages-$os.log" 2>&1 || die "the $os packages did not build: $logs/packages-$os.log"
    done
    # lazbuild writes units into the Lazarus tree: a copy of it, with a configuration of its own.
    cp -a "/usr/lib/lazarus/$LAZVER" "$tc/lazarus"
    cat >"$tc/lazcfg/environmentoptions.xml" <<XML
<?xml version="1.0"?>
<CONFIG>
  <EnvironmentOptions>
    <Version Value="110" Lazarus="$LAZVER"/>
    <LazarusDirectory Value="$tc/lazarus/"/>
    <CompilerFilename Value="/usr/bin/fpc"/>
    <FPCSourceDirectory Value="$tc/fpcsrc/"/>
    <MakeFilename Value="/usr/bin/make"/>
    <TestBuildDirectory Value="$tc/lazcfg/tmp/"/>
  </EnvironmentOptions>
</CONFIG>
XML
    # lazarus-src has no packager/globallinks: every package is registered by its file.
    local lpks a
    mapfile -t lpks < <(find "$tc/lazarus/lcl" "$tc/lazarus/packager" "$tc/lazarus/components" -name '*.lpk' | sort)
    "${LAZBUILD[@]}" --add-package-link "${lpks[@]}" >"$logs/lazbuild-links.log" 2>&1 ||
        die "lazbuild could not register the Lazarus packages: $logs/lazbuild-links.log"
    for a in win64 win32; do
        # shellcheck disable=SC2046
        "${LAZBUILD[@]}" $(target $a) "$tc/lazarus/lcl/interfaces/lcl.lpk" >"$logs/lcl-$a.log" 2>&1 ||
            die "the $a LCL did not build: $logs/lcl-$a.log"
    done
    touch "$tc/complete"
}

# build_program ARCH: Double Commander's components in the order of its components/build.sh,
# then the program in its release mode (from src/, where its project resources are found), then
# the folder a user unpacks: the program, its data folders and a portable configuration folder.
build_program() {
    local a=$1 out src p n
    out=$(talvix_dcwin_root "$a")
    [ ! -d "$out" ] || return 0
    say "building Double Commander 1.1 for $a into $out"
    toolchain_env
    rm -rf "$out.part" "$out.src"
    mkdir -p "$out.src" "$out.part/settings"
    tar -xzf "$tarball" -C "$out.src"
    src=$(echo "$out.src"/doublecmd-*)
    [ -f "$src/src/doublecmd.lpi" ] || die "$tarball holds no Double Commander source (no src/doublecmd.lpi)"
    local lpks
    mapfile -t lpks < <(find "$src/components" -name '*.lpk' | sort)
    "${LAZBUILD[@]}" --add-package-link "${lpks[@]}" >"$logs/dc-links-$a.log" 2>&1 ||
        die "lazbuild could not register Double Commander's packages: $logs/dc-links-$a.log"
    for p in chsdet/chsdet.lpk multithreadprocs/multithreadprocslaz.lpk kascrypt/kascrypt.lpk \
        doublecmd/doublecmd_common.lpk Image32/Image32.lpk KASToolBar/kascomp.lpk \
        viewer/viewerpackage.lpk gifanim/pkg_gifanim.lpk synunihighlighter/synuni.lpk \
        virtualterminal/virtualterminal.lpk; do
        n=$(basename "$p" .lpk)
        # shellcheck disable=SC2046
        (cd "$src/components" && "${LAZBUILD[@]}" $(target "$a") "$p") >"$logs/component-$a-$n.log" 2>&1 ||
            die "Double Commander's component $n ($a) did not build: $logs/component-$a-$n.log"
    done
    # shellcheck disable=SC2046
    (cd "$src/src" && "${LAZBUILD[@]}" $(target "$a") --bm=release doublecmd.lpi) >"$logs/doublecmd-$a.log" 2>&1 ||
        die "Double Commander ($a) did not build: $logs/doublecmd-$a.log"
    cp "$src/doublecmd.exe" "$out.part/"
    cp -r "$src/language" "$src/pixmaps" "$src/default" "$src/highlighters" "$out.part/"
    cp "$src/doublecmd.help" "$src/pinyin.tbl" "$out.part/"
    echo "${src##*/doublecmd-}" >"$out.part/version"
    # The release build's debug information (128 MB) is not needed to run it.
    rm -rf "$out.src"
    mv "$out.part" "$out"
}

t0=$(date +%s)
build_toolchain
t1=$(date +%s)
build_program win64
t2=$(date +%s)
build_program win32
t3=$(date +%s)
[ $((t3 - t0)) -lt 2 ] || say "Double Commander for Windows: toolchain $((t1 - t0)) s, win64 $((t2 - t1)) s, win32 $((t3 - t2)) s"
