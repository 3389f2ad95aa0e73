#!/usr/bin/env bash
# The export against both baselines, the sides in a new order on each
# repeat (the machine may be shared), one line per run with the load.
# Usage: bench/video/compare.sh PROGRAM CLIP SCRATCH [REPEATS] [CODEC...]
#   defaults: 2 repeats of h264, hevc, prores, hap, hapq and png into a 4 x 2 wall
# With TASKSET set (for example TASKSET=0,1), every side runs on those cores.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
program="${1:?usage: compare.sh PROGRAM CLIP SCRATCH [REPEATS] [CODEC...]}"
clip="${2:?}"
scratch="${3:?}"
repeats="${4:-2}"
shift $(($# < 4 ? $# : 4))
codecs=("$@")
[ ${#codecs[@]} -gt 0 ] || codecs=(h264 hevc prores hap hapq png)
pin=()
[ -n "${TASKSET:-}" ] && pin=(taskset -c "$TASKSET")
echo "nproc $(nproc), ${TASKSET:+cores $TASKSET, }load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for codec in "${codecs[@]}"; do
    for ((run = 0; run < repeats; ++run)); do
        sides=(ours single each)
        for ((turn = 0; turn < run % 3; ++turn)); do sides=("${sides[@]:1}" "${sides[0]}"); done
        for side in "${sides[@]}"; do
            if [ "$side" = ours ]; then
                line="$("${pin[@]}" "$here/export.sh" "$program" "$clip" "$scratch/$codec-$side" "$codec")"
            else
                line="$("${pin[@]}" "$here/baselines.sh" "$clip" "$scratch/$codec-$side" "$codec" "$side")"
            fi
            echo "$line  (load $(cut -d' ' -f1 /proc/loadavg))"
            rm -rf "${scratch:?}/$codec-$side"
        done
    done
done
