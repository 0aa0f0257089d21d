#!/usr/bin/env bash
# Fuzzes every parser of outside bytes in the camera library: builds the native sanitizer build
# (build/native) and runs each libFuzzer target in turn for the given seconds (default 600), starting
# from its committed seeds and regression inputs, with a working corpus kept in build/native/fuzz-work.
# An input that crashes, trips a sanitizer or takes longer than OCUVANT_FUZZ_TIMEOUT seconds (default 1)
# ends that target's run and is left in build/native/fuzz-findings/<target>/; keep it as a regression
# input in fuzz/regressions/<target>/ once fixed. Extra targets may be named after the seconds.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(jpeg bmp control_file iris)
timeout=${OCUVANT_FUZZ_TIMEOUT:-1}

ocu_install_deps
ocu_build_native
native=$OCUVANT_BUILD_ROOT/native
status=0
for target in "${targets[@]}"; do
    work=$native/fuzz-work/$target
    findings=$native/fuzz-findings/$target
    mkdir -p "$work" "$findings"
    ocu_log "fuzzing $target for $seconds s"
    # Large enough for real stills of the iris finder, small enough to keep every input quick.
    max_len=32768
    [ "$target" = iris ] && max_len=131072
    "$native/${target}_fuzzer" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=3072 \
        -max_len=$max_len -print_final_stats=1 -artifact_prefix="$findings/" \
        "$work" "$OCUVANT_ROOT/fuzz/corpus/$target" "$OCUVANT_ROOT/fuzz/regressions/$target" \
        2>"$native/fuzz-$target.log" || {
        status=1
        ocu_log "$target failed: see $native/fuzz-$target.log and $findings"
    }
    grep -E '^stat::|DONE' "$native/fuzz-$target.log" >&2 || true
done
exit $status
