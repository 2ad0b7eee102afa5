#!/usr/bin/env python3
"""Draws the program's icon and cursor pictures and writes them as .ico and .cur files.

    scripts/make-icon-pictures.py            # writes the shipped files
    scripts/make-icon-pictures.py --check    # fails when a shipped file differs from its drawing

Shipped files:
  data/Lang/img/Montaro.ico                  the program's icon (resource 128), 16, 32 and 48 pixels
  data/Datas/Cursors/Images/pick.cur         the eyedropper cursor, 32 pixels, hot spot at its tip

The pictures are drawn here from a few shapes with 4 x 4 supersampling and stored as 32-bit
pictures with their AND masks, so any reader of .ico and .cur files shows them.
"""
import math
import os
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLES = 4


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def polygon(points):
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                hit = not hit
        return hit
    return inside


def thick_line(ax, ay, bx, by, width):
    length2 = (bx - ax) ** 2 + (by - ay) ** 2

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / length2))
        px, py = ax + t * (bx - ax), ay + t * (by - ay)
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def paint(size, layers):
    """layers: (shape in a 0..1 square, (r, g, b, a)) drawn in order; returns rows of RGBA."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    cr = cg = cb = ca = 0.0
                    for shape, (lr, lg, lb, la) in layers:
                        if shape(x, y):
                            al = la / 255.0
                            cr, cg, cb = lr * al + cr * (1 - al), lg * al + cg * (1 - al), lb * al + cb * (1 - al)
                            ca = al + ca * (1 - al)
                    # premultiplied accumulation
                    r, g, b, a = r + cr, g + cg, b + cb, a + ca
            n = SAMPLES * SAMPLES
            a /= n
            if a > 0:
                row.append((round(r / n / a), round(g / n / a), round(b / n / a), round(a * 255)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def montaro_icon(size):
    layers = [
        (rounded_rect(0.03, 0.03, 0.97, 0.97, 0.16), (40, 40, 40, 255)),
        (rounded_rect(0.08, 0.08, 0.92, 0.92, 0.12), (89, 89, 89, 255)),
        (rounded_rect(0.08, 0.24, 0.92, 0.76, 0.02), (30, 30, 30, 255)),
    ]
    # film perforations along the top and bottom bands
    holes = 4 if size >= 32 else 3
    for i in range(holes):
        cx = 0.2 + i * (0.6 / (holes - 1))
        for cy in (0.155, 0.845):
            layers.append((rounded_rect(cx - 0.05, cy - 0.04, cx + 0.05, cy + 0.04, 0.015), (215, 215, 215, 255)))
    # the green play mark of the skin
    layers.append((polygon([(0.38, 0.32), (0.38, 0.68), (0.70, 0.50)]), (112, 178, 44, 255)))
    return paint(size, layers)


def pick_cursor():
    # An eyedropper lying from its tip at the bottom left up to its bulb at the top right.
    size = 32
    tip = (1.5 / size, 30.5 / size)
    layers = [
        (thick_line(tip[0], tip[1], 0.62, 0.38, 0.16), (0, 0, 0, 255)),
        (thick_line(tip[0] + 0.02, tip[1] - 0.02, 0.60, 0.40, 0.08), (235, 235, 235, 255)),
        (thick_line(0.53, 0.47, 0.80, 0.20, 0.26), (0, 0, 0, 255)),
        (circle(0.80, 0.20, 0.17), (0, 0, 0, 255)),
        (thick_line(0.56, 0.44, 0.78, 0.22, 0.16), (70, 112, 27, 255)),
        (circle(0.80, 0.20, 0.12), (70, 112, 27, 255)),
        (thick_line(0.45, 0.37, 0.63, 0.55, 0.08), (0, 0, 0, 255)),
    ]
    return paint(size, layers), (1, 30)


def picture_bytes(rows):
    """A 32-bit picture of an .ico or .cur file: header, colour rows and AND mask, bottom-up."""
    size = len(rows)
    header = struct.pack('<IiiHHIIiiII', 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b''.join(struct.pack('<BBBB', b, g, r, a) for row in reversed(rows) for (r, g, b, a) in row)
    stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + colour + bytes(mask)


def directory(pictures, cursor):
    """pictures: (rows, hotspot or None) in order."""
    out = struct.pack('<HHH', 0, 2 if cursor else 1, len(pictures))
    blobs = [picture_bytes(rows) for rows, _ in pictures]
    offset = 6 + 16 * len(pictures)
    for (rows, hot), blob in zip(pictures, blobs):
        size = len(rows)
        side = 0 if size >= 256 else size
        if cursor:
            out += struct.pack('<BBBBHHII', side, side, 0, 0, hot[0], hot[1], len(blob), offset)
        else:
            out += struct.pack('<BBBBHHII', side, side, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    return out + b''.join(blobs)


def main():
    check = '--check' in sys.argv[1:]
    pick, hot = pick_cursor()
    files = {
        'data/Lang/img/Montaro.ico': directory([(montaro_icon(s), None) for s in (16, 32, 48)], False),
        'data/Datas/Cursors/Images/pick.cur': directory([(pick, hot)], True),
    }
    stale = []
    for name, data in files.items():
        path = os.path.join(ROOT, name)
        if check:
            try:
                with open(path, 'rb') as f:
                    if f.read() != data:
                        stale.append(name)
            except OSError:
                stale.append(name)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path + '.tmp', 'wb') as f:
            f.write(data)
        os.replace(path + '.tmp', path)
        print('wrote', name, len(data), 'bytes')
    if stale:
        print('differs from its drawing:', ', '.join(stale))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
