#!/usr/bin/env bash
# The export's side of the video benchmark: slicora-export cutting a clip
# into a wall of equal outputs with the baselines' codec settings (x264
# veryfast CRF 18 and HEVC fast CRF 20 with keyframes every second, ProRes
# 422 HQ, HAP and HAP Q with Snappy in 4 chunks, PNG files at quality 100,
# the program's default).
# Usage: bench/video/export.sh PROGRAM CLIP OUTDIR CODEC [COLUMNS ROWS] [OPTION...]
#   PROGRAM  the slicora-export to run (build/slicora-export)
#   OPTION   further options of slicora-export, such as --frames 0-299
# Prints one line as baselines.sh does: side, codec, outputs, frames,
# seconds, frames per second, cores kept busy, peak memory in MiB.
set -euo pipefail
program="${1:?usage: export.sh PROGRAM CLIP OUTDIR CODEC [COLUMNS ROWS] [OPTION...]}"
clip="${2:?}"
outdir="${3:?}"
codec="${4:?}"
columns="${5:-4}"
rows="${6:-2}"
shift $(($# < 6 ? $# : 6))

read -r width height frames < <(ffprobe -v error -select_streams v:0 \
    -show_entries stream=width,height,nb_frames -of csv=p=0 "$clip" | tr ',' ' ')
rm -rf "$outdir"
mkdir -p "$outdir"
config="$outdir/.wall.dat"
printf '{"ScreenW": "%d", "ScreenH": "%d", "OutputW": "%d", "OutputH": "%d", "OutputFilePrefix": "out"}\n' \
    "$columns" "$rows" $((width / columns)) $((height / rows)) > "$config"
case "$codec" in
    h264) args=(--codec h264 --preset veryfast) ;;
    hevc) args=(--codec hevc) ;;
    prores|hap|hapq|png) args=(--codec "$codec") ;;
    *) echo "unknown codec $codec" >&2; exit 2 ;;
esac
timing="$outdir/.timing"
start=$(date +%s.%N)
/usr/bin/time -f "%e %U %S %M" -o "$timing" "$program" --video "$clip" "${args[@]}" "$@" "$config" "$outdir/files" \
    > "$outdir/.log" 2>&1 || { cat "$outdir/.log" >&2; exit 1; }
end=$(date +%s.%N)
done_frames=$(sed -n 's/^Sliced \([0-9]*\) of.*/\1/p' "$outdir/.log")
awk -v codec="$codec" -v n=$((columns * rows)) -v frames="${done_frames:-$frames}" -v s="$start" -v e="$end" '
    { cpu = $2 + $3; rss = $4 }
    END { wall = e - s; printf "%-6s %-6s %d outputs %d frames %.1f s %.1f fps %.1f cores %d MiB\n",
          "ours", codec, n, frames, wall, frames / wall, cpu / wall, rss / 1024 }' "$timing"
