#!/bin/sh
# Runs every fuzzer built in BUILD_DIR for SECONDS each; fails when one finds a crash.
# Each run's progress goes to BUILD_DIR/fuzz-corpus/<name>.log; only its final statistics are
# shown, and the end of its log when it fails.
# Usage: tests/fuzz/run-fuzzers.sh BUILD_DIR SECONDS
set -eu
build_dir=${1:?usage: run-fuzzers.sh BUILD_DIR SECONDS}
seconds=${2:?usage: run-fuzzers.sh BUILD_DIR SECONDS}
source_dir=$(cd "$(dirname "$0")" && pwd)

found=0
failed=0
for fuzzer in "$build_dir"/tests/fuzz/*_fuzzer; do
    [ -x "$fuzzer" ] || continue
    found=1
    name=$(basename "$fuzzer" _fuzzer)
    corpus="$build_dir/fuzz-corpus/$name"
    mkdir -p "$corpus"
    seeds="$source_dir/seeds/$name"
    dict="$source_dir/$name.dict"
    log="$build_dir/fuzz-corpus/$name.log"
    echo "== $name: fuzzing for $seconds s"
    set -- -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
        -print_final_stats=1 -artifact_prefix="$build_dir/fuzz-corpus/$name-"
    [ -f "$dict" ] && set -- "$@" -dict="$dict"
    [ -d "$seeds" ] && set -- "$@" "$corpus" "$seeds" || set -- "$@" "$corpus"
    if "$fuzzer" "$@" >"$log" 2>&1; then
        grep -E '^(Done [0-9]+ runs|stat::(number_of_executed_units|peak_rss_mb|new_units_added))' \
            "$log" | sed 's/^/   /'
    else
        failed=1
        echo "   $name failed; the end of $log:"
        tail -n 40 "$log" | sed 's/^/   /'
    fi
done
if [ "$found" = 0 ]; then
    echo "no fuzzers in $build_dir/tests/fuzz (build the 'fuzzers' target first)" >&2
    exit 1
fi
if [ "$failed" != 0 ]; then
    echo "a fuzzer found a failure; see the crash files in $build_dir/fuzz-corpus" >&2
    exit 1
fi
echo "fuzzing finished without failures"
