#!/usr/bin/env bash
# Installs missing build packages, builds and runs every test offscreen: a short
# run of each fuzz target (tests/fuzz/run.sh, its own clang build in
# build-fuzz/; SLICORA_FUZZ_SECONDS=0 leaves them out), then every ctest test.
source "$(dirname "$0")/scripts/common.sh"
slicora_install_packages "${SLICORA_PACKAGES[@]}" "${SLICORA_TEST_PACKAGES[@]}"
slicora_build
export QT_QPA_PLATFORM=offscreen

fuzz_seconds="${SLICORA_FUZZ_SECONDS:-15}"
if [ "$fuzz_seconds" -gt 0 ]; then
    if echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
            | clang++ -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null; then
        "$SLICORA_ROOT/tests/fuzz/run.sh" "$fuzz_seconds"
    else
        echo "Fuzz runs skipped: clang++ with libFuzzer is not installed (clang, libclang-rt-dev)."
    fi
fi

cd "$SLICORA_BUILD"
ctest --output-on-failure --parallel "$(nproc)" "$@"
