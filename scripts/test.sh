#!/usr/bin/env bash
# Runs every test from a clean clone on a Debian 12 machine: installs what is missing, sets up the
# emulated 32-bit Wine, builds both targets, checks the 32-bit binaries and download, runs the native
# sanitizer build of the camera library's core (fuzz/), then runs CTest in the 64-bit build under the
# machine's Wine and in the 32-bit build under the emulated one, on a private virtual display, each
# build in its own prefix with its own persistent wineserver; stops all of it whatever happens.
# Extra arguments go to ctest (e.g. -R e2e, -L unit). Exits non-zero when anything fails.
# OCUVANT_TEST_BUILDS chooses the builds whose Wine tests run (default "x86_64 i686").
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

builds=${OCUVANT_TEST_BUILDS:-x86_64 i686}

ocu_install_deps
wine32=
if [[ " $builds " == *" i686 "* ]]; then
    wine32=$(ocu_setup_wine32)
    ocu_build i686 -DOCUVANT_WINE="$wine32"
else
    # Built all the same: a change must not break the build for Windows users.
    ocu_build i686
fi
ocu_build x86_64

status=0
# The 32-bit binaries and download by the build's own checks (its tests labelled build), which need no
# Wine: they run whichever builds' Wine tests are chosen and whatever the ctest arguments pick.
ocu_log "checking the 32-bit binaries and download"
(cd "$OCUVANT_BUILD_ROOT/i686" && ctest --output-on-failure --no-tests=error -L '^build$') || status=1

# The camera library's core natively under the sanitizers: its in-process tests, and every committed
# fuzz seed and regression input replayed once through its fuzz target. Needs no display.
ocu_build_native
ocu_log "running the native tests in $OCUVANT_BUILD_ROOT/native"
(cd "$OCUVANT_BUILD_ROOT/native" && ctest --output-on-failure --no-tests=ignore "$@") || status=1

trap ocu_stop_session EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
ocu_start_xvfb

# ctest_in ARCH WINE [ctest arguments...]: the tests of one build in its own prefix and wineserver.
ctest_in() {
    local arch=$1 wine=$2
    shift 2
    local dir=$OCUVANT_BUILD_ROOT/$arch
    ocu_start_wine "$dir/wineprefix" virtual-desktop "$wine"
    ocu_hold_desktop "$dir/bin/ocudrive.exe"
    ocu_log "running the tests in $dir"
    (cd "$dir" && ctest --output-on-failure --no-tests=error "$@") || status=1
    ocu_stop_session_wine
}

for arch in $builds; do
    case $arch in
        x86_64) ctest_in x86_64 wine "$@" ;;
        i686) ctest_in i686 "$wine32" "$@" ;;
        *) ocu_die "unknown build $arch in OCUVANT_TEST_BUILDS" ;;
    esac
done
exit $status
