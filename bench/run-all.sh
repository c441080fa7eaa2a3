#!/bin/sh
# Runs every benchmark program of a build. Usage: bench/run-all.sh BUILD_DIR
set -eu
build_dir=${1:?usage: run-all.sh BUILD_DIR}
status=0

run() {
    if [ -x "$build_dir/bench/$1" ]; then
        echo "== $1"
        "$build_dir/bench/$1" || status=1
    else
        echo "== $1: not built" >&2
        status=1
    fi
}

run url_parse_bench
run package_install_bench

# Benchmarks that drive the shell itself; they need a display (tests/with-desktop.sh).
bench_dir=$(dirname "$0")
for script in bridge/run.sh startup/run.sh; do
    echo "== $script"
    "$bench_dir/$script" "$build_dir" || status=1
done

exit $status
