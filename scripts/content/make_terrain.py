#!/usr/bin/env python3
"""Writes the height maps of the sample levels (content/textures/terrain/*.png): greyscale, the
top row the far edge. A Terrain component lays one over its level; grey 128 is
the level's ground height when the terrain object sits size.y / 2 below it (the scenes do that),
so the maps can dig as well as raise.

- skirmish_height.png (71 x 86, a texel every 2 m: few triangles for the software rasteriser): rolling ground, a low ridge across the middle, shell craters
  in no man's land, a shallow trench before the enemy line, hills along both sides.
- range_height.png (41 x 41, a texel a metre): a flat firing lane with earth banks along its sides and a mound
  behind the backstop.
"""
import math

from content_files import run
from terrain_noise import fbm
from make_textures import write_png

METRES = 4.0  # size.y of the scenes' terrain: grey 0..255 is 4 m


def grey(h):
    """Metres relative to the level's ground -> a grey value."""
    v = int(round(128 + h / METRES * 255))
    v = max(0, min(255, v))
    return (v, v, v, 255)


def smooth(e0, e1, v):
    t = max(0.0, min(1.0, (v - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


def crater(x, z, cx, cz, r, depth):
    u = math.hypot(x - cx, z - cz) / r
    if u >= 1.6:
        return 0.0
    bowl = -depth * (1 - u * u) if u < 1 else 0.0
    rim = depth * 0.35 * math.exp(-((u - 1) ** 2) / 0.06)
    return bowl + rim


def skirmish(px, py):
    w, d = 71, 86
    x = (px - (w - 1) / 2) * 2
    z = ((d - 1) / 2 - py) * 2  # top row is the far (+z) edge
    h = 0.3 * (fbm(21, x / 14, z / 14) - 0.5)
    h += 0.45 * math.exp(-((z - 14) / 6.0) ** 2)  # the ridge
    h += 0.5 * smooth(-40, -56, z)  # the allied start rises a little
    h += 3.0 * smooth(50, 68, abs(x))  # hills along the sides
    for cx, cz, r, dep in [(-10, -20, 3.0, 0.6), (12, -26, 2.5, 0.5), (-24, -2, 3.5, 0.6), (26, 4, 2.2, 0.5),
                           (4, 24, 2.8, 0.6), (-16, 28, 2.4, 0.5), (30, 26, 3.0, 0.6), (-32, -30, 2.6, 0.5)]:
        h += crater(x, z, cx, cz, r, dep)
    # The trench: a floor 0.7 m down, 1.6 m across, with sides an agent can still walk.
    if abs(x) < 32:
        dz = abs(z - 40.5)
        h -= 0.7 * (1 - smooth(0.8, 2.2, dz)) * (1 - smooth(28, 32, abs(x)))
    return grey(h)


def range_map(px, py):
    x = px - 20
    z = 20 - py + 4  # the range is centred at z = 4
    h = 0.08 * (fbm(31, x / 6, z / 6) - 0.5)
    h += 1.4 * smooth(15, 19, abs(x))  # banks along the sides
    h += 2.0 * smooth(16.5, 21, z)     # the mound behind the backstop
    return grey(h)


def main():
    write_png("terrain/skirmish_height.png", 71, 86, skirmish)
    write_png("terrain/range_height.png", 41, 41, range_map)


if __name__ == "__main__":
    run(main, __doc__)
