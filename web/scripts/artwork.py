#!/usr/bin/env python3
"""Draws the page's own pictures: the background, the missing-picture stand-in and the default
skin. Writes raw PPM/PAM files to a temporary folder and converts them with ImageMagick (and
Debian's icc-profiles-free for the stand-in's colour profile)."""
import math
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PUBLIC = os.path.join(HERE, "..", "public")
SRC_ASSETS = os.path.join(HERE, "..", "src", "assets")


def write_ppm(path, width, height, pixels):
    with open(path, "wb") as out:
        out.write(b"P6 %d %d 255\n" % (width, height))
        out.write(bytes(pixels))


def write_pam(path, width, height, pixels):
    with open(path, "wb") as out:
        out.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (width, height))
        out.write(bytes(pixels))


def lerp(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def background(width=1792, height=1024, block=32):
    """A blocky landscape at dusk: sky, sun, far hills, grass-topped ground with stone and water."""
    rnd = random.Random(7)
    cols = width // block
    # Ground height per block column, a smooth random walk.
    heights, h = [], 20
    for _ in range(cols):
        h = max(17, min(26, h + rnd.choice((-1, 0, 0, 1))))
        heights.append(h)
    far = [int(13 + 3 * math.sin(c / 4.0) + 2 * math.sin(c / 1.7)) for c in range(cols)]
    pixels = bytearray(width * height * 3)
    sky_top, sky_bottom = (36, 26, 58), (214, 104, 72)
    sun = (width * 0.68, height * 0.42, 120)
    rows = height // block
    for y in range(height):
        by = y // block
        for x in range(width):
            bx = x // block
            ground_row = rows - (rows - heights[bx]) if False else heights[bx]
            if by >= ground_row:
                depth = by - ground_row
                if depth == 0:
                    color = (86, 140, 62) if (x + y) % block > 2 else (70, 118, 50)
                elif depth < 3:
                    color = (121, 85, 58)
                else:
                    color = (112, 112, 118) if (bx * 7 + by * 3) % 5 else (90, 90, 98)
                if by >= rows - 2 and bx % 9 in (3, 4, 5):
                    color = (48, 92, 160)
                shade = 0.88 if (x % block == 0 or y % block == 0) else 1.0
                color = tuple(int(c * shade) for c in color)
            elif by >= far[bx]:
                color = (58, 48, 78)
            else:
                t = y / (height * 0.7)
                color = lerp(sky_top, sky_bottom, min(1.0, t))
                d = math.hypot(x - sun[0], y - sun[1])
                if d < sun[2]:
                    color = (250, 214, 150)
                elif d < sun[2] * 2.2:
                    glow = 1 - (d - sun[2]) / (sun[2] * 1.2)
                    color = lerp(color, (250, 190, 120), max(0.0, glow) * 0.5)
            i = (y * width + x) * 3
            pixels[i:i + 3] = bytes(color)
    return width, height, pixels


def missing_picture(width=1792, height=1024):
    """A light crossed-out picture symbol in the middle of a near-black field."""
    field, light = (17, 17, 17), (200, 200, 200)
    pixels = bytearray(bytes(field) * (width * height))
    cx, cy, w, h, line = width // 2, height // 2, 200, 150, 10

    def put(x, y):
        if 0 <= x < width and 0 <= y < height:
            i = (y * width + x) * 3
            pixels[i:i + 3] = bytes(light)

    left, top = cx - w // 2, cy - h // 2
    for y in range(top, top + h):
        for x in range(left, left + w):
            edge = x < left + line or x >= left + w - line or y < top + line or y >= top + h - line
            mountain = y > top + h - 30 - abs(x - (left + 80)) // 1 and x < left + 150 and y < top + h - line
            sun = math.hypot(x - (left + 150), y - (top + 45)) < 18
            if edge or mountain or sun:
                put(x, y)
    for t in range(-170, 171):
        for k in range(-line // 2, line // 2 + 1):
            put(cx + t + k, cy - t * h // w)
    return width, height, pixels


def default_skin():
    """A 64x64 player texture in the standard layout, with its own colours."""
    size = 64
    pixels = bytearray(size * size * 4)
    skin, hair, shirt, trousers, shoes = (201, 150, 118), (74, 46, 30), (191, 69, 69), (46, 42, 72), (40, 40, 40)

    def fill(x0, y0, x1, y1, color, alpha=255):
        for y in range(y0, y1):
            for x in range(x0, x1):
                i = (y * size + x) * 4
                pixels[i:i + 4] = bytes((*color, alpha))

    fill(0, 0, 32, 16, skin)            # head
    fill(8, 0, 16, 8, hair)             # top of the head
    fill(0, 8, 32, 10, hair)            # hairline around
    fill(24, 8, 32, 16, hair)           # back of the head
    fill(9, 12, 11, 13, (255, 255, 255)); fill(10, 12, 11, 13, (40, 60, 140))
    fill(13, 12, 15, 13, (255, 255, 255)); fill(13, 12, 14, 13, (40, 60, 140))
    fill(11, 14, 13, 15, (150, 90, 70))  # mouth
    fill(16, 16, 40, 32, shirt)         # body
    fill(40, 16, 56, 32, shirt)         # right arm, sleeve
    fill(40, 24, 56, 32, skin)          # right arm, hand half
    fill(32, 48, 48, 64, shirt)         # left arm
    fill(32, 56, 48, 64, skin)
    fill(0, 16, 16, 32, trousers)       # right leg
    fill(0, 28, 16, 32, shoes)
    fill(16, 48, 32, 64, trousers)      # left leg
    fill(16, 60, 32, 64, shoes)
    return size, size, pixels


def main():
    tmp = tempfile.mkdtemp()
    w, h, px = background()
    write_ppm(os.path.join(tmp, "bg.ppm"), w, h, px)
    subprocess.run(["convert", os.path.join(tmp, "bg.ppm"), "-quality", "82", "webp:" + os.path.join(PUBLIC, "images", "bg.png")], check=True)
    w, h, px = missing_picture()
    write_ppm(os.path.join(tmp, "missing.ppm"), w, h, px)
    # Extended WebP with an sRGB profile (Debian's icc-profiles-free).
    subprocess.run(["convert", os.path.join(tmp, "missing.ppm"), "-profile", "/usr/share/color/icc/sRGB.icc",
                    "-quality", "80", os.path.join(PUBLIC, "missing.webp")], check=True)
    w, h, px = default_skin()
    write_pam(os.path.join(tmp, "skin.pam"), w, h, px)
    subprocess.run(["convert", os.path.join(tmp, "skin.pam"), "-define", "png:exclude-chunks=date,time", "PNG32:" + os.path.join(SRC_ASSETS, "default-skin.png")], check=True)


if __name__ == "__main__":
    sys.exit(main())
