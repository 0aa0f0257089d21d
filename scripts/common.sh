# Shared by the scripts (sourced, not run): where things are, installing what is missing from
# Debian's packages, building both targets, and the Wine session the 64-bit build runs in (a private
# virtual X display, a private prefix whose programs share one Wine virtual desktop, and one
# persistent wineserver so that every program starts in well under a second).

OCUVANT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Another folder may be given for the builds (both targets go below it), e.g. to keep apart from a
# tree that someone else is building at the same time.
OCUVANT_BUILD_ROOT=${OCUVANT_BUILD_ROOT:-$OCUVANT_ROOT/build}
# Debian's interpreter: the one that has PIL, whatever python3 comes first on PATH.
OCUVANT_PYTHON=/usr/bin/python3

OCUVANT_PACKAGES=(
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools
    binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
    wine wine64 fonts-wine xvfb xauth cmake make googletest imagemagick python3 python3-pil
    # The native build of the camera library's core: clang with libFuzzer and the sanitizers; libjpeg's
    # encoder for the samplings that PIL does not write, in the comparison of our JPEG decoder.
    clang libclang-rt-14-dev libjpeg-turbo-progs
    libz-mingw-w64
)
# Wine's own fonts (Marlett for the caption buttons, Tahoma, the bitmap system fonts), as fonts-wine
# installs them. This Wine looks for them elsewhere, so every prefix gets them in its Fonts folder.
OCU_WINE_FONTS=/usr/share/wine/fonts

ocu_log() {
    printf '== %s\n' "$*" >&2
}

ocu_die() {
    printf 'error: %s\n' "$*" >&2
    exit 1
}

# Installs the packages that are not installed yet; the package lists are updated once, and only
# when something is missing, so a machine that has everything is not touched.
ocu_install_deps() {
    local missing=() package
    for package in "${OCUVANT_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || ocu_die "not root and no sudo: install ${missing[*]}"
        sudo=(sudo)
    fi
    ocu_log "installing ${missing[*]}"
    # Another installer may hold the package lock for a while (a second build on the same machine):
    # wait for it rather than fail.
    local wait_lock=(-o DPkg::Lock::Timeout=900)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${wait_lock[@]}" update -q || ocu_die "apt-get update failed"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${wait_lock[@]}" install -y -q --no-install-recommends "${missing[@]}" ||
        ocu_die "installing ${missing[*]} failed"
}

# The program's version (1.0.0.12), from the header its resources take it from.
ocu_version() {
    local version
    version=$(sed -n 's/^#define OCUVANT_VERSION_TEXT *"\([0-9.]*\)".*/\1/p' "$OCUVANT_ROOT/resources/version.h")
    [ -n "$version" ] || ocu_die "no version in resources/version.h"
    echo "$version"
}

