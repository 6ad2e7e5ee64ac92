#!/usr/bin/env bash
# Makes the segment pools that vexo-demo-cms serves as HLS streams: three video
# qualities (test pattern with a burnt-in label and a beeping tone) and one
# audio-only pool for radio, each N segments of 2 s cut by ffmpeg.
#
#   make-demo-streams.sh [--out DIR] [--segments N] [--force]
#
# DIR defaults to ${XDG_CACHE_HOME:-~/.cache}/vexo-demo/streams. N (default 32)
# must be a multiple of 4, so that a pool is a whole number of AAC frames and
# loops without a gap. An existing complete pool is kept unless --force.
set -euo pipefail

out="${XDG_CACHE_HOME:-$HOME/.cache}/vexo-demo/streams"
segments=32
force=0
while (($#)); do
  case "$1" in
    --out) out="${2:?--out needs a folder}"; shift 2 ;;
    --segments) segments="${2:?--segments needs a number}"; shift 2 ;;
    --force) force=1; shift ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) echo "make-demo-streams: unknown argument: $1" >&2; exit 2 ;;
  esac
done

if ! [[ $segments =~ ^[0-9]+$ ]] || ((segments < 4 || segments > 400 || segments % 4 != 0)); then
  echo "make-demo-streams: --segments must be a multiple of 4 between 4 and 400" >&2
  exit 2
fi
if ! command -v ffmpeg >/dev/null 2>&1; then
  echo "make-demo-streams: ffmpeg not found (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

stamp="vexo-demo-streams 1 segments=$segments"
if ((force == 0)) && [[ -f $out/pool.txt ]] && [[ $(cat "$out/pool.txt") == "$stamp" ]]; then
  echo "make-demo-streams: $out is up to date"
  exit 0
fi

seg_time=2
rate=25
gop=$((seg_time * rate))
# 48 kHz AAC: 1024 samples a frame. The encoder adds one frame of priming, so
# feed one frame less than the pool's length to end exactly on it.
aac_frames=$((segments * seg_time * 48000 / 1024))
end_sample=$(((aac_frames - 1) * 1024))

mkdir -p "$(dirname "$out")"
work=$(mktemp -d "${out%/}.tmp.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"/{low,std,hd,radio}

hls_opts=(-f hls -hls_time "$seg_time" -hls_list_size 0 -hls_playlist_type vod)
video_opts=(-c:v libx264 -preset ultrafast -tune zerolatency -pix_fmt yuv420p
  -g "$gop" -keyint_min "$gop" -sc_threshold 0 -r "$rate")
audio_opts=(-c:a aac -b:a 64k -ac 1 -ar 48000)

make_video() { # $1: 1 to burn in the labels
  local label_low="" label_std="" label_hd=""
  if [[ $1 == 1 ]]; then
    local box="fontcolor=white:box=1:boxcolor=black@0.6:boxborderw=6:x=16:y=16"
    label_low=",drawtext=text='LOW 240p %{pts\\:hms}':fontsize=16:$box"
    label_std=",drawtext=text='STD 360p %{pts\\:hms}':fontsize=22:$box"
    label_hd=",drawtext=text='HD 480p %{pts\\:hms}':fontsize=30:$box"
  fi
  local duration=$((segments * seg_time))
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=size=854x480:rate=$rate:duration=$duration" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:beep_factor=4" \
    -filter_complex "[0:v]split=3[a][b][c];[a]scale=426:240$label_low[vlow];[b]scale=640:360$label_std[vstd];[c]null$label_hd[vhd];[1:a]atrim=end_sample=$end_sample,asplit=3[alow][astd][ahd]" \
    -map "[vlow]" -map "[alow]" "${video_opts[@]}" -b:v 300k -maxrate 400k -bufsize 800k "${audio_opts[@]}" \
      "${hls_opts[@]}" -hls_segment_filename "$work/low/seg%03d.ts" "$work/low/index.m3u8" \
    -map "[vstd]" -map "[astd]" "${video_opts[@]}" -b:v 600k -maxrate 800k -bufsize 1600k "${audio_opts[@]}" \
      "${hls_opts[@]}" -hls_segment_filename "$work/std/seg%03d.ts" "$work/std/index.m3u8" \
    -map "[vhd]" -map "[ahd]" "${video_opts[@]}" -b:v 1000k -maxrate 1300k -bufsize 2600k "${audio_opts[@]}" \
      "${hls_opts[@]}" -hls_segment_filename "$work/hd/seg%03d.ts" "$work/hd/index.m3u8"
}

make_radio() {
  # A tone that steps through four pitches, one a second.
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "aevalsrc='0.2*sin(2*PI*(330+110*mod(floor(t),4))*t)':s=48000" \
    -af "atrim=end_sample=$end_sample" "${audio_opts[@]}" \
    "${hls_opts[@]}" -hls_segment_filename "$work/radio/seg%03d.ts" "$work/radio/index.m3u8"
}

echo "make-demo-streams: making $segments segments of ${seg_time} s per pool in $out"
make_radio &
radio_pid=$!
if ! make_video 1 2>"$work/video.log"; then
  echo "make-demo-streams: labels unavailable, making the pools without them" >&2
  rm -f "$work"/{low,std,hd}/*
  make_video 0
fi
wait "$radio_pid"

for pool in low std hd radio; do
  count=$(grep -c '^seg[0-9]*\.ts$' "$work/$pool/index.m3u8" || true)
  if [[ $count != "$segments" ]]; then
    echo "make-demo-streams: pool $pool has $count segments instead of $segments" >&2
    exit 1
  fi
done
echo "$stamp" >"$work/pool.txt"
rm -f "$work/video.log"

# Swap the finished pool in; a reader never sees a half-made one.
rm -rf "${out%/}.old"
if [[ -e $out ]]; then mv "$out" "${out%/}.old"; fi
mv "$work" "$out"
trap - EXIT
rm -rf "${out%/}.old"
echo "make-demo-streams: done"
