#!/usr/bin/env bash
# Runs every test from a clean clone on a Debian 12 machine: installs what is missing, builds both
# targets, checks the 32-bit build's binaries, runs the native sanitizer build of the camera library's
# core (fuzz/), then runs CTest in the 64-bit build under Wine on a
# private virtual display with one persistent wineserver, and stops both whatever happens.
# Extra arguments go to ctest (e.g. -R e2e, -L unit). Exits non-zero when anything fails.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ocu_install_deps
# The 32-bit build is the one for Windows users; nothing of it can run here, so its tests are not built.
ocu_build i686 -DOCUVANT_TESTS=OFF
ocu_build x86_64

status=0
ocu_log "checking the 32-bit binaries"
i686_bin=$OCUVANT_BUILD_ROOT/i686/bin
i686_dll=()
[ -f "$i686_bin/DUOCAPI.dll" ] && i686_dll=(--dll "$i686_bin/DUOCAPI.dll")
"$OCUVANT_PYTHON" "$OCUVANT_ROOT/tests/e2e/check_binaries.py" --objdump i686-w64-mingw32-objdump \
    --machine i386 --exe "$i686_bin/Ocuvant.exe" "${i686_dll[@]}" || status=1
ocu_log "checking the 32-bit download"
"$OCUVANT_PYTHON" "$OCUVANT_ROOT/tests/e2e/check_download.py" --objdump i686-w64-mingw32-objdump --machine i386 \
    --source "$OCUVANT_ROOT" "$OCUVANT_BUILD_ROOT/i686/dist/Ocuvant-$(ocu_version)-win32.zip" || status=1

# The camera library's core natively under the sanitizers: its in-process tests, and every committed
# fuzz seed and regression input replayed once through its fuzz target. Needs no display.
ocu_build_native
ocu_log "running the native tests in $OCUVANT_BUILD_ROOT/native"
(cd "$OCUVANT_BUILD_ROOT/native" && ctest --output-on-failure --no-tests=ignore "$@") || status=1

trap ocu_stop_session EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
ocu_start_xvfb
ocu_start_wine "$OCUVANT_BUILD_ROOT/x86_64/wineprefix" virtual-desktop
ocu_hold_desktop "$OCUVANT_BUILD_ROOT/x86_64/bin/ocudrive.exe"

ocu_log "running the tests in $OCUVANT_BUILD_ROOT/x86_64"
(cd "$OCUVANT_BUILD_ROOT/x86_64" && ctest --output-on-failure --no-tests=error "$@") || status=1
exit $status
