#!/usr/bin/env bash
# Builds bench/iris_pair.cpp natively (optimised, in build/bench/native unless OCUVANT_BUILD_ROOT says
# otherwise) with two iris finders: the one of commit BASE, renamed FindIrisBefore, and the one in the
# working tree; then runs it on the eye model's (or with --third the third source's) stills. Prints the
# stills whose answers differ and a count per condition for each finder. No Wine.
#
#   bench/run_iris_pair.sh BASE [iris_pair arguments...]    e.g. bench/run_iris_pair.sh HEAD --first 200
set -euo pipefail
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export OCUVANT_BUILD_ROOT=${OCUVANT_BUILD_ROOT:-$(dirname "$bench_dir")/build/bench}
source "$bench_dir/../scripts/common.sh"

[ $# -ge 1 ] || ocu_die "usage: bench/run_iris_pair.sh BASE [iris_pair arguments...]"
base=$1
shift
ocu_install_deps
out=$OCUVANT_BUILD_ROOT/native
mkdir -p "$out"
# The finder of BASE, its entry point renamed so that both finders link into one program.
git -C "$OCUVANT_ROOT" show "$base:simcam/iris_finder.cpp" >"$out/iris_finder_before.cpp" ||
    ocu_die "no simcam/iris_finder.cpp in $base"
printf '#define FindIris FindIrisBefore\n#include "iris_finder_before.cpp"\n' >"$out/iris_finder_before_renamed.cpp"
ocu_log "building $out/iris_pair (the finder of $base against the working tree's)"
clang++ -std=c++17 -O2 -pthread -I"$OCUVANT_ROOT" -o "$out/iris_pair" "$bench_dir/iris_pair.cpp" \
    "$out/iris_finder_before_renamed.cpp" "$OCUVANT_ROOT/simcam/iris_finder.cpp" \
    "$OCUVANT_ROOT/simcam/eye_model.cpp" "$bench_dir/eye_third.cpp"
"$out/iris_pair" "$@"
