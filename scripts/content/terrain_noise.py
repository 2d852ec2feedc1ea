"""Smooth value noise for the height maps (shared, no dependencies; not a generator)."""
import math


def _hash(seed, x, y):
    h = (seed * 374761393 + x * 668265263 + y * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


def value(seed, x, y):
    x0, y0 = math.floor(x), math.floor(y)
    fx, fy = x - x0, y - y0
    sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
    a = _hash(seed, x0, y0) + (_hash(seed, x0 + 1, y0) - _hash(seed, x0, y0)) * sx
    b = _hash(seed, x0, y0 + 1) + (_hash(seed, x0 + 1, y0 + 1) - _hash(seed, x0, y0 + 1)) * sx
    return a + (b - a) * sy


def fbm(seed, x, y):
    return 0.6 * value(seed, x, y) + 0.3 * value(seed + 1, x * 2.1, y * 2.1) + 0.1 * value(seed + 2, x * 4.3, y * 4.3)
