#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer (LeakSanitizer comes
# with it) in a build folder of its own and runs the tests there; the long-run
# test is the one that matters most. Usage: tests/sanitize.sh [CTEST ARGS...],
# e.g. tests/sanitize.sh -R longrun. Build folder: $SLICORA_SANITIZE_BUILD,
# by default build-sanitize/ beside build/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SLICORA_SANITIZE_BUILD:-$root/build-sanitize}"

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DSLICORA_SANITIZE=address >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)"

export QT_QPA_PLATFORM=offscreen
# Leaks abort the test that has them; the known ones are listed, with their
# reasons, in lsan.supp. Qt is built without frame pointers, so the fast
# unwinder would record two frames of an allocation inside Qt, too few for the
# suppressions to match; ten frames from the slow one are enough and keep the
# long-run test well inside its time limit.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:fast_unwind_on_malloc=0:malloc_context_size=10${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
cd "$build"
ctest --output-on-failure --parallel "$(( $(nproc) / 2 ))" "$@"
