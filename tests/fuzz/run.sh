#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each for a bounded
# time. Usage: tests/fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]
# Findings are left as crash-*/timeout-*/oom-* files in the build folder; turn
# each into a fixture of the ordinary tests.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-60}"
shift || true
build="${SLICORA_FUZZ_BUILD:-$root/build-fuzz}"

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++ \
        -DSLICORA_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)" >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    while IFS= read -r exe; do
        targets+=("$(basename "$exe" | sed 's/^fuzz_//')")
    done < <(find "$build/tests/fuzz" -maxdepth 1 -type f -executable -name 'fuzz_*' | sort)
fi

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
status=0
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    mkdir -p "$corpus" "$build/findings/$target"
    seeds="$root/tests/fuzz/seeds/$target"
    # A target's own libFuzzer flags, one or more per line, in <target>.options.
    options=()
    if [ -f "$root/tests/fuzz/$target.options" ]; then
        read -r -a options <<<"$(grep -v '^#' "$root/tests/fuzz/$target.options" | tr '\n' ' ')"
    fi
    # -detect_leaks=0 only stops the check after each input; the one at exit
    # goes with it too.
    leaks=1
    [[ " ${options[*]} " == *" -detect_leaks=0 "* ]] && leaks=0
    echo "fuzzing $target for ${seconds}s"
    if ! (cd "$build/findings/$target" && ASAN_OPTIONS="detect_leaks=$leaks${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
            "$build/tests/fuzz/fuzz_$target" "$corpus" "$seeds" \
            -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
            "${options[@]}" -print_final_stats=1 2>"$build/findings/$target/log.txt"); then
        echo "FINDING in $target: see $build/findings/$target"
        tail -40 "$build/findings/$target/log.txt"
        status=1
    else
        grep -E '^stat::number_of_executed_units' "$build/findings/$target/log.txt" || true
    fi
done
exit $status
