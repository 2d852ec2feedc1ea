#!/usr/bin/env python3
"""Writes the game's front door: the splash ("Splash"), the main menu ("MainMenu") with its
music object and detailed models, the campaign desk with its two journals and books
("LevelSelect"), the campaign levels after "Level 1" (copies of the proving grounds with their
own level numbers), the menu music and button sounds, the pictures and skins of all these
screens and of the pause menu, and the scene registry.

Lettering uses the block font of make_mission.py, extended here by the letters these screens need.

Run from anywhere: python3 scripts/content/make_frontend.py [--out CONTENT_DIR]
Deterministic: the same script writes the same bytes.
"""
import json
import math
import os
import random
import struct

import make_mission as mm
from content_files import CONTENT, out, read, run, write, write_bytes

mm.GLYPHS.update({
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "W": ["10001", "10001", "10001", "10101", "10101", "11011", "10001"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    "<": ["00011", "00110", "01100", "11000", "01100", "00110", "00011"],
    ">": ["11000", "01100", "00110", "00011", "00110", "01100", "11000"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00110", "01000", "10000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
})

OLIVE, OLIVE_EDGE, CREAM, RUST, RUST_EDGE, GOLD = mm.OLIVE, mm.OLIVE_EDGE, mm.CREAM, mm.RUST, mm.RUST_EDGE, mm.GOLD
KHAKI = (196, 178, 128, 250)
KHAKI_EDGE = (110, 96, 60, 255)
INK = (52, 44, 30, 255)
PAPER = (232, 221, 190)
TEX = "textures/frontend/"

# The campaigns: (journal, scene prefix, source scenes of levels 2.., page title)
BASE_LEVELS = ["scenes/intro.json", "scenes/proving_ground.json", "scenes/proving_ground_kill_all.json"]
PRO_LEVELS = ["scenes/proving_ground.json", "scenes/tank_range.json", "scenes/proving_ground_kill_all.json"]


def card(rel, width, height, word, sub=None):
    """A dusk sky over a sea and a beach with a landing craft's ramp, the word in gold above."""
    cell = min(height * 0.16 / 7, width * 0.8 / mm.text_width(word, 1))
    cov = mm.text_coverage(word, cell, (width - mm.text_width(word, cell)) / 2, height * 0.16)
    sub_cov = None
    if sub:
        sc = cell * 0.45
        sub_cov = mm.text_coverage(sub, sc, (width - mm.text_width(sub, sc)) / 2, height * 0.16 + 7 * cell + 2.2 * sc)

    def px(x, y):
        v = y / height
        sea = 0.62 + 0.03 * math.sin(x / width * 9)
        beach = 0.78 - 0.08 * (x / width)
        if v < sea:
            t = v / sea
            c = (40 + 150 * t, 46 + 70 * t, 72 + 20 * t, 255)
        elif v < beach:
            c = (34, 58, 74, 255) if (int(x / 9 + y / 3) % 7) else (70, 96, 110, 255)
        else:
            c = (150, 128, 86, 255)
        # the landing craft's ramp, dark, bottom left
        if v > 0.7 and x < width * 0.3 and (v - 0.7) * height > (x - width * 0.05) * 0.35:
            c = (38, 42, 34, 255)
        c = mm.over(c, GOLD, cov(x, y))
        if sub_cov:
            c = mm.over(c, CREAM, sub_cov(x, y))
        return c
    mm.write_png(rel, width, height, px)


def menu_background(rel, width=396, height=512):
    """A field-manual page: khaki card, a dark frame, the title and a rule above the buttons."""
    word = "BRIDGEHEAD"
    cell = width * 0.78 / mm.text_width(word, 1)
    cov = mm.text_coverage(word, cell, (width - mm.text_width(word, cell)) / 2, height * 0.12)
    rnd = random.Random(11)
    speck = {(rnd.randrange(width), rnd.randrange(height)) for _ in range(900)}

    def px(x, y):
        edge = min(x, y, width - 1 - x, height - 1 - y)
        if edge < 6:
            return (46, 40, 28, 255)
        shade = 1 - 0.12 * (y / height)
        c = (KHAKI[0] * shade, KHAKI[1] * shade, KHAKI[2] * shade, 255)
        if (x, y) in speck:
            c = (c[0] * 0.9, c[1] * 0.9, c[2] * 0.9, 255)
        if 10 <= edge < 12:
            c = (90, 78, 50, 255)
        if abs(y - height * 0.32) < 1.5 and width * 0.15 < x < width * 0.85:
            c = INK
        return mm.over(c, INK, cov(x, y))
    mm.write_png(rel, width, height, px)


def page(rel, lines, seed, width=256, height=352):
    """A journal page: paper with faint rules, a title, and below it a sketch map of the ground
    (a coast, two hills and the objective's cross)."""
    rnd = random.Random(seed)
    covs = []
    y = height * 0.08
    for text, size in lines:
        cell = min(size, width * 0.8 / mm.text_width(text, 1))
        covs.append(mm.text_coverage(text, cell, (width - mm.text_width(text, cell)) / 2, y))
        y += 9 * cell
    top = y + 8
    coast = [rnd.uniform(0.3, 0.7) for _ in range(6)]
    hills = [(rnd.uniform(0.2, 0.8) * width, rnd.uniform(top + 40, height - 60), rnd.uniform(18, 34)) for _ in range(2)]
    cross = (rnd.uniform(0.3, 0.7) * width, rnd.uniform(top + 30, height - 40))

    def coast_x(v):
        f = v * (len(coast) - 1)
        i = min(int(f), len(coast) - 2)
        return (coast[i] + (coast[i + 1] - coast[i]) * (f - i)) * width

    def px(x, yy):
        c = (PAPER[0], PAPER[1], PAPER[2], 255)
        if int(yy) % 22 == 0:
            c = (200, 196, 180, 255)
        if yy > top:
            v = (yy - top) / (height - top)
            cx = coast_x(v)
            if x < cx:
                c = (176, 196, 204, 255)
            if abs(x - cx) < 1.2:
                c = INK
            for hx, hy, r in hills:
                d = math.hypot(x - hx, yy - hy)
                for k in (1.0, 0.65, 0.3):
                    if abs(d - r * k) < 0.8:
                        c = (120, 90, 56, 255)
            if abs(abs(x - cross[0]) - abs(yy - cross[1])) < 1.6 and abs(x - cross[0]) < 9:
                c = (170, 40, 30, 255)
        for cov in covs:
            c = mm.over(c, INK, cov(x, yy))
        return c
    mm.write_png(rel, width, height, px)


def pictures():
    card(TEX + "title.png", 512, 288, "BRIDGEHEAD", "1944")
    menu_background(TEX + "menu_background.png")
    plate = mm.plate
    plate(TEX + "invite.png", 128, 128, "CHAT", OLIVE, OLIVE_EDGE, CREAM, radius=0.5)
    plate(TEX + "campaign.png", 400, 100, "CAMPAIGN", OLIVE, OLIVE_EDGE, CREAM)
    plate(TEX + "options.png", 334, 100, "OPTIONS", OLIVE, OLIVE_EDGE, CREAM)
    plate(TEX + "community.png", 400, 100, "COMMUNITY", OLIVE, OLIVE_EDGE, CREAM)
    plate(TEX + "exit.png", 167, 100, "EXIT", RUST, RUST_EDGE, CREAM)
    plate(TEX + "back.png", 243, 100, "BACK", RUST, RUST_EDGE, CREAM)
    plate(TEX + "detail.png", 260, 64, "DETAIL", (0, 0, 0, 0), (0, 0, 0, 0), INK)
    plate(TEX + "graphics.png", 360, 64, "GRAPHICS", (0, 0, 0, 0), (0, 0, 0, 0), INK)
    for word in ("LOW", "MEDIUM", "HIGH"):
        name = word.lower()
        plate(TEX + name + ".png", 200, 100, word, KHAKI, KHAKI_EDGE, INK)
        plate(TEX + name + "_dark.png", 200, 100, word, OLIVE, OLIVE_EDGE, GOLD)
    plate(TEX + "right.png", 100, 100, ">", OLIVE, OLIVE_EDGE, CREAM, radius=0.5)
    plate(TEX + "left.png", 100, 100, "<", OLIVE, OLIVE_EDGE, CREAM, radius=0.5)
    plate(TEX + "play.png", 280, 100, "PLAY", OLIVE, OLIVE_EDGE, GOLD)
    plate(TEX + "pause.png", 240, 100, "PAUSE", (30, 30, 26, 170), (0, 0, 0, 200), CREAM)
    plate(TEX + "resume.png", 320, 100, "RESUME", OLIVE, OLIVE_EDGE, CREAM)
    plate(TEX + "aim.png", 100, 100, "AIM", KHAKI, KHAKI_EDGE, INK)
    plate(TEX + "muted.png", 320, 100, "SOUND OFF", RUST, RUST_EDGE, CREAM)
    plate(TEX + "not_muted.png", 320, 100, "SOUND ON", OLIVE, OLIVE_EDGE, CREAM)
    plate(TEX + "quit.png", 320, 100, "QUIT", RUST, RUST_EDGE, CREAM)
    for campaign, prefix, count in (("base", "LEVEL", len(BASE_LEVELS)), ("pro", "PRO LEVEL", len(PRO_LEVELS))):
        for k in range(count):
            page(TEX + "pages/%s_%d_left.png" % (campaign, k + 1), [(prefix, 7), (str(k + 1), 9)], 100 + k + (50 if campaign == "pro" else 0))
            page(TEX + "pages/%s_%d_right.png" % (campaign, k + 1), [("ORDERS", 5)], 500 + k + (50 if campaign == "pro" else 0))


def skins():
    def tex(name):
        # A clear background: only the picture shows, with no square around its rounded corners.
        return {"normal": {"texture": TEX + name + ".png", "background": [1, 1, 1, 0]}}
    loading = read("skins/loading.json")["styles"]
    menu = {"Facebook": tex("invite"), "Campaign": tex("campaign"), "Options": tex("options"),
            "Community": tex("community"), "Exit": tex("exit"), "Detail": tex("detail"), "Textures": tex("graphics"),
            "Low": tex("low"), "Low Dark": tex("low_dark"), "Medium": tex("medium"), "Medium Dark": tex("medium_dark"),
            "High": tex("high"), "High Dark": tex("high_dark"), "Back": tex("back")}
    menu.update(loading)
    write("skins/main_menu.json", {
        "comment": "The main menu: its buttons and boxes as pictures, and the loading screen. "
                   "Written by scripts/content/make_frontend.py.",
        "box": {"normal": {"textColor": [0.2, 0.17, 0.12, 1]}, "alignment": "MiddleCenter"},
        "button": {"normal": {"textColor": [0.93, 0.89, 0.77, 1]}, "alignment": "MiddleCenter"},
        "styles": menu})
    write("skins/journal_select.json", {
        "comment": "The campaign desk's Back button. Written by scripts/content/make_frontend.py.",
        "styles": {"Back": tex("back")}})
    books = {"Right": tex("right"), "Left": tex("left"), "Play": tex("play"), "Back": tex("back")}
    books.update(loading)
    write("skins/level_select.json", {
        "comment": "A campaign's level select and its loading screen. Written by scripts/content/make_frontend.py.",
        "styles": books})
    write("skins/pause.json", {
        "comment": "The pause menu. Written by scripts/content/make_frontend.py.",
        "horizontalSlider": {"normal": {"background": [0.16, 0.15, 0.11, 0.85]}},
        "horizontalSliderThumb": {"normal": {"background": [0.84, 0.7, 0.33, 1]}},
        "styles": {"Pause": tex("pause"), "Resume": tex("resume"), "Aim": tex("aim"), "Muted": tex("muted"),
                   "NotMuted": tex("not_muted"), "Quit": tex("quit")}})
    write("materials/frontend_title.json", {
        "comment": "The splash's title card. Written by scripts/content/make_frontend.py.",
        "name": "Title Card", "color": [1, 1, 1, 1], "mainTexture": TEX + "title.png"})


# ---------------------------------------------------------------- sounds

def write_wav(rel, rate, samples):
    data = b"".join(struct.pack("<h", int(round(max(-1.0, min(1.0, v)) * 32767))) for v in samples)
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    write_bytes(rel, b"RIFF" + struct.pack("<I", len(body)) + body)


def note_freq(n):
    """Semitones from A4."""
    return 440.0 * 2 ** (n / 12)


def march(rate=11025):
    """A two-part march in B flat, 116 beats a minute, 16 bars of 2/4 that loop seamlessly: a
    bugle-like melody (bright odd harmonics with a little vibrato), an oom-pah bass on the
    beats and a snare on the off-beats."""
    beat = 60 / 116
    # (semitones from A4, beats); None is a rest. Bb major: Bb=1, C=3, D=5, Eb=6, F=8, G=10, A=12, Bb5=13.
    tune = [
        (-4, 0.5), (1, 0.5), (5, 0.75), (1, 0.25), (8, 1), (5, 0.5), (1, 0.5),
        (3, 0.5), (5, 0.5), (6, 0.5), (3, 0.5), (1, 1.5), (None, 0.5),
        (8, 0.5), (10, 0.5), (8, 0.75), (6, 0.25), (5, 0.5), (3, 0.5), (5, 0.5), (8, 0.5),
        (10, 0.5), (8, 0.5), (6, 0.5), (5, 0.5), (3, 1.5), (None, 0.5),
        (-4, 0.5), (1, 0.5), (5, 0.75), (1, 0.25), (8, 1), (13, 0.5), (12, 0.5),
        (10, 0.5), (8, 0.5), (6, 0.5), (10, 0.5), (8, 1.5), (None, 0.5),
        (5, 0.5), (6, 0.5), (8, 0.75), (5, 0.25), (3, 0.5), (5, 0.5), (1, 0.5), (3, 0.5),
        (-2, 0.5), (0, 0.5), (3, 0.5), (0, 0.5), (1, 1.5), (None, 0.5),
    ]
    total_beats = sum(b for _, b in tune)
    n = int(round(total_beats * beat * rate))
    out_samples = [0.0] * n
    t0 = 0.0
    for pitch, beats in tune:
        length = beats * beat
        if pitch is not None:
            f = note_freq(pitch)
            start, count = int(t0 * rate), int(length * rate * 0.92)
            for i in range(count):
                t = i / rate
                env = min(1.0, t * 60) * min(1.0, (count - i) / rate * 30) * (0.85 + 0.15 * math.exp(-t * 6))
                vib = 1 + 0.004 * math.sin(2 * math.pi * 5.5 * t) * min(1.0, t * 4)
                ph = 2 * math.pi * f * vib * t
                v = math.sin(ph) + 0.45 * math.sin(3 * ph) + 0.22 * math.sin(5 * ph) + 0.1 * math.sin(2 * ph)
                out_samples[(start + i) % n] += 0.2 * env * v
        t0 += length
    # bass: root on the beat, fifth on the next; the chord of each bar follows the tune's harmony
    harmony = [1, 1, 8, 1, 8, 8, 1, 1, 1, 1, 6, 8, 8, 8, 1, 1]  # roots (Bb or F or Eb), bar by bar
    rnd = random.Random(5)
    for bar in range(int(total_beats // 2)):
        root = harmony[bar % len(harmony)] - 24
        for b, (interval, loud) in enumerate(((0, 1.0), (7, 0.7))):
            f = note_freq(root + interval)
            start, count = int((bar * 2 + b) * beat * rate), int(beat * rate * 0.5)
            for i in range(count):
                t = i / rate
                env = min(1.0, t * 80) * math.exp(-t * 5)
                out_samples[(start + i) % n] += 0.22 * loud * env * (math.sin(2 * math.pi * f * t) +
                                                                  0.3 * math.sin(4 * math.pi * f * t))
            # snare on the off-beat
            start = int((bar * 2 + b + 0.5) * beat * rate)
            for i in range(int(0.09 * rate)):
                t = i / rate
                out_samples[(start + i) % n] += 0.11 * math.exp(-t * 38) * (rnd.uniform(-1, 1) + 0.4 * math.sin(2 * math.pi * 190 * t))
    peak = max(abs(v) for v in out_samples)
    write_wav("sounds/frontend/march.wav", rate, [0.8 * v / peak for v in out_samples])


def button_sounds(rate=22050):
    # a firm press: a low wooden knock
    knock = []
    for i in range(int(0.12 * rate)):
        t = i / rate
        knock.append(0.7 * math.exp(-t * 40) * (math.sin(2 * math.pi * 160 * t) + 0.5 * math.sin(2 * math.pi * 410 * t)))
    write_wav("sounds/frontend/press.wav", rate, knock)
    # a light press: a paper flick
    rnd = random.Random(3)
    flick = []
    for i in range(int(0.07 * rate)):
        t = i / rate
        flick.append(0.5 * math.exp(-t * 70) * (rnd.uniform(-1, 1) * 0.6 + math.sin(2 * math.pi * 1200 * t) * 0.5))
    write_wav("sounds/frontend/flick.wav", rate, flick)


# ---------------------------------------------------------------- scenes

class Scene:
    def __init__(self):
        self.objects = []

    def add(self, name, parent=None, components=None, **fields):
        o = {"id": len(self.objects) + 1, "name": name}
        if parent is not None:
            o["parent"] = parent
        o.update(fields)
        if components:
            o["components"] = components
        self.objects.append(o)
        return o["id"]


def ref(i):
    return {"ref": i}


LOADING_WORDS = ["Loading", "Loading1", "Loading2", "Loading3"]
PRESS, FLICK = "sounds/frontend/press.wav", "sounds/frontend/flick.wav"


def splash():
    sc = Scene()
    sc.add("Main Camera", position=[0, 0, -1], components=[{"type": "Camera", "fieldOfView": 60}])
    sc.add("Sun", rotation=[20, 0, 0], components=[{"type": "Light", "intensity": 1.2}])
    # At 1 in front of a 60-degree camera the screen is 1.155 high; the card overscans a little.
    sc.add("Title Card", position=[0, 0, 0], scale=[2.16, 1.215, 1],
           components=[{"type": "MeshRenderer", "mesh": "Quad", "material": "materials/frontend_title.json"}])
    sc.add("Splash", components=[{"type": "Splash"},
                                 {"type": "AdsInitialiser", "_androidGameId": "bridgehead-local"}])
    write("scenes/splash.json", {"name": "Splash",
                                 "comment": "The title card; the main menu follows 3.5 s later. "
                                            "Written by scripts/content/make_frontend.py.",
                                 "objects": sc.objects})


def detailed_model(sc, name, position, yaw):
    """A field gun in three levels of detail: the full model (barrel, shield, wheels), a plainer
    one, and a block; its muzzle brake and its sight are the LOD123 extras that lower detail drops."""
    root = sc.add(name, position=position, rotation=[0, yaw, 0])
    full = sc.add(name + " LOD0", root)
    parts = [
        sc.add("Shield", full, position=[0, 0.7, 0], scale=[1.4, 0.9, 0.06],
               components=[{"type": "MeshRenderer", "mesh": "Box", "material": "materials/troop_vehicle.json"}]),
        sc.add("Barrel", full, position=[0, 0.75, 0.9], rotation=[90, 0, 0], scale=[0.12, 0.9, 0.12],
               components=[{"type": "MeshRenderer", "mesh": "Cylinder", "material": "materials/metal.json"}]),
        sc.add("Wheels", full, position=[0, 0.4, 0.1], rotation=[0, 0, 90], scale=[0.8, 0.8, 0.8],
               components=[{"type": "MeshRenderer", "mesh": "Cylinder", "material": "materials/wood.json"}]),
    ]
    plain = sc.add(name + " LOD1", root, position=[0, 0.6, 0.3], scale=[1.3, 1.0, 1.4],
                   components=[{"type": "MeshRenderer", "mesh": "Box", "material": "materials/troop_vehicle.json"}])
    block = sc.add(name + " LOD2", root, position=[0, 0.5, 0.3], scale=[1.2, 0.8, 1.2],
                   components=[{"type": "MeshRenderer", "mesh": "Box", "material": "materials/metal.json"}])
    brake = sc.add("Muzzle Brake", root, position=[0, 0.75, 1.8], scale=[0.2, 0.2, 0.2],
                   components=[{"type": "MeshRenderer", "mesh": "Box", "material": "materials/metal.json"}])
    sight = sc.add("Gun Sight", root, position=[0.3, 1.05, 0.2], scale=[0.06, 0.12, 0.2],
                   components=[{"type": "MeshRenderer", "mesh": "Box", "material": "materials/metal.json"}])
    sc.objects[root - 1]["components"] = [
        {"type": "LODGroup", "transitionHeights": [0.3, 0.12, 0.02], "fadeTransitionWidths": [0.1, 0.1, 0],
         "levelRenderers": [[ref(p) for p in parts], [ref(plain)], [ref(block)]]},
        {"type": "DetailSetting", "LOD123": [ref(brake), ref(sight)]}]


def main_menu():
    sc = Scene()
    sc.add("Main Camera", position=[0, 1.6, -7], rotation=[8, 0, 0], components=[{"type": "Camera", "fieldOfView": 60}])
    sc.add("Sun", rotation=[45, 30, 0], components=[{"type": "Light", "intensity": 1}])
    sc.add("Sky", position=[0, 4, 30], scale=[90, 40, 1],
           components=[{"type": "MeshRenderer", "mesh": "Quad", "material": "materials/sky_dusk.json"}])
    sc.add("Ground", position=[0, -0.05, 10], scale=[60, 0.1, 40],
           components=[{"type": "MeshRenderer", "mesh": "Box", "material": "materials/sand.json"}])
    detailed_model(sc, "Field Gun Left", [-4.2, 0, 0], 30)
    detailed_model(sc, "Field Gun Right", [4.2, 0, 0], -30)
    sc.add("Main Menu", components=[
        {"type": "MainMenu", "background": TEX + "menu_background.png", "skin": "skins/main_menu.json",
         "levelBackgrounds": [TEX + "title.png"], "levelToLoad": 0, "loadingWords": LOADING_WORDS,
         "mainSide": [PRESS, FLICK], "inviteLink": "", "communityLink": ""},
        {"type": "AudioSource"}])
    sc.add("Menu Music", components=[
        {"type": "AudioSource", "clip": "sounds/frontend/march.wav", "loop": True, "playOnAwake": True, "volume": 0.7},
        {"type": "DDOL"}])
    write("scenes/main_menu.json", {"name": "MainMenu",
                                    "comment": "The main menu over a dusk beach with two field guns in three levels of "
                                               "detail; the menu music plays on into the level select. "
                                               "Written by scripts/content/make_frontend.py.",
                                    "objects": sc.objects})


def level_select():
    sc = Scene()
    cam = sc.add("Journal Camera", position=[0, 2.3, -1.2], rotation=[55, 0, 0])
    sc.add("Lamp", rotation=[60, -20, 0], components=[{"type": "Light", "intensity": 1.1}])
    sc.add("Desk", position=[0, 0.95, 0.2], scale=[3.2, 0.1, 2.0],
           components=[{"type": "MeshRenderer", "mesh": "Box", "material": "materials/wood.json"},
                       {"type": "BoxCollider"}])
    journals = []
    for name, x, mat in (("Base Jo", -0.45, "cover_grey"), ("Pro Jo", 0.45, "cover_gold")):
        journals.append(sc.add(name, position=[x, 1.03, 0.2], rotation=[0, 8 if x < 0 else -6, 0], scale=[0.6, 0.06, 0.8],
                               components=[{"type": "MeshRenderer", "mesh": "Box", "material": "materials/%s.json" % mat},
                                           {"type": "BoxCollider"}]))
    selects, covers = [], []
    for campaign, pro, sources in (("Base", False, BASE_LEVELS), ("Pro", True, PRO_LEVELS)):
        root = sc.add(campaign + " Level Select", active=False)
        sc.add(campaign + " Book Camera", root, position=[0, 1.45, -1.25], components=[{"type": "Camera", "fieldOfView": 60}])
        covers.append(sc.add(campaign + " Cover", root, position=[0, 1.45, 0.53], scale=[1.56, 1.06, 0.04],
                             components=[{"type": "MeshRenderer", "mesh": "Box", "material": "materials/cover_grey.json"}]))
        left = sc.add("Left Page", root, position=[-0.38, 1.45, 0.5], scale=[0.72, 0.98, 1],
                      components=[{"type": "MeshRenderer", "mesh": "Quad", "material": "materials/page.json"}])
        right = sc.add("Right Page", root, position=[0.38, 1.45, 0.5], scale=[0.72, 0.98, 1],
                       components=[{"type": "MeshRenderer", "mesh": "Quad", "material": "materials/page.json"}])
        key = campaign.lower()
        levels = [TEX + "title.png"]
        for k in range(len(sources)):
            levels += [TEX + "pages/%s_%d_left.png" % (key, k + 1), TEX + "pages/%s_%d_right.png" % (key, k + 1)]
        sc.objects[root - 1]["components"] = [
            {"type": "LevelSelect", "skin": "skins/level_select.json", "showing": True,
             "leftRight": [ref(left), ref(right)], "levels": levels, "levelBackgrounds": [TEX + "title.png"],
             "levelSelected": 0, "loadingWords": LOADING_WORDS, "proCam": pro, "mainSide": [PRESS, FLICK]},
            {"type": "FadeGUI", "skin": "skins/fade_gui.json", "loadSkin": "skins/loading.json"},
            {"type": "AudioSource"}]
        selects.append(root)
    sc.objects[cam - 1]["components"] = [
        {"type": "Camera", "fieldOfView": 60},
        {"type": "JournalSelect", "freePro": [ref(s) for s in selects], "journals": [ref(j) for j in journals],
         "FrontBack": [ref(c) for c in covers], "greyGold": ["materials/cover_grey.json", "materials/cover_gold.json"],
         "skin": "skins/journal_select.json", "clip": FLICK},
        {"type": "FadeGUI", "skin": "skins/fade_gui.json", "loadSkin": "skins/loading.json"},
        {"type": "AudioSource"}]
    write("scenes/level_select.json", {"name": "LevelSelect",
                                       "comment": "The campaign desk: tap a journal to open its book of levels; a won "
                                                  "level reopens its campaign at the stored level. "
                                                  "Written by scripts/content/make_frontend.py.",
                                       "objects": sc.objects})


def campaign_levels():
    """Levels after "Level 1": copies of the proving grounds and the tank range, each storing the
    level that follows it (the last one itself) when won, each with its pause menu."""
    registry = {}
    for prefix, sources, first in (("Level ", BASE_LEVELS, 1), ("Pro Level ", PRO_LEVELS, 0)):
        for k, source in enumerate(sources):
            name = prefix + str(k + 1)
            if k < first:
                registry[name] = source
                continue
            scene = read(source)
            scene["name"] = name
            scene["comment"] = name + ": a copy of " + source + " with its own place in the campaign. " \
                               "Written by scripts/content/make_frontend.py."
            for o in scene["objects"]:
                for c in o.get("components", []):
                    if c.get("type") == "Objective" and "levelNum" in c:
                        c["levelNum"] = min(k + 1, len(sources) - 1)
            if not any(c.get("type") == "Pause" for o in scene["objects"] for c in o.get("components", [])):
                scene["objects"].append({"id": max(o["id"] for o in scene["objects"]) + 1, "name": "Pause",
                                         "components": [{"type": "Pause", "skin": "skins/pause.json"}]})
            rel = "scenes/campaign/%s_%d.json" % ("pro_level" if prefix.startswith("Pro") else "level", k + 1)
            write(rel, scene)
            registry[name] = rel
    return registry


def scene_registry(levels):
    """The committed registry with the front end's scenes and the campaign levels put in (other
    scenes, added by hand or by other generators, stay as they are) and the splash first."""
    with open(os.path.join(CONTENT, "scenes", "registry.json")) as f:
        registry = json.load(f)
    scenes = registry.get("scenes", {})
    scenes.update({"Splash": "scenes/splash.json", "MainMenu": "scenes/main_menu.json",
                   "LevelSelect": "scenes/level_select.json"})
    scenes.update(levels)
    write("scenes/registry.json", {"first": "Splash", "scenes": scenes})


def main():
    mm.OUT = out()
    pictures()
    skins()
    march()
    button_sounds()
    splash()
    main_menu()
    level_select()
    scene_registry(campaign_levels())


if __name__ == "__main__":
    run(main, __doc__)
