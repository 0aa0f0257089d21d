#!/usr/bin/env bash
# Runs Ocuvant (64-bit build, with the simulated camera DUOCAPI.dll beside it) under Wine. Installs
# what is missing and builds first. On the user's X display ($DISPLAY) the program runs until it is
# closed. Without a display it runs on a private virtual display: after a few seconds a screenshot is
# saved as PNG, its path is printed, and the program is ended.
# Captured stills go to the working folder, build/x86_64/run/ (OCUVANT_RUN_DIR to choose another).
# SIMCAM_CONTROL and SIMCAM_TRACE, when set, are passed on to the simulated camera.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ocu_install_deps
ocu_build x86_64 -- Ocuvant DUOCAPI ocudrive

bin=$OCUVANT_BUILD_ROOT/x86_64/bin
[ -f "$bin/DUOCAPI.dll" ] || ocu_die "$bin/DUOCAPI.dll (the simulated camera) was not built"
run_dir=${OCUVANT_RUN_DIR:-$OCUVANT_BUILD_ROOT/x86_64/run}
mkdir -p "$run_dir"
run_dir=$(cd "$run_dir" && pwd)
prefix=$OCUVANT_BUILD_ROOT/x86_64/wineprefix-run
# How long the program runs before the screenshot when there is no display.
settle_seconds=${OCUVANT_SETTLE_SECONDS:-5}

trap ocu_stop_session EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ -n "${DISPLAY:-}" ]; then
    # The user's display has a window manager: no virtual desktop needed.
    ocu_start_wine "$prefix" plain
    ocu_hold_desktop "$bin/ocudrive.exe"
    ocu_log "running Ocuvant on $DISPLAY (working folder $run_dir)"
    cd "$run_dir"
    set +e
    wine "$bin/Ocuvant.exe"
    code=$?
    set -e
    ocu_log "Ocuvant ended with exit code $code"
    exit $code
fi

ocu_start_xvfb
ocu_start_wine "$prefix" virtual-desktop
ocu_hold_desktop "$bin/ocudrive.exe"
ocu_log "running Ocuvant on the private display $DISPLAY (working folder $run_dir)"
(cd "$run_dir" && exec wine "$bin/Ocuvant.exe") &
program=$!
wine "$bin/ocudrive.exe" -t 30000 wait >/dev/null || ocu_die "the main window did not appear"
sleep "$settle_seconds"

shot_dir=$OCUVANT_BUILD_ROOT/x86_64/screenshots
mkdir -p "$shot_dir"
shot=$shot_dir/ocuvant-$(date +%Y%m%d-%H%M%S)
status=0
if wine "$bin/ocudrive.exe" screenshot main "Z:${shot//\//\\}.bmp" window >/dev/null &&
    "$OCUVANT_PYTHON" - "$shot.bmp" "$shot.png" <<'PY'
import sys
from PIL import Image
with Image.open(sys.argv[1]) as bitmap:
    bitmap.convert("RGB").save(sys.argv[2])
PY
then
    rm -f "$shot.bmp"
    echo "$shot.png"
else
    echo "error: the screenshot could not be saved" >&2
    status=1
fi

# An orderly close, so that the settings are saved as after a user's session; wineserver -k at the
# end takes care of a program that does not close.
wine "$bin/ocudrive.exe" close >/dev/null 2>&1 || true
for _ in $(seq 50); do
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
done
wait "$program" 2>/dev/null || true
exit $status
