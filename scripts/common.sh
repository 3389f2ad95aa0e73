# Shared by run.sh and test.sh: install what the build needs, then configure
# and build into build/ (kept between runs).
set -euo pipefail

SLICORA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SLICORA_BUILD="${SLICORA_BUILD:-$SLICORA_ROOT/build}"
SLICORA_PACKAGES=(cmake ninja-build g++ pkg-config qtbase5-dev qtbase5-dev-tools libdeflate-dev zlib1g-dev
                  fonts-dejavu-core desktop-file-utils util-linux libxml2-utils shared-mime-info
                  libglib2.0-bin man-db groff-base
                  # the tests load slicora-export's completion scripts into both shells
                  bash zsh
                  # video is read and written with FFmpeg's libraries
                  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
                  # TIFF, WebP and TGA pictures, as the package depends on them
                  qt5-image-formats-plugins
                  # libpng writes the blend masks, and reads the encoder's files back in the tests
                  libpng-dev
                  # only for the benchmarks' peers; a build without them leaves those out
                  libspng-dev libvips-dev
                  # only for the video benchmark's baselines
                  ffmpeg)
# What test.sh installs beside them: clang with libFuzzer for the fuzz runs,
# lintian for the package's test, and a one-node Slurm cluster of the tests'
# own (tests/slurm/), whose daemons run in namespaces of their own, apart from
# any service these packages start on the machine.
SLICORA_TEST_PACKAGES=(clang libclang-rt-14-dev lintian slurmctld slurmd slurm-client munge iproute2)

slicora_install_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
            || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

slicora_build() {
    if [ ! -f "$SLICORA_BUILD/CMakeCache.txt" ]; then
        cmake -S "$SLICORA_ROOT" -B "$SLICORA_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
    fi
    cmake --build "$SLICORA_BUILD" --parallel "$(nproc)"
}