# ocu_build ARCH [cmake -D options...] [-- targets...]: configures (again, which is cheap and picks up
# new files) and builds $OCUVANT_BUILD_ROOT/ARCH with the optimised, assertion-free flags.
ocu_build() {
    local arch=$1
    shift
    local options=() targets=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do
        options+=("$1")
        shift
    done
    [ "${1:-}" = "--" ] && shift
    targets=("$@")
    local dir=$OCUVANT_BUILD_ROOT/$arch
    mkdir -p "$dir"
    ocu_log "configuring $dir"
    cmake -S "$OCUVANT_ROOT" -B "$dir" \
        -DCMAKE_TOOLCHAIN_FILE="$OCUVANT_ROOT/cmake/toolchain-$arch.cmake" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
        "${options[@]}" >"$dir/configure.log" 2>&1 || {
        cat "$dir/configure.log" >&2
        ocu_die "configuring $arch failed"
    }
    ocu_log "building $dir"
    local target_args=()
    [ ${#targets[@]} -gt 0 ] && target_args=(--target "${targets[@]}")
    # To the error output, so that what a script prints on its standard output is its answer alone.
    cmake --build "$dir" --parallel "$(nproc)" "${target_args[@]}" >&2 || ocu_die "building $arch failed"
}

# ocu_build_native: the camera library's core built natively with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer (fuzz/CMakeLists.txt) in $OCUVANT_BUILD_ROOT/native: the fuzz targets and
# the core's in-process tests.
ocu_build_native() {
    local dir=$OCUVANT_BUILD_ROOT/native
    mkdir -p "$dir"
    ocu_log "configuring $dir"
    cmake -S "$OCUVANT_ROOT/fuzz" -B "$dir" -DCMAKE_CXX_COMPILER=clang++ >"$dir/configure.log" 2>&1 || {
        cat "$dir/configure.log" >&2
        ocu_die "configuring the native build failed"
    }
    ocu_log "building $dir"
    cmake --build "$dir" --parallel "$(nproc)" >&2 || ocu_die "building the native build failed"
}

# Sets up the emulated 32-bit Wine in $OCUVANT_BUILD_ROOT/wine32 (scripts/setup-wine32.sh, which
# keeps what it set up before) and prints the command that runs 32-bit programs with it.
ocu_setup_wine32() {
    bash "$OCUVANT_ROOT/scripts/setup-wine32.sh" "$OCUVANT_BUILD_ROOT/wine32" ||
        ocu_die "the 32-bit Wine runtime could not be set up"
}

# The command that runs Windows programs in the current session: the machine's 64-bit Wine, or the
# emulated 32-bit one (ocu_setup_wine32).
OCU_WINE=wine

# ocu_wine_env PREFIX [WINE]: environment for Wine in PREFIX, quiet and without the Mono and Gecko
# installers that a new prefix would otherwise offer in a dialog nobody can answer. WINE is the
# command that runs programs there: the 64-bit wine (default) or the 32-bit launcher, whose prefix is
# a 32-bit one.
ocu_wine_env() {
    export WINEPREFIX=$1
    OCU_WINE=${2:-wine}
    if [ "$OCU_WINE" = wine ]; then
        export WINEARCH=win64
    else
        export WINEARCH=win32
    fi
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
}

OCU_XVFB_PID=
OCU_WINESERVER_STARTED=

# Starts Xvfb on the first free display (the server picks it and tells us through -displayfd) and
# exports DISPLAY.
ocu_start_xvfb() {
    local state
    state=$(mktemp -d)
    Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp -noreset 9>"$state/display" >"$state/log" 2>&1 &
    OCU_XVFB_PID=$!
    local tries=0
    while [ ! -s "$state/display" ]; do
        if ! kill -0 "$OCU_XVFB_PID" 2>/dev/null || [ $tries -ge 100 ]; then
            cat "$state/log" >&2
            rm -rf "$state"
            ocu_die "Xvfb did not start"
        fi
        sleep 0.1
        tries=$((tries + 1))
    done
    export DISPLAY=":$(head -n 1 "$state/display")"
    rm -rf "$state"
    ocu_log "Xvfb $OCU_XVFB_PID on display $DISPLAY"
}

# Stops what this script started, in any state: the persistent wineserver (and with it every Wine
# program of the prefix), then Xvfb.
ocu_stop_session() {
    ocu_stop_session_wine
    if [ -n "$OCU_XVFB_PID" ]; then
        kill "$OCU_XVFB_PID" 2>/dev/null || true
        wait "$OCU_XVFB_PID" 2>/dev/null || true
        OCU_XVFB_PID=
    fi
}

# Stops the persistent wineserver of the current prefix, if this script started it, and with it every
# Wine program of the prefix; Xvfb stays for another prefix.
ocu_stop_session_wine() {
    if [ -n "$OCU_WINESERVER_STARTED" ]; then
        ocu_stop_wineserver
        OCU_WINESERVER_STARTED=
    fi
}

# Versions of the prefix set-up below: a prefix made by another version of the first is made anew;
# one set up by another version of the second gets its settings again.
OCU_PREFIX_VERSION=1
OCU_PREFIX_SETTINGS=3

ocu_stop_wineserver() {
    wineserver -k >/dev/null 2>&1 || true
    timeout 20 wineserver -w >/dev/null 2>&1 || true
}

# Makes the prefix $1 afresh with wineboot. Its output goes to a log beside the prefix, shown when
# wineboot fails; a failed first try (a server of the prefix that was still going down, a display
# that was slow to answer) gets one more on a new prefix before the run gives up.
ocu_make_prefix() {
    local prefix=$1 log=$1.wineboot.log try
    for try in 1 2; do
        [ $try -gt 1 ] && ocu_stop_wineserver
        rm -rf "$prefix"
        mkdir -p "$prefix"
        if timeout 600 "$OCU_WINE" wineboot --init >"$log" 2>&1; then
            return 0
        fi
        ocu_log "wineboot failed in $prefix (try $try of 2); the end of its output:"
        tail -n 20 "$log" >&2
    done
    ocu_die "wineboot failed in $prefix"
}

# ocu_start_wine PREFIX [virtual-desktop|plain] [WINE]: makes the prefix when it is missing or was left
# half-made, and starts the one persistent wineserver for it. With virtual-desktop every program of
# the prefix shows on one Wine virtual desktop, which matters on a display without a window manager:
# there Wine waits about two seconds whenever a window is hidden, and windows get no captions.
ocu_start_wine() {
    local prefix=$1 mode=${2:-virtual-desktop}
    ocu_wine_env "$prefix" "${3:-wine}"
    OCU_WINESERVER_STARTED=1
    # A server left running by an interrupted run would keep a dead display; end it first.
    [ -d "$prefix" ] && ocu_stop_wineserver
    local made
    made=$(cat "$prefix/.ocuvant-prefix" 2>/dev/null || true)
    if [ "${made%% *}" != "$OCU_PREFIX_VERSION" ]; then
        ocu_log "making Wine prefix $prefix"
        ocu_make_prefix "$prefix"
        made=
    fi
    if [ "$made" != "$OCU_PREFIX_VERSION $OCU_PREFIX_SETTINGS $mode" ]; then
        # A program that crashes ends at once with a backtrace on its error output, instead of
        # waiting in the crash dialog until a test's time runs out.
        "$OCU_WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 ||
            ocu_die "the crash dialog cannot be switched off in $prefix"
        if [ "$mode" = virtual-desktop ]; then
            "$OCU_WINE" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 &&
                "$OCU_WINE" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >/dev/null 2>&1 ||
                ocu_die "the virtual desktop cannot be set up in $prefix"
        else
            "$OCU_WINE" reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f >/dev/null 2>&1 || true
        fi
        ocu_link_wine_fonts "$prefix"
        # The desktop kind is chosen when the desktop comes up, which may already have happened
        # above; a new server starts it afresh, and stopping this one writes the registry out.
        ocu_stop_wineserver
        echo "$OCU_PREFIX_VERSION $OCU_PREFIX_SETTINGS $mode" >"$prefix/.ocuvant-prefix"
    fi
    wineserver -p || ocu_die "wineserver did not start"
    ocu_log "Wine prefix $prefix ($mode), persistent wineserver started"
}

# Links Wine's own fonts into the Fonts folder of the prefix $1, where Wine loads every font it finds.
# Wine also looks in its data folder, but Debian's Wine 8 asks for Z:\usr\share\wine\../fonts\<file>
# (WINEDEBUG=+file shows it), a name with a "/" in it that no file matches: without these links the
# caption buttons draw Marlett's letters in another font ("0 1 r") and dialogs get another face than
# Tahoma.
ocu_link_wine_fonts() {
    local fonts=$1/drive_c/windows/Fonts font
    [ -f "$OCU_WINE_FONTS/marlett.ttf" ] || ocu_die "Wine's fonts are missing ($OCU_WINE_FONTS): install fonts-wine"
    mkdir -p "$fonts"
    for font in "$OCU_WINE_FONTS"/*; do
        ln -sfn "$font" "$fonts/$(basename "$font")"
    done
}

# ocu_hold_desktop DRIVER_EXE: starts Wine's services and desktop from a background program whose
# output goes nowhere, and keeps them up until the session ends. Whatever starts them first hands
# them its output handles; were that a test whose output CTest reads through a pipe, CTest would
# wait for them until the test's time ran out.
ocu_hold_desktop() {
    local driver=$1 ready
    ready=$(mktemp -u "${TMPDIR:-/tmp}/ocuvant-desktop.XXXXXX")
    "$OCU_WINE" "$driver" hold-desktop "Z:${ready//\//\\}" </dev/null >/dev/null 2>&1 &
    local keeper=$! tries=0
    while [ ! -e "$ready" ]; do
        if ! kill -0 "$keeper" 2>/dev/null || [ $tries -ge 300 ]; then
            ocu_die "the Wine desktop did not come up"
        fi
        sleep 0.1
        tries=$((tries + 1))
    done
    rm -f "$ready"
}

