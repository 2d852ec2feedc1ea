#!/usr/bin/env python3
"""Writes the pictures and skins of the level's road: the victory picture, the death menu's
buttons ("Continue", "Retry", "Quit"), the loading words and bar (skins/fade_gui.json,
skins/loading.json, textures/mission/), and the radio message (skins/radio.json).

Lettering is drawn from a small block font defined here, as painted on crates and vehicles:
square-ended strokes on a five-by-seven grid, legible at any size the screen gives.

Run from anywhere: python3 scripts/content/make_mission.py [--out CONTENT_DIR]
Deterministic: the same script writes the same bytes.
"""
import math

from content_files import over, run, write, write_png

# Five columns by seven rows, top row first.
GLYPHS = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "G": ["01111", "10000", "10000", "10011", "10001", "10001", "01111"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    ".": ["00000", "00000", "00000", "00000", "00000", "01100", "01100"],
    " ": ["00000"] * 7,
}


def text_coverage(text, cell, x0, y0):
    """A function (x, y) -> 0..1: how much of the pixel the lettering covers. Each glyph is 5 x 7
    cells of `cell` pixels with one cell between letters; neighbouring cells meet in solid strokes."""
    advance = 6 * cell
    inset = -cell * 0.02  # strokes of neighbouring cells meet

    def cov(x, y):
        lx, ly = x + 0.5 - x0, y + 0.5 - y0
        if lx < 0 or ly < 0:
            return 0.0
        i = int(lx // advance)
        if i >= len(text):
            return 0.0
        gx, gy = (lx - i * advance) / cell, ly / cell
        col, row = int(gx), int(gy)
        if col >= 5 or row >= 7 or GLYPHS[text[i]][row][col] != "1":
            return 0.0
        fx, fy = (gx - col) * cell, (gy - row) * cell
        d = min(fx - inset, cell - inset - fx, fy - inset, cell - inset - fy)
        return max(0.0, min(1.0, d + 0.5))
    return cov


def text_width(text, cell):
    return (6 * len(text) - 1) * cell


def plate(rel, width, height, text, fill, edge, ink, radius=0.18):
    """A rounded plate with a bevelled edge and centred lettering."""
    cell = max(2, min(height * 0.62 / 7, width * 0.86 / (6 * len(text) - 1)))
    tx = (width - text_width(text, cell)) / 2
    ty = (height - 7 * cell) / 2
    cov = text_coverage(text, cell, tx, ty)
    r = radius * height
    border = max(2.0, height * 0.06)

    def px(x, y):
        cx, cy = x + 0.5, y + 0.5
        dx = max(r - cx, cx - (width - r), 0)
        dy = max(r - cy, cy - (height - r), 0)
        d = math.hypot(dx, dy) - r  # <= 0 inside the plate
        inside = max(0.0, min(1.0, 0.5 - d))
        if inside <= 0:
            return (0, 0, 0, 0)
        shade = 1.0 - 0.25 * (cy / height)  # lit from above
        base = tuple([c * shade for c in fill[:3]] + [fill[3]])
        c = (base[0], base[1], base[2], base[3] * inside)
        if -d < border:
            c = over(c, edge, inside)
        return over(c, ink, cov(x, y))
    write_png(rel, width, height, px)


OLIVE = (78, 92, 52, 245)
OLIVE_EDGE = (40, 48, 26, 255)
CREAM = (238, 228, 196, 255)
RUST = (150, 52, 36, 245)
RUST_EDGE = (90, 28, 20, 255)
GOLD = (214, 178, 84, 255)


def victory(rel, width=480, height=270):
    """Full-screen victory card: a dusk sky over a dark ridge, a flag on its pole, and VICTORY."""
    word = "VICTORY"
    cell = width * 0.62 / text_width(word, 1)
    tx = (width - text_width(word, cell)) / 2
    ty = height * 0.14
    cov = text_coverage(word, cell, tx, ty)
    shadow = text_coverage(word, cell, tx + cell * 0.25, ty + cell * 0.25)

    def px(x, y):
        t = y / height
        sky = (46 + 150 * t, 44 + 80 * t, 70 + 20 * t, 255)
        ridge = height * (0.78 - 0.05 * math.sin(x / width * 7.0) - 0.03 * math.sin(x / width * 17.0 + 1))
        c = sky if y < ridge else (34, 38, 26, 255)
        # Sun low on the horizon.
        d = math.hypot(x - width * 0.72, y - height * 0.74) - height * 0.1
        c = over(c, (250, 200, 120, 255), max(0.0, min(1.0, 0.5 - d)) * 0.9)
        # The flag on its pole, on the ridge at the left.
        pole_x = width * 0.2
        if abs(x + 0.5 - pole_x) < max(1.0, width / 320) and height * 0.45 < y < ridge + 2:
            c = (30, 28, 24, 255)
        fx, fy = (x - pole_x) / (width * 0.16), (y - height * 0.45) / (height * 0.12)
        wave = 0.08 * math.sin(fx * 6.0)
        if 0 <= fx <= 1 and wave <= fy <= 1 + wave:
            band = int((fy - wave) * 5) % 2
            c = (190, 40, 32, 255) if band == 0 else (236, 232, 220, 255)
        c = over(c, (0, 0, 0, 160), shadow(x, y))
        return over(c, GOLD, cov(x, y))
    write_png(rel, width, height, px)


def bar(rel, width, height, fill, frame):
    """A loading bar piece: a solid fill, or a frame with a clear inside."""
    border = max(2, height // 8)

    def px(x, y):
        edge = x < border or y < border or x >= width - border or y >= height - border
        if frame:
            return OLIVE_EDGE if edge else (0, 0, 0, 0)
        return fill
    write_png(rel, width, height, px)


def radio(rel, size=128):
    """A field radio set: an olive box, a dial, a speaker grille and a whip aerial."""
    def px(x, y):
        u, v = (x + 0.5) / size, (y + 0.5) / size
        c = (0, 0, 0, 0)
        if abs(u - 0.78) < 0.012 and 0.04 < v < 0.42:
            c = (30, 30, 30, 255)
        if 0.12 < u < 0.88 and 0.36 < v < 0.9:
            shade = 1.0 - 0.3 * (v - 0.36)
            c = (78 * shade, 92 * shade, 52 * shade, 255)
            if u < 0.15 or u > 0.85 or v < 0.39 or v > 0.87:
                c = OLIVE_EDGE
        if math.hypot(u - 0.33, v - 0.62) < 0.12:
            c = CREAM if math.hypot(u - 0.33, v - 0.62) < 0.1 else OLIVE_EDGE
            if abs((u - 0.33) - (v - 0.62) * 0.3) < 0.012 and v < 0.62:
                c = RUST
        if 0.52 < u < 0.8 and 0.48 < v < 0.78 and int((v - 0.48) / 0.04) % 2 == 0:
            c = (28, 30, 22, 255)
        return c
    write_png(rel, size, size, px)


def picture(texture):
    """A style that is only its picture: a clear background, so no square shows around its edges."""
    return {"normal": {"texture": texture, "background": [1, 1, 1, 0]}}


def main():
    victory("textures/mission/victory.png")
    # Button proportions follow the death menu's: Continue spans the menu's column, Retry is
    # 2.2537313 times as wide as high and Quit 1.9402986.
    plate("textures/mission/continue.png", 680, 100, "CONTINUE", OLIVE, OLIVE_EDGE, CREAM)
    plate("textures/mission/retry.png", 226, 100, "RETRY", OLIVE, OLIVE_EDGE, CREAM)
    plate("textures/mission/quit.png", 194, 100, "QUIT", RUST, RUST_EDGE, CREAM)
    for i in range(4):
        plate("textures/mission/loading%d.png" % i, 375, 100, "LOADING" + "." * i, (0, 0, 0, 0), (0, 0, 0, 0), CREAM)
    bar("textures/mission/loading_fill.png", 64, 16, GOLD, False)
    bar("textures/mission/loading_frame.png", 64, 16, None, True)
    radio("textures/mission/radio.png")

    black = {"normal": {"background": [0, 0, 0, 1]}}
    write("skins/fade_gui.json", {
        "comment": "The level's full-screen layer: the victory picture, the black fade cover and the death menu. "
                   "Written by scripts/content/make_mission.py.",
        "label": {"normal": {"textColor": [0.93, 0.89, 0.77, 1]}, "alignment": "MiddleCenter"},
        "styles": {
            "Victory": picture("textures/mission/victory.png"),
            "Black": black,
            "Continue": picture("textures/mission/continue.png"),
            "Retry": picture("textures/mission/retry.png"),
            "Quit": picture("textures/mission/quit.png"),
        },
    })
    write("skins/loading.json", {
        "comment": "The loading screen: the cycling words and the bar. Written by scripts/content/make_mission.py.",
        "styles": dict([("Black", black)] +
                       [("Loading" + ("" if i == 0 else str(i)), picture("textures/mission/loading%d.png" % i))
                        for i in range(4)] +
                       [("LoadingFill", picture("textures/mission/loading_fill.png")),
                        ("LoadingBackground", picture("textures/mission/loading_frame.png"))]),
    })
    write("skins/radio.json", {
        "comment": "The radio message at the top of the screen: the radio set and the orders on a dark strip. "
                   "Written by scripts/content/make_mission.py.",
        "box": {"normal": {"background": [0.08, 0.09, 0.06, 0.78], "textColor": [0.93, 0.89, 0.77, 1]},
                "alignment": "MiddleLeft", "wordWrap": True},
        "styles": {"Radio": picture("textures/mission/radio.png")},
    })


if __name__ == "__main__":
    run(main, __doc__)
