#!/usr/bin/env bash
# Makes 32-bit Windows programs runnable on a 64-bit Debian 12 machine whose kernel cannot execute
# 32-bit code: Debian's i386 Wine (the version of the machine's own Wine, whose wineserver it shares)
# unpacked into a private folder and emulated by qemu-user from bookworm-backports (bookworm's own
# qemu 7.2 runs Wine too, but spends about a minute of CPU starting each Wine process).
#
# Usage: scripts/setup-wine32.sh FOLDER    (run as root)
# Prints the path of FOLDER/wine, the command that runs a 32-bit Windows program.
#
# Nothing i386 is installed system-wide: the packages are downloaded and unpacked below FOLDER, which
# is kept, so a second run downloads nothing. The mirrors are those of the machine's apt
# configuration. The one change outside FOLDER is a binfmt_misc registration, which the 32-bit Wine
# loader needs because it executes itself again: it lasts until the next boot, applies only to 32-bit
# x86 Linux programs (64-bit ones are never affected) and is made again by every run.
set -euo pipefail

# Bump when what is unpacked below changes; a folder made by another version is made anew.
readonly RUNTIME_VERSION=1
readonly BINFMT_NAME=ocuvant-qemu-i386
readonly KEYRING=/usr/share/keyrings/debian-archive-keyring.gpg

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

root=${1:?usage: setup-wine32.sh FOLDER}
[ "$(id -u)" -eq 0 ] || ocu_die "the 32-bit Wine set-up must run as root (it registers qemu with binfmt_misc)"
mkdir -p "$root"
root=$(cd "$root" && pwd)
sysroot=$root/root32
# The machine's Wine: the i386 Wine must be the same version to talk to its wineserver.
wine_version=$(dpkg-query -W -f='${Version}' wine64 2>/dev/null) || ocu_die "the machine's 64-bit Wine (wine64) is not installed"
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || ocu_die "$wineserver is missing"
stamp="$RUNTIME_VERSION $wine_version"

# A network step is tried a second time before it counts as failed (a mirror's passing hiccup).
retry_once() {
    "$@" && return 0
    ocu_log "retrying: $*"
    sleep 5
    "$@"
}

