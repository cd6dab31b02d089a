#!/usr/bin/env bash
# Regenerates the page's two TrueType fonts from the Nunito package (Latin subset, variable
# weight axis). Needs Debian's `woff2` package for woff2_decompress.
set -euo pipefail
cd "$(dirname "$0")/.."
files=node_modules/@fontsource-variable/nunito/files
tmp=$(mktemp -d)
cp "$files/nunito-latin-wght-normal.woff2" "$tmp/font.woff2"
cp "$files/nunito-latin-wght-italic.woff2" "$tmp/font-italic.woff2"
woff2_decompress "$tmp/font.woff2"
woff2_decompress "$tmp/font-italic.woff2"
cp "$tmp/font.ttf" "$tmp/font-italic.ttf" public/fonts/
cp node_modules/@fontsource-variable/nunito/LICENSE licenses/Nunito-OFL.txt
rm -r "$tmp"
