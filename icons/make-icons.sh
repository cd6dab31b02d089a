#!/usr/bin/env bash
# Draws the product logo (512x512) and the default window icon (256x256) with ImageMagick: a red
# disc with a light ring and a white "V" on a transparent background. Rerun after changing it;
# the build embeds icon.png and the page shows logo.png.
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
