#!/usr/bin/env bash
# Runs both baselines for each codec, alternating the sides (the machine may
# be shared), and prints one line per run with the core count and load.
# Usage: bench/video/measure.sh CLIP SCRATCH [REPEATS] [CODEC...]
#   defaults: 2 repeats of h264, hap and png into a 4 x 2 wall
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
clip="${1:?usage: measure.sh CLIP SCRATCH [REPEATS] [CODEC...]}"
scratch="${2:?}"
repeats="${3:-2}"
shift $(($# < 3 ? $# : 3))
codecs=("$@")
[ ${#codecs[@]} -gt 0 ] || codecs=(h264 hap png)
echo "nproc $(nproc), load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for codec in "${codecs[@]}"; do
    for ((run = 0; run < repeats; ++run)); do
        # single first on even runs, each first on odd ones
        sides=(single each)
        [ $((run % 2)) -eq 1 ] && sides=(each single)
        for side in "${sides[@]}"; do
            line="$("$here/baselines.sh" "$clip" "$scratch/$codec-$side" "$codec" "$side")"
            echo "$line  (load $(cut -d' ' -f1 /proc/loadavg))"
            rm -rf "${scratch:?}/$codec-$side"
        done
    done
done
