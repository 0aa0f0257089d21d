#!/usr/bin/env bash
# Makes the seed corpus of the fuzz targets anew (corpus/<target>/); the seeds are committed, so this
# runs only when they should change. Needs the native build (build/native, for our encoder's JPEGs),
# Python's PIL, ImageMagick and cjpeg (libjpeg-turbo-progs).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:-$here/../build/native}
corpus=$here/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rm -rf "$corpus/jpeg" "$corpus/bmp" "$corpus/iris" "$corpus/control_file"
mkdir -p "$corpus/jpeg" "$corpus/bmp" "$corpus/iris" "$corpus/control_file"

# Our encoder: grey, 4:2:0, 4:4:4, several qualities and odd sizes.
"$build/write_seed_jpegs" "$corpus/jpeg"

/usr/bin/python3 "$here/make_seeds.py" "$corpus" "$work"

# cjpeg: samplings PIL cannot write, restart markers, progressive and arithmetic coding.
jpeg=$corpus/jpeg
cjpeg -quality 80 -sample 2x1,1x1,1x1 "$work/colour.ppm" >"$jpeg/cjpeg_422.jpg"
cjpeg -quality 80 -sample 1x2,1x1,1x1 "$work/colour.ppm" >"$jpeg/cjpeg_440.jpg"
cjpeg -quality 80 -sample 4x1,1x1,1x1 "$work/colour.ppm" >"$jpeg/cjpeg_411.jpg"
cjpeg -quality 70 -restart 1B "$work/colour.ppm" >"$jpeg/cjpeg_restart_1block.jpg"
cjpeg -quality 70 -restart 1 -grayscale "$work/colour.ppm" >"$jpeg/cjpeg_restart_row_grey.jpg"
cjpeg -quality 70 -progressive "$work/colour.ppm" >"$jpeg/cjpeg_progressive.jpg"
cjpeg -quality 70 -arithmetic "$work/colour.ppm" >"$jpeg/cjpeg_arithmetic.jpg"
cjpeg -quality 75 -optimize "$work/colour.ppm" >"$jpeg/cjpeg_optimized_tables.jpg"
# A 12-bit frame header (cjpeg of Debian writes 8-bit samples only): the precision byte of SOF0 set to 12.
/usr/bin/python3 - "$jpeg/cjpeg_422.jpg" "$jpeg/hand_12bit_header.jpg" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
at = data.index(b"\xff\xc0")
data[at + 4] = 12
open(sys.argv[2], "wb").write(data)
PY
# Truncated in the middle of the entropy-coded data.
head -c 400 "$jpeg/cjpeg_422.jpg" >"$jpeg/cjpeg_422_truncated.jpg"

# ImageMagick: JPEG and BMP writers of its own.
convert "$work/colour.ppm" -quality 85 -sampling-factor 2x2 "$jpeg/magick_420.jpg"
convert "$work/colour.ppm" -colorspace Gray -quality 60 "$jpeg/magick_grey.jpg"
convert "$work/grey.pgm" -type Palette -depth 8 "BMP3:$corpus/bmp/magick_bmp3_palette.bmp"
convert "$work/grey.pgm" -type Palette -depth 8 "BMP:$corpus/bmp/magick_bmp5_palette.bmp"
convert "$work/grey.pgm" -type Palette -depth 8 -compress RLE "BMP3:$corpus/bmp/magick_rle8.bmp"
convert "$work/colour.ppm" "BMP3:$corpus/bmp/magick_24bit.bmp"
ls "$corpus"/* | wc -l
