#!/usr/bin/env bash
# Builds the sample burst under samples/burst/: eight 640 x 360 frames of
# ../shared/data/bursts/talking_head_640x360.mp4 around a blink (frames
# 146 to 153 of the clip), one of them (frame 152) smeared by a horizontal
# motion blur. Each frame becomes a JPEG (libjpeg-turbo's cjpeg, quality 85)
# with an EXIF thumbnail of 160 x 90 (4:2:0, inserted by exiftool) and an
# APP4 segment holding the frame's blur record in a "zqbd" block: 16 bytes
# measured on the full NV21 frame by the library's own QOPC_DetectBlur
# through opta_blur_record (built with the host lane's tests).
#
# Usage: tools/samples/make_sample_burst.sh [path/to/opta_blur_record]
# Needs ffmpeg, cjpeg (libjpeg-turbo-progs), exiftool and python3.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tool=${1:-$root/build/host/tests/app/opta_blur_record}
clip=$root/../shared/data/bursts/talking_head_640x360.mp4
out=$root/samples/burst
first=146
count=8
blurred=152
w=640
h=360
[ -x "$tool" ] || { echo "no blur-record tool at $tool (build the host lane first)"; exit 1; }
[ -f "$clip" ] || { echo "no clip at $clip"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
rm -f "$out"/burst_*.jpg

for ((k = 0; k < count; ++k)); do
  n=$((first + k))
  filter="select=eq(n\,$n)"
  [ "$n" -eq "$blurred" ] && filter="$filter,avgblur=sizeX=7:sizeY=1"
  ffmpeg -loglevel error -y -i "$clip" -vf "$filter" -frames:v 1 -f rawvideo -pix_fmt nv21 "$work/f.nv21"
  ffmpeg -loglevel error -y -f rawvideo -pix_fmt nv21 -s ${w}x${h} -i "$work/f.nv21" "$work/f.ppm"
  ffmpeg -loglevel error -y -i "$work/f.ppm" -vf scale=160:90:flags=area "$work/t.ppm"
  cjpeg -quality 85 -sample 2x2 -outfile "$work/f.jpg" "$work/f.ppm"
  cjpeg -quality 85 -sample 2x2 -outfile "$work/t.jpg" "$work/t.ppm"
  "$tool" "$work/f.nv21" $w $h "$work/blur.bin"
  exiftool -q -overwrite_original -Make=Kelvora -Model="optasnap sample burst" -Orientation#=1 \
    "-ThumbnailImage<=$work/t.jpg" "$work/f.jpg"
  name=$(printf 'burst_%02d.jpg' "$k")
  # The APP4 segment goes right after the APP1 (EXIF) segment.
  python3 - "$work/f.jpg" "$work/blur.bin" "$out/$name" <<'PY'
import struct, sys
src, rec, dst = sys.argv[1:4]
data = open(src, 'rb').read()
blur = open(rec, 'rb').read()
assert data[:2] == b'\xff\xd8'
pos = 2
while data[pos] == 0xff and data[pos + 1] in (0xe0, 0xe1):
    pos += 2 + struct.unpack('>H', data[pos + 2:pos + 4])[0]
payload = b'zqbd' + struct.pack('>H', len(blur)) + blur
seg = b'\xff\xe4' + struct.pack('>H', len(payload) + 2) + payload
open(dst, 'wb').write(data[:pos] + seg + data[pos:])
PY
done
du -cb "$out"/burst_*.jpg | tail -1
