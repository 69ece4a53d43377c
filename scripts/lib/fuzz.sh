# Sourced by the test layers: runs a libFuzzer target for a bounded time from its seeds.
# shellcheck shell=bash

FUZZ_SECONDS=${TALVIX_FUZZ_SECONDS:-25}

# fuzz_target TARGET [MAX_LEN]: the longest input; those that take a whole configuration or
# document need more than the default.
fuzz_target() {
    local target=$1 max_len=${2:-4096}
    local work="$TOP/build/fuzz/corpus-$target"
    mkdir -p "$work"
    "$TOP/build/fuzz/bin/fuzz_$target" -max_total_time="$FUZZ_SECONDS" \
        -max_len="$max_len" -timeout=2 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$TOP/build/fuzz/crash-$target-" "$work" "$TOP/fuzz/corpus/$target"
}
