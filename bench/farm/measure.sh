#!/usr/bin/env bash
# Measures what the README's render-farm example is computed from, on this
# machine as one node: the throughput of --shard tasks cutting an 8K clip
# into a wall of 8 x 4 outputs, and the join's throughput on their pieces.
# Tasks run one after another, each alone, as a node runs its task.
# Usage: bench/farm/measure.sh SCRATCH [SECONDS] [TASKS] [CODEC...]
#   defaults: 4 s of 7680 x 4320 at 60 fps, 4 tasks, hap and prores
#   SLICORA_EXPORT names the program (default build/slicora-export)
# Prints one line per task and per join: wall time, peak memory, frames per
# second and bytes written per second; a join line counts the bytes it read
# (every piece twice: its checksum, then the copy) and wrote.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
scratch="${1:?usage: measure.sh SCRATCH [SECONDS] [TASKS] [CODEC...]}"
seconds="${2:-4}"
tasks="${3:-4}"
shift $(($# < 3 ? $# : 3))
codecs=("$@")
[ ${#codecs[@]} -gt 0 ] || codecs=(hap prores)
program="${SLICORA_EXPORT:-$root/build/slicora-export}"
columns=8
rows=4
width=7680
height=4320
fps=60

mkdir -p "$scratch"
echo "nproc $(nproc), load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "scratch on: $(df -PT "$scratch" | awk 'NR == 2 { print $1, $2 }')" \
    "($(lsblk -dno NAME,ROTA,MODEL "$(df -P "$scratch" | awk 'NR == 2 { print $1 }')" 2>/dev/null || echo "device unknown"))"
clip="$scratch/master-${width}x${height}-${seconds}s.mp4"
[ -s "$clip" ] || "$root/bench/video/make_clip.sh" "$clip" "$seconds" "${width}x${height}" "$fps"
config="$scratch/wall.dat"
printf '{"ScreenW": "%d", "ScreenH": "%d", "OutputW": "%d", "OutputH": "%d", "OutputFilePrefix": "out"}\n' \
    "$columns" "$rows" $((width / columns)) $((height / rows)) >"$config"

# Prints "WALL_SECONDS PEAK_KIB" from a /usr/bin/time -v report.
timed() {
    awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + t[i] }
                /Maximum resident set size/ { m = $2 }
                END { print s, m }' "$1"
}
bytes_of() { find "$@" -type f -printf '%s\n' 2>/dev/null | awk '{ s += $1 } END { printf "%d\n", s }'; }

for codec in "${codecs[@]}"; do
    out="$scratch/out-$codec"
    rm -rf "$out"
    mkdir -p "$out"
    for ((task = 0; task < tasks; ++task)); do
        before=$(bytes_of "$out")
        /usr/bin/time -v -o "$scratch/time.txt" "$program" --shard "$task/$tasks" --video "$clip" --codec "$codec" \
            "$config" "$out" >"$scratch/task.log" 2>&1 || { cat "$scratch/task.log" >&2; exit 1; }
        read -r wall peak < <(timed "$scratch/time.txt")
        written=$(($(bytes_of "$out") - before))
        frames=$(sed -n 's/^Sliced \([0-9]*\) of.*/\1/p' "$scratch/task.log" | tail -n 1)
        awk -v c="$codec" -v t="$task/$tasks" -v w="$wall" -v m="$peak" -v f="$frames" -v b="$written" \
            -v l="$(cut -d' ' -f1 /proc/loadavg)" 'BEGIN {
            printf "task %-6s %-5s %d frames %.1f s %.2f fps %.0f MiB peak, wrote %.2f GB, %.0f MB/s (load %s)\n",
                   c, t, f, w, f / w, m / 1024, b / 1e9, b / w / 1e6, l }'
    done
    sync
    pieces=$(bytes_of "$out"/*.part-*)
    /usr/bin/time -v -o "$scratch/time.txt" "$program" --join "$out" >"$scratch/join.log" 2>&1 \
        || { cat "$scratch/join.log" >&2; exit 1; }
    start=$(date +%s.%N)
    sync
    flushed=$(echo "$(date +%s.%N) - $start" | bc)
    read -r wall peak < <(timed "$scratch/time.txt")
    joined=$(bytes_of "$out" -maxdepth 1 -name "out_*")
    awk -v c="$codec" -v w="$wall" -v s="$flushed" -v m="$peak" -v p="$pieces" -v j="$joined" \
        -v l="$(cut -d' ' -f1 /proc/loadavg)" 'BEGIN {
        printf "join %-6s %d tasks, pieces %.2f GB, joined %.2f GB: %.1f s (+%.1f s sync) %.0f MiB peak, %.2f GB/s read + written (%.2f GB/s of pieces joined; with the sync %.2f) (load %s)\n",
               c, '"$tasks"', p / 1e9, j / 1e9, w, s, m / 1024, (2 * p + j) / w / 1e9, p / w / 1e9, p / (w + s) / 1e9, l }'
    rm -rf "$out"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
