#!/usr/bin/env bash
# Installs missing build packages, builds NV Slicora in Release and starts it.
source "$(dirname "$0")/scripts/common.sh"
slicora_install_packages "${SLICORA_PACKAGES[@]}"
slicora_build
exec "$SLICORA_BUILD/slicora" "$@"
