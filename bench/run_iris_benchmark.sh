#!/usr/bin/env bash
# Builds the iris benchmark (64-bit, optimised, in its own build tree build/bench/x86_64 unless
# OCUVANT_BUILD_ROOT says otherwise) and runs it under Wine with a private prefix and display. Prints
# the benchmark's Markdown table on standard output; build and progress messages go to standard error.
# Arguments go to the benchmark (e.g. --count 20). Exits with the benchmark's status: 0 when every
# target is met, 1 when one is missed.
set -euo pipefail
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export OCUVANT_BUILD_ROOT=${OCUVANT_BUILD_ROOT:-$(dirname "$bench_dir")/build/bench}
source "$bench_dir/../scripts/common.sh"

ocu_install_deps
ocu_build x86_64 -DOCUVANT_TESTS=OFF -- iris_benchmark

bin=$OCUVANT_BUILD_ROOT/x86_64/bin
trap ocu_stop_session EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
ocu_start_xvfb
ocu_start_wine "$OCUVANT_BUILD_ROOT/x86_64/wineprefix" plain
# Wine's helper processes start with the first program and inherit its output; let that be a program
# whose output goes nowhere, so that they hold no pipe of ours.
wine cmd /c exit </dev/null >/dev/null 2>&1 || true

ocu_log "running $bin/iris_benchmark.exe $*"
table=$(mktemp)
set +e
(cd "$bin" && wine ./iris_benchmark.exe "$@" >"$table")
status=$?
set -e
cat "$table"
rm -f "$table"
exit $status
