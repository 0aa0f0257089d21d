#!/usr/bin/env bash
# Builds the iris benchmark (64-bit, optimised, in its own build tree build/bench/x86_64 unless
# OCUVANT_BUILD_ROOT says otherwise) and runs it under Wine with a private prefix and display; with
# OCUVANT_BENCH_BUILD=i686 the 32-bit build instead, under the 32-bit Wine that ocu_setup_wine32
# (scripts/common.sh) sets up: emulated here, so its times say nothing of a 32-bit Windows, but its
# answers do. Prints the benchmark's Markdown table on standard output; build and progress messages
# go to standard error. Arguments go to the benchmark (e.g. --count 20). Exits with the benchmark's
# status: 0 when every target is met, 1 when one is missed.
set -euo pipefail
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export OCUVANT_BUILD_ROOT=${OCUVANT_BUILD_ROOT:-$(dirname "$bench_dir")/build/bench}
source "$bench_dir/../scripts/common.sh"

ocu_install_deps
arch=${OCUVANT_BENCH_BUILD:-x86_64}
wine=wine
case $arch in
    x86_64) ;;
    i686) wine=$(ocu_setup_wine32) ;;
    *) ocu_die "unknown build $arch in OCUVANT_BENCH_BUILD (x86_64 or i686)" ;;
esac
ocu_build "$arch" -DOCUVANT_TESTS=OFF -- iris_benchmark

bin=$OCUVANT_BUILD_ROOT/$arch/bin
trap ocu_stop_session EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
ocu_start_xvfb
ocu_start_wine "$OCUVANT_BUILD_ROOT/$arch/wineprefix" plain "$wine"
# Wine's helper processes start with the first program and inherit its output; let that be a program
# whose output goes nowhere, so that they hold no pipe of ours.
"$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true

ocu_log "running $bin/iris_benchmark.exe $*"
table=$(mktemp)
set +e
(cd "$bin" && "$wine" ./iris_benchmark.exe "$@" >"$table")
status=$?
set -e
cat "$table"
rm -f "$table"
exit $status
