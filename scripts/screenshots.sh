#!/usr/bin/env bash
# Takes the README's screenshots (docs/screenshots/*.png) from the real window
# under Xvfb, after building. Run it again whenever the pages change:
#   scripts/screenshots.sh [FOLDER]
source "$(dirname "$0")/common.sh"
slicora_install_packages "${SLICORA_PACKAGES[@]}" xvfb xauth
slicora_build
folder="${1:-$SLICORA_ROOT/docs/screenshots}"
# The window's usual size fits a 1600 x 1000 screen; Qt's own style, as on a
# desktop without a theme.
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY \
    xvfb-run -a -s "-screen 0 1600x1000x24" \
    "$SLICORA_BUILD/slicora-screenshots" -style fusion "$folder"
