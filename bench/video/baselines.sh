#!/usr/bin/env bash
# The baselines the video export is measured against: FFmpeg cutting a clip
# into a wall of equal outputs, the two ways a crew does it by hand.
#   single  one ffmpeg command: one decode, split, a crop and an encoder per
#           output, the same codec settings as the export's
#   each    one ffmpeg process per output, all at once, each decoding the
#           whole clip and cropping its own part
# Usage: bench/video/baselines.sh CLIP OUTDIR CODEC SIDE [COLUMNS ROWS]
#   CODEC  h264 (libx264 veryfast), hevc, prores, hap, hapq, png (sequences)
# Prints one line: side, codec, outputs, frames, seconds, frames per second,
# cores kept busy (CPU time / wall time), peak memory in MiB (the sum of
# the processes' peaks for "each").
set -euo pipefail
clip="${1:?usage: baselines.sh CLIP OUTDIR CODEC SIDE [COLUMNS ROWS]}"
outdir="${2:?}"
codec="${3:?}"
side="${4:?}"
columns="${5:-4}"
rows="${6:-2}"

read -r width height fps_text frames < <(ffprobe -v error -select_streams v:0 \
    -show_entries stream=width,height,r_frame_rate,nb_frames -of csv=p=0 "$clip" | tr ',' ' ')
fps=$(awk -v r="$fps_text" 'BEGIN { split(r, a, "/"); printf "%d", a[1] / (a[2] ? a[2] : 1) + 0.5 }')
out_w=$((width / columns))
out_h=$((height / rows))

# Keyframes every second on the same frames of every output (no scene
# cuts, closed GOPs), as the export writes them.
case "$codec" in
    h264) args=(-c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p -g "$fps" -keyint_min "$fps" -sc_threshold 0
                -x264-params "keyint=$fps:min-keyint=$fps:scenecut=0:open-gop=0"); ext=mp4 ;;
    hevc) args=(-c:v libx265 -preset fast -crf 20 -pix_fmt yuv420p -tag:v hvc1
                -x265-params "keyint=$fps:min-keyint=$fps:scenecut=0:open-gop=0:log-level=error"); ext=mp4 ;;
    prores) args=(-c:v prores_ks -profile:v hq -vendor apl0 -pix_fmt yuv422p10le); ext=mov ;;
    hap) args=(-c:v hap -format hap -compressor snappy -chunks 4); ext=mov ;;
    hapq) args=(-c:v hap -format hap_q -compressor snappy -chunks 4); ext=mov ;;
    png) args=(-c:v png -f image2); ext=png ;;
    *) echo "unknown codec $codec" >&2; exit 2 ;;
esac

rm -rf "$outdir"
mkdir -p "$outdir"
target() { # the file (or, for PNG, the numbered pattern in a folder) of output $1
    if [ "$ext" = png ]; then mkdir -p "$outdir/out_$1"; echo "$outdir/out_$1/out_$1_%05d.png"
    else echo "$outdir/out_$1.$ext"; fi
}
count=$((columns * rows))
timing="$outdir/.timing"
start=$(date +%s.%N)
if [ "$side" = single ]; then
    graph="[0:v]split=$count"
    for ((i = 0; i < count; ++i)); do graph+="[s$i]"; done
    maps=()
    for ((i = 0; i < count; ++i)); do
        x=$(((i % columns) * out_w)); y=$(((i / columns) * out_h))
        graph+=";[s$i]crop=$out_w:$out_h:$x:$y[o$i]"
        maps+=(-map "[o$i]" "${args[@]}" "$(target "$i")")
    done
    /usr/bin/time -f "%e %U %S %M" -o "$timing.0" \
        ffmpeg -hide_banner -loglevel error -y -i "$clip" -filter_complex "$graph" "${maps[@]}"
elif [ "$side" = each ]; then
    pids=()
    for ((i = 0; i < count; ++i)); do
        x=$(((i % columns) * out_w)); y=$(((i / columns) * out_h))
        /usr/bin/time -f "%e %U %S %M" -o "$timing.$i" \
            ffmpeg -hide_banner -loglevel error -y -i "$clip" -vf "crop=$out_w:$out_h:$x:$y" "${args[@]}" \
            "$(target "$i")" &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid"; done
else
    echo "unknown side $side" >&2; exit 2
fi
end=$(date +%s.%N)
cat "$timing".* | awk -v side="$side" -v codec="$codec" -v n="$count" -v frames="$frames" -v s="$start" -v e="$end" '
    { cpu += $2 + $3; rss += $4 }
    END { wall = e - s; printf "%-6s %-6s %d outputs %d frames %.1f s %.1f fps %.1f cores %d MiB\n",
          side, codec, n, frames, wall, frames / wall, cpu / wall, rss / 1024 }'
rm -f "$timing".*
