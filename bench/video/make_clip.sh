#!/usr/bin/env bash
# Makes the clip the video export is measured on: 30 s of 3840 x 2160 at
# 30 fps, H.264 yuv420p as editors deliver a master (CRF 18, at most
# 100 Mbit/s), from FFmpeg's moving test picture with light grain over it
# (so that every frame differs and the encoders have detail to work on;
# heavier grain makes a clip of several hundred Mbit/s that no master is).
# Usage: bench/video/make_clip.sh OUT.mp4 [SECONDS] [WIDTHxHEIGHT] [FPS]
set -euo pipefail
out="${1:?usage: make_clip.sh OUT.mp4 [SECONDS] [WIDTHxHEIGHT] [FPS]}"
seconds="${2:-30}"
size="${3:-3840x2160}"
fps="${4:-30}"
ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=size=${size}:rate=${fps}:duration=${seconds},noise=alls=3:allf=t" \
    -c:v libx264 -preset veryfast -crf 18 -maxrate 100M -bufsize 200M -pix_fmt yuv420p -g "$fps" "$out"
ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height,r_frame_rate,nb_frames \
    -of compact=p=0 "$out"
