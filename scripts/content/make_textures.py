#!/usr/bin/env python3
"""Writes the small sample textures of content/textures/ (no dependencies)."""
import struct
import zlib

from content_files import run, write_bytes


def write_png(name, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a) in 0..255, y counted from the top row."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # filter: none
        for x in range(width):
            rows.extend(bytes(pixel(x, y)))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    write_bytes("textures/" + name, data)


def lerp(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def main():
    write_png("white.png", 4, 4, lambda x, y: (255, 255, 255, 255))
    write_png("checker.png", 8, 8, lambda x, y: (200, 200, 200, 255) if (x + y) % 2 == 0 else (90, 90, 90, 255))
    # The health bar: opacity falls from 255 at the left end to 0 at the right end, so a
    # cut-off c shows the left (1 - c) of the bar.
    w = 64
    write_png("health_ramp.png", w, 8,
              lambda x, y: (200, 30, 30, int(round(255 * (1 - (x + 0.5) / w)))))
    # Skies: vertical gradients, zenith at the top.
    skies = {
        "sky_day.png": ((70, 130, 220, 255), (200, 225, 250, 255)),
        "sky_dusk.png": ((60, 40, 110, 255), (250, 150, 80, 255)),
        "sky_night.png": ((5, 5, 20, 255), (30, 40, 70, 255)),
    }
    for name, (top, bottom) in skies.items():
        write_png(name, 4, 32, lambda x, y, top=top, bottom=bottom: lerp(top, bottom, y / 31))
    # Book pages: parchment with a darker frame; page_1 .. page_6 differ by a stripe colour.
    stripes = [(150, 40, 40), (40, 110, 50), (40, 60, 140), (140, 110, 30), (100, 40, 120), (30, 110, 120)]
    for i, stripe in enumerate(stripes, start=1):
        def page(x, y, stripe=stripe):
            if x < 2 or y < 2 or x > 29 or y > 45:
                return (120, 95, 60, 255)
            if 8 <= y <= 13:
                return stripe + (255,)
            return (235, 220, 185, 255)
        write_png("page_%d.png" % i, 32, 48, page)


if __name__ == "__main__":
    run(main, __doc__)
