#!/usr/bin/env bash
# Makes the clip the video export is measured on: 30 s of 3840 x 2160 at
# 30 fps, H.264 yuv420p as cameras and editors deliver it, from FFmpeg's
# moving test picture with grain over it (so that every frame differs and
# the encoders have detail to work on).
# Usage: bench/video/make_clip.sh OUT.mp4 [SECONDS] [WIDTHxHEIGHT] [FPS]
set -euo pipefail
out="${1:?usage: make_clip.sh OUT.mp4 [SECONDS] [WIDTHxHEIGHT] [FPS]}"
seconds="${2:-30}"
size="${3:-3840x2160}"
fps="${4:-30}"
ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=size=${size}:rate=${fps}:duration=${seconds},noise=alls=12:allf=t" \
    -c:v libx264 -preset veryfast -crf 16 -pix_fmt yuv420p -g "$fps" "$out"
ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height,r_frame_rate,nb_frames \
    -of compact=p=0 "$out"
