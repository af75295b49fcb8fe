#!/usr/bin/env bash
# Runs every fuzz target of a build tree for FUZZ_SECONDS (default 60) each,
# side by side, seeded from the committed corpora. New inputs go to the build
# tree, never to the committed corpora; a crash, a hang or a broken invariant
# leaves its input in <build>/fuzz-artifacts and makes the script fail.
set -u
build=${1:?usage: run.sh <build dir>}
seconds=${FUZZ_SECONDS:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
targets=(mask minimize_name filter mountinfo jpeg avi_clip media_replies)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0}
export QT_QPA_PLATFORM=offscreen

mkdir -p "$build/fuzz-artifacts" "$build/fuzz-logs"
pids=()
for t in "${targets[@]}"; do
    program="$build/tests/fuzz/fuzz_$t"
    if [[ ! -x $program ]]; then
        echo "fuzz: $program is missing" >&2
        exit 1
    fi
    mkdir -p "$build/fuzz-corpus/$t"
    "$program" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
        -artifact_prefix="$build/fuzz-artifacts/$t-" \
        "$build/fuzz-corpus/$t" "$here/corpus/$t" >"$build/fuzz-logs/$t.log" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    if wait "${pids[$i]}"; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-logs/$t.log" | grep -o '[0-9]*$')
        echo "fuzz: $t clean after ${runs:-?} runs"
    else
        failed=1
        echo "fuzz: $t FAILED, see $build/fuzz-logs/$t.log" >&2
        grep -E 'ERROR|broken invariant|SUMMARY|Test unit written' "$build/fuzz-logs/$t.log" | head -5 >&2
    fi
done
exit $failed
