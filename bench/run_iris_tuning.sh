#!/usr/bin/env bash
# Builds the iris finder's tuning run natively (optimised, in build/bench/native unless
# OCUVANT_BUILD_ROOT says otherwise) and runs it: one line per still of the eye model's tuning part and
# a count per condition on standard output (bench/iris_tuning.cpp). Arguments go to the run (e.g.
# --first 200 --condition blur). No Wine: a change to the finder is weighed in minutes, before the
# benchmark measures the held-out part.
set -euo pipefail
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export OCUVANT_BUILD_ROOT=${OCUVANT_BUILD_ROOT:-$(dirname "$bench_dir")/build/bench}
source "$bench_dir/../scripts/common.sh"

ocu_install_deps
out=$OCUVANT_BUILD_ROOT/native
mkdir -p "$out"
ocu_log "building $out/iris_tuning"
clang++ -std=c++17 -O2 -pthread -I"$OCUVANT_ROOT" -o "$out/iris_tuning" "$bench_dir/iris_tuning.cpp" \
    "$OCUVANT_ROOT/simcam/eye_model.cpp" "$OCUVANT_ROOT/simcam/iris_finder.cpp" "$bench_dir/eye_third.cpp"
"$out/iris_tuning" "$@"
