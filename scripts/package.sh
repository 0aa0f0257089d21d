#!/usr/bin/env bash
# Makes the Windows downloads: builds both targets and writes dist/Ocuvant-<version>-win32.zip (the
# 32-bit program with the 32-bit simulated DUOCAPI.dll, the one for users of the camera) and
# dist/Ocuvant-<version>-win64.zip, each with README.txt. Building the same commit again gives the
# same bytes. Installs what is missing first. Prints the paths of the two zips.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

version=$(ocu_version)
ocu_install_deps
dist=$OCUVANT_ROOT/dist
mkdir -p "$dist"
for target in i686:win32 x86_64:win64; do
    arch=${target%%:*}
    zip=Ocuvant-$version-${target#*:}.zip
    # Only what goes into the zip, so that no test program is built for it.
    ocu_build "$arch" -- download
    cp "$OCUVANT_BUILD_ROOT/$arch/dist/$zip" "$dist/$zip.new"
    mv -f "$dist/$zip.new" "$dist/$zip"
    echo "$dist/$zip"
done
