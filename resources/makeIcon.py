#!/usr/bin/env python3
"""Draws the application icon (a hook on a round badge) and writes it as a Windows .ico
file with 16, 32 and 48 pixel images (32-bit colour with alpha, and the AND mask).

    python3 resources/makeIcon.py resources/vxFunctionHookController.ico
"""
import math
import struct
import sys


def blend(dst, src, alpha):
    return tuple(int(round(d * (1 - alpha) + s * alpha)) for d, s in zip(dst, src))


def coverage(distance, half_width):
    """Anti-aliased coverage of a point at `distance` from a stroke centre line."""
    return max(0.0, min(1.0, half_width - distance + 0.5))


def hook_distance(x, y, size):
    """Distance from (x, y) to the centre line of a fish-hook: a shank and a lower curve."""
    s = size / 32.0
    shank_x, shank_top, shank_bottom = 19.0 * s, 6.0 * s, 18.0 * s
    cx, cy, r = 14.0 * s, 18.0 * s, 5.0 * s
    # the shank
    if y < shank_top:
        d_shank = math.hypot(x - shank_x, y - shank_top)
    elif y > shank_bottom:
        d_shank = math.hypot(x - shank_x, y - shank_bottom)
    else:
        d_shank = abs(x - shank_x)
    # the curve: lower half of a circle around (cx, cy), from the shank round to the barb
    angle = math.atan2(y - cy, x - cx)
    if 0.0 <= angle <= math.pi:
        d_curve = abs(math.hypot(x - cx, y - cy) - r)
    else:
        ends = [(cx + r, cy), (cx - r, cy)]
        d_curve = min(math.hypot(x - ex, y - ey) for ex, ey in ends)
    # the barb: a short stroke up and out from the left end of the curve
    bx0, by0, bx1, by1 = cx - r, cy, cx - r + 2.5 * s, cy - 3.0 * s
    vx, vy = bx1 - bx0, by1 - by0
    t = max(0.0, min(1.0, ((x - bx0) * vx + (y - by0) * vy) / (vx * vx + vy * vy)))
    d_barb = math.hypot(x - (bx0 + t * vx), y - (by0 + t * vy))
    return min(d_shank, d_curve, d_barb)


def draw(size):
    """Returns rows (top to bottom) of (r, g, b, a) pixels."""
    rows = []
    centre = (size - 1) / 2.0
    radius = size / 2.0 - 0.5
    for py in range(size):
        row = []
        for px in range(size):
            x, y = px + 0.5, py + 0.5
            d = math.hypot(px - centre, py - centre)
            badge = coverage(d, radius)
            if badge <= 0.0:
                row.append((0, 0, 0, 0))
                continue
            # a blue badge, lighter towards the top, with a thin dark rim
            shade = py / max(1, size - 1)
            colour = blend((60, 140, 220), (20, 70, 150), shade)
            rim = coverage(abs(d - (radius - 0.8)), 0.6 if size > 16 else 0.4)
            colour = blend(colour, (10, 40, 90), rim * 0.8)
            hook = coverage(hook_distance(x, y, size), 1.6 * size / 32.0 if size > 16 else 0.9)
            colour = blend(colour, (255, 255, 255), hook)
            # the hook's eye at the top of the shank
            s = size / 32.0
            eye = coverage(abs(math.hypot(x - 19.0 * s, y - 4.5 * s) - 1.8 * s), 0.9 * s + 0.2)
            colour = blend(colour, (255, 210, 60), eye)
            row.append(colour + (int(round(255 * badge)),))
        rows.append(row)
    return rows


def image_bytes(size):
    rows = draw(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for px, (_, _, _, a) in enumerate(row):
            if a < 128:
                bits[px // 8] |= 0x80 >> (px % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def main(path):
    sizes = [16, 32, 48]
    images = [image_bytes(s) for s in sizes]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "vxFunctionHookController.ico")
