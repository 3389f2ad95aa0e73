#!/usr/bin/env bash
# Installs missing build packages, builds and runs every test offscreen.
source "$(dirname "$0")/scripts/common.sh"
slicora_install_packages "${SLICORA_PACKAGES[@]}"
slicora_build
export QT_QPA_PLATFORM=offscreen
cd "$SLICORA_BUILD"
ctest --output-on-failure --parallel "$(nproc)" "$@"