# The machine's Debian mirrors (deb822 .sources or one-line .list), with bookworm-backports added.
write_sources() {
    local list=$1 f
    {
        for f in /etc/apt/sources.list.d/*.sources; do
            [ -f "$f" ] || continue
            awk -v K="$KEYRING" '
                /^Types:/ {deb = ($0 ~ /(^|[ \t])deb([ \t]|$)/)}
                /^URIs:/ {u = $2}
                /^Suites:/ {for (i = 2; i <= NF; i++) s[n++] = $i}
                /^[ \t]*$/ {flush()}
                END {flush()}
                function flush(   i) {
                    if (deb && u != "") for (i = 0; i < n; i++) print "deb [signed-by=" K "] " u " " s[i] " main"
                    deb = 0; u = ""; n = 0
                }' "$f"
        done
        grep -hE '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true
    } | grep -E 'debian' | sort -u >"$list"
    local main
    main=$(awk '$NF == "main" && $(NF-1) == "bookworm" {print $(NF-2); exit}' "$list")
    [ -n "$main" ] || ocu_die "no Debian bookworm mirror in the apt configuration"
    echo "deb [signed-by=$KEYRING] $main bookworm-backports main" >>"$list"
}

unpack_runtime() {
    local work=$root/apt
    rm -rf "$sysroot" "$root/qemu" "$root/.ready"
    mkdir -p "$work"/{lists/partial,cache/archives/partial,etc} "$sysroot" "$root/qemu"
    write_sources "$work/etc/sources.list"
    local apt=(apt-get -q -o Dir::Etc::sourcelist="$work/etc/sources.list" -o Dir::Etc::sourceparts=/nonexistent
               -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache"
               -o APT::Architectures::=amd64 -o APT::Architectures::=i386 -o Acquire::Retries=2)
    ocu_log "downloading the package lists for the 32-bit Wine runtime"
    retry_once "${apt[@]}" update >"$work/update.log" 2>&1 ||
        { cat "$work/update.log" >&2; ocu_die "the package lists could not be downloaded (see above)"; }
    # qemu-user 10: static binaries, unpacked only.
    ocu_log "downloading qemu-user from bookworm-backports"
    rm -f "$work"/qemu-user_*.deb
    (cd "$work" && retry_once "${apt[@]}" download qemu-user/bookworm-backports) >"$work/qemu.log" 2>&1 ||
        { cat "$work/qemu.log" >&2; ocu_die "qemu-user could not be downloaded from bookworm-backports"; }
    dpkg-deb -x "$work"/qemu-user_*_amd64.deb "$root/qemu"
    # Of the emulators only the one for 32-bit x86 is needed.
    find "$root/qemu" -type f ! -name qemu-i386 -delete
    # The i386 Wine and its dependency closure (what the machine has already is not fetched again):
    # downloaded only, then unpacked into the private root.
    ocu_log "downloading the i386 Wine $wine_version"
    retry_once "${apt[@]}" install -y -d --no-install-recommends "wine32:i386=$wine_version" \
        libxrender1:i386 libxrandr2:i386 libxi6:i386 libxcursor1:i386 libxinerama1:i386 \
        libxcomposite1:i386 libxfixes3:i386 libxxf86vm1:i386 >"$work/wine.log" 2>&1 ||
        { cat "$work/wine.log" >&2; ocu_die "the i386 Wine $wine_version could not be downloaded"; }
    ocu_log "unpacking the i386 Wine into $sysroot"
    local deb
    for deb in "$work"/cache/archives/*_i386.deb "$work"/cache/archives/*_all.deb; do
        [ -f "$deb" ] && dpkg-deb -x "$deb" "$sysroot"
    done
    [ -x "$sysroot/usr/lib/wine/wine" ] || ocu_die "the i386 Wine loader is missing after unpacking"
    printf 'include /etc/ld.so.conf.d/*.conf\n' >"$sysroot/etc/ld.so.conf"
    ldconfig -r "$sysroot"
    # What the Wine library's install script would do: MinGW's zlib1.dll, marked as a Wine built-in
    # (user32.dll needs it).
    local pair in out
    for pair in i686:i386 x86_64:x86_64; do
        in=/usr/${pair%%:*}-w64-mingw32/lib/zlib1.dll
        [ -f "$in" ] || ocu_die "$in is missing (Debian package libz-mingw-w64)"
        out=$sysroot/usr/lib/i386-linux-gnu/wine/${pair##*:}-windows/zlib1.dll
        mkdir -p "$(dirname "$out")"
        { head -c 64 "$in"; printf 'Wine builtin DLL'; head -c 16 /dev/zero; tail -c +97 "$in"; } >"$out"
    done
    # The downloaded packages are not needed any more; the lists are small enough to keep for a look.
    rm -rf "$work/cache"
    echo "$stamp" >"$root/.ready"
}

# The kernel hands every 32-bit x86 ELF program to qemu. F opens the interpreter now, so the
# registration keeps working when this folder goes away; P keeps argv[0], which Wine relies on.
register_binfmt() {
    local binfmt=/proc/sys/fs/binfmt_misc interpreter=$root/qemu/usr/bin/qemu-i386
    [ -x "$interpreter" ] || ocu_die "$interpreter is missing"
    mountpoint -q "$binfmt" || mount -t binfmt_misc binfmt_misc "$binfmt" ||
        ocu_die "binfmt_misc cannot be mounted (the 32-bit Wine loader needs it)"
    if [ -e "$binfmt/$BINFMT_NAME" ] && grep -qx enabled "$binfmt/$BINFMT_NAME"; then
        return 0
    fi
    [ -e "$binfmt/$BINFMT_NAME" ] && echo -1 >"$binfmt/$BINFMT_NAME"
    printf '%s' ":$BINFMT_NAME:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:$interpreter:OPF" \
        >"$binfmt/register" || ocu_die "qemu-i386 could not be registered with binfmt_misc"
}

write_launcher() {
    local launcher=$root/wine
    cat >"$launcher.new" <<EOF
#!/bin/sh
# Runs a 32-bit Windows program with the emulated i386 Wine of this folder and the machine's wineserver.
export QEMU_LD_PREFIX='$sysroot'
export WINEARCH=win32
export WINESERVER='$wineserver'
exec '$sysroot/usr/lib/wine/wine' "\$@"
EOF
    chmod +x "$launcher.new"
    mv -f "$launcher.new" "$launcher"
}

if [ "$(cat "$root/.ready" 2>/dev/null)" != "$stamp" ]; then
    unpack_runtime
else
    ocu_log "32-bit Wine runtime in $root is ready"
fi
register_binfmt
write_launcher
echo "$root/wine"
