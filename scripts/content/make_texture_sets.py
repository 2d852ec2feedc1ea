#!/usr/bin/env python3
"""Writes the texture sets of content/textures/sets/: grass, sand, mud, stone, wood, metal and
cloth, 64 x 64 texels each, seamless (they repeat over terrain and models). Deterministic: the
noise is hashed from the texel's lattice, nothing is drawn at random."""
import math

from content_files import run
from make_textures import write_png

SIZE = 64


def _hash(seed, x, y):
    h = (seed * 374761393 + x * 668265263 + y * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


def noise(seed, x, y, period):
    """Smooth value noise that repeats every `period` lattice cells (SIZE / period texels each)."""
    cell = SIZE / period
    gx, gy = x / cell, y / cell
    x0, y0 = int(math.floor(gx)), int(math.floor(gy))
    fx, fy = gx - x0, gy - y0
    sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)

    def c(i, j):
        return _hash(seed, (x0 + i) % period, (y0 + j) % period)

    a = c(0, 0) + (c(1, 0) - c(0, 0)) * sx
    b = c(0, 1) + (c(1, 1) - c(0, 1)) * sx
    return a + (b - a) * sy


def fbm(seed, x, y, periods=(4, 8, 16, 32), weights=(0.45, 0.27, 0.17, 0.11)):
    return sum(w * noise(seed + i, x, y, p) for i, (p, w) in enumerate(zip(periods, weights)))


def shade(base, k):
    return tuple(max(0, min(255, int(round(c * k)))) for c in base) + (255,)


def grass(x, y):
    n = fbm(1, x, y)
    blade = noise(9, x, y * 0.25, 32)  # streaks along y
    return shade((80, 108, 52), 0.72 + 0.45 * n + 0.18 * (blade - 0.5))


def sand(x, y):
    n = fbm(2, x, y)
    grain = _hash(3, x, y)
    return shade((196, 172, 124), 0.82 + 0.25 * n + 0.08 * (grain - 0.5))


def mud(x, y):
    n = fbm(4, x, y, periods=(2, 4, 8, 16))
    wet = 1.0 if noise(5, x, y, 4) > 0.62 else 0.0
    return shade((104, 84, 60), (0.75 + 0.35 * n) * (0.8 if wet else 1.0))


def stone(x, y):
    n = fbm(6, x, y, periods=(4, 8, 16, 32))
    crack = abs(noise(7, x, y, 8) - 0.5) < 0.03
    return shade((128, 124, 116), (0.7 + 0.5 * n) * (0.6 if crack else 1.0))


def wood(x, y):
    rings = math.sin((x + 6 * noise(8, x, y, 4)) * 2 * math.pi / 8) * 0.5 + 0.5
    plank = 0.55 if y % 16 == 0 else 1.0
    return shade((134, 96, 58), (0.75 + 0.3 * rings + 0.1 * fbm(9, x, y)) * plank)


def metal(x, y):
    n = fbm(10, x, y)
    scratch = 1.08 if _hash(11, x // 2, y) > 0.97 else 1.0
    return shade((118, 122, 120), (0.8 + 0.25 * n) * scratch)


def cloth(x, y):
    weave = 0.92 + 0.08 * ((x + y) % 2) + 0.05 * (x % 4 == 0) - 0.05 * (y % 4 == 0)
    return shade((180, 176, 160), weave * (0.85 + 0.2 * fbm(12, x, y)))


def main():
    for name, f in [("grass", grass), ("sand", sand), ("mud", mud), ("stone", stone), ("wood", wood),
                    ("metal", metal), ("cloth", cloth)]:
        write_png("sets/%s.png" % name, SIZE, SIZE, f)


if __name__ == "__main__":
    run(main, __doc__)
