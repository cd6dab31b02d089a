#!/usr/bin/env bash
# Draws the product logo (512x512) and the default window icon (256x256) with ImageMagick: a red
# disc with a light ring and a white "V" on a transparent background. Rerun after changing it;
# the build embeds icon.png and the page shows logo.png.
#
# Then makes the bundle icons from the logo: 32x32.png, 128x128.png, 128x128@2x.png (256x256),
# icon.icns (png2icns, package icnsutils) and icon.ico. The installed program's icon in the
# desktop's theme comes from these (see the install rules in desktop/install.cmake).
set -euo pipefail
cd "$(dirname "$0")"

convert -size 512x512 xc:none \
  -fill '#2e2a2a' -draw 'circle 256,256 256,16' \
  -fill '#bf4545' -draw 'circle 256,256 256,40' \
  -fill none -stroke '#f3d9d9' -strokewidth 10 -draw 'circle 256,256 256,66' \
  -stroke none -fill white \
  -draw 'polygon 136,150 206,150 256,300 306,150 376,150 286,380 226,380' \
  -define png:color-type=6 PNG32:logo.png

convert logo.png -filter Lanczos -resize 256x256 -define png:color-type=6 PNG32:icon.png

# The logo scaled to SIZE into OUT, without time stamps so that a rerun gives the same bytes.
scaled() {
  convert logo.png -filter Lanczos -resize "$1x$1" -define png:color-type=6 \
    -define png:exclude-chunks=date,time +set date:create +set date:modify "PNG32:$2"
}

scaled 32 32x32.png
scaled 128 128x128.png
scaled 256 128x128@2x.png

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in 16 24 32 48 64 128 256 512; do
  scaled "$size" "$work/$size.png"
done
png2icns icon.icns "$work"/{16,32,48,128,256,512}.png >/dev/null
# Every size as an uncompressed bitmap: Windows reads them all, and so does GTK's reader, which
# garbles a PNG-compressed 256x256 entry.
convert "$work"/{16,24,32,48,64,256}.png -compress None icon.ico
