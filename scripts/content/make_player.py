#!/usr/bin/env python3
"""Writes the player's content: the player template (templates/player/player.json) with its
hands, body, five guns, health bar and compass; the hands' and body's animation controllers
(controllers/player/); the HUD skins (skins/player_hud.json, skins/player_guns.json) and their textures (textures/player/);
the gun pickups and their effect; the "Proving Ground" scene (scenes/proving_ground.json) and
its input script (input/proving_ground.json).

Run from anywhere: python3 scripts/content/make_player.py [--out CONTENT_DIR]
Deterministic: the same script writes the same bytes.

Layers. The player's capsule is on layer 8, outside the aim ray's layers 0-3, so the ray cast
from the camera inside the capsule never hits the player itself. The level and the troops stay
on layer 0.
"""
import argparse
import copy
import json
import math
import os
import struct
import zlib

from make_gun_models import FORE_GRIP_HAND, GUNS as GUN_MODELS, HANDS as HANDS_MODEL

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.normpath(os.path.join(HERE, "..", "..", "content"))
OUT = CONTENT

PLAYER_LAYER = 8
GUNS = ["M1 Garand", "M1911", "Thompson", "Jap Machine", "Type 2"]


def write(rel, data):
    path = os.path.join(OUT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


# ---------------------------------------------------------------- textures

def write_png(rel, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a) in 0..255, y counted from the top row."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(bytes(max(0, min(255, int(round(c)))) for c in pixel(x, y)))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + \
        chunk(b"IEND", b"")
    path = os.path.join(OUT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def coverage(d):
    """Anti-aliased coverage of a signed distance d (pixels, negative inside)."""
    return max(0.0, min(1.0, 0.5 - d))


def over(base, color, a):
    """Paints color with opacity a (0..1) over base (r, g, b, a)."""
    ca = color[3] / 255.0 * a
    ba = base[3] / 255.0
    oa = ca + ba * (1 - ca)
    if oa <= 0:
        return (0, 0, 0, 0)
    rgb = [(color[i] * ca + base[i] * ba * (1 - ca)) / oa for i in range(3)]
    return (rgb[0], rgb[1], rgb[2], oa * 255)


def icon(rel, size, shapes):
    """shapes: list of (signed distance function (x, y in -1..1) -> units, color)."""
    scale = size / 2.0

    def px(x, y):
        u = (x + 0.5) / scale - 1
        v = (y + 0.5) / scale - 1
        c = (0, 0, 0, 0)
        for sdf, color in shapes:
            c = over(c, color, coverage(sdf(u, v) * scale))
        return c

    write_png(rel, size, size, px)


def disc(cx, cy, r):
    return lambda u, v: math.hypot(u - cx, v - cy) - r


def ring(cx, cy, r, w):
    return lambda u, v: abs(math.hypot(u - cx, v - cy) - r) - w / 2


def box(x0, y0, x1, y1):
    def f(u, v):
        dx = max(x0 - u, u - x1)
        dy = max(y0 - v, v - y1)
        if dx <= 0 and dy <= 0:
            return max(dx, dy)
        return math.hypot(max(dx, 0), max(dy, 0))
    return f


def union(*fs):
    return lambda u, v: min(f(u, v) for f in fs)


def tri(ax, ay, bx, by, cx, cy):
    """Signed distance to a triangle (approximate outside, exact sign)."""
    def edge(px, py, qx, qy, u, v):
        ex, ey = qx - px, qy - py
        return ((u - px) * ey - (v - py) * ex) / math.hypot(ex, ey)
    # Negative inside whichever way round the corners are given.
    s = -1 if (bx - ax) * (cy - ay) - (by - ay) * (cx - ax) < 0 else 1

    def f(u, v):
        return max(s * edge(ax, ay, bx, by, u, v), s * edge(bx, by, cx, cy, u, v), s * edge(cx, cy, ax, ay, u, v))
    return f


WHITE = (255, 255, 255, 255)
DARK = (20, 24, 20, 170)
OLIVE = (88, 104, 60, 215)
RED = (200, 40, 30, 230)
STEEL = (40, 40, 44, 255)
WOOD = (120, 78, 40, 255)


def gun_silhouette(rel, parts):
    """A gun seen from the side, on a 128 x 36 plate; parts: (x0, y0, x1, y1, color) in pixels."""
    w, h = 128, 36

    def px(x, y):
        c = (20, 24, 20, 150)
        for (x0, y0, x1, y1, color) in parts:
            if x0 <= x < x1 and y0 <= y < y1:
                c = color
        # A light frame so the button reads on any ground.
        if x < 2 or y < 2 or x >= w - 2 or y >= h - 2:
            c = (230, 230, 210, 200)
        return c

    write_png(rel, w, h, px)


def textures():
    t = "textures/player/"
    icon(t + "stick_ring.png", 128, [(disc(0, 0, 0.96), (20, 24, 20, 90)), (ring(0, 0, 0.9, 0.1), (240, 240, 230, 210))])
    icon(t + "stick_knob.png", 64, [(disc(0, 0, 0.92), (235, 235, 225, 200)), (ring(0, 0, 0.8, 0.1), (90, 90, 80, 200))])
    icon(t + "crosshair.png", 64, [
        (union(box(-0.06, -0.9, 0.06, -0.3), box(-0.06, 0.3, 0.06, 0.9),
               box(-0.9, -0.06, -0.3, 0.06), box(0.3, -0.06, 0.9, 0.06)), (250, 250, 240, 235)),
        (disc(0, 0, 0.07), (250, 60, 40, 235))])
    button = disc(0, 0, 0.94)
    icon(t + "fire.png", 128, [(button, RED), (ring(0, 0, 0.86, 0.07), WHITE),
                               (ring(0, 0, 0.42, 0.09), WHITE), (disc(0, 0, 0.12), WHITE),
                               (union(box(-0.04, -0.7, 0.04, -0.2), box(-0.04, 0.2, 0.04, 0.7),
                                      box(-0.7, -0.04, -0.2, 0.04), box(0.2, -0.04, 0.7, 0.04)), WHITE)])
    icon(t + "fire_down.png", 128, [(button, (150, 20, 15, 240)), (ring(0, 0, 0.86, 0.07), WHITE),
                                    (ring(0, 0, 0.42, 0.09), WHITE), (disc(0, 0, 0.12), WHITE)])
    icon(t + "aim.png", 128, [(button, OLIVE), (ring(0, 0, 0.86, 0.07), WHITE), (ring(0, 0, 0.5, 0.08), WHITE),
                              (union(box(-0.03, -0.75, 0.03, 0.75), box(-0.75, -0.03, 0.75, 0.03)), WHITE)])
    # Standing figure and kneeling figure (head, body, legs), white on olive.
    icon(t + "stand.png", 128, [(button, OLIVE), (ring(0, 0, 0.86, 0.07), WHITE), (disc(0, -0.55, 0.14), WHITE),
                                (box(-0.16, -0.38, 0.16, 0.15), WHITE), (box(-0.16, 0.15, -0.04, 0.68), WHITE),
                                (box(0.04, 0.15, 0.16, 0.68), WHITE)])
    icon(t + "crouch.png", 128, [(button, (60, 72, 40, 235)), (ring(0, 0, 0.86, 0.07), WHITE),
                                 (disc(0.05, -0.22, 0.14), WHITE), (box(-0.15, -0.05, 0.2, 0.35), WHITE),
                                 (box(-0.3, 0.35, 0.25, 0.5), WHITE)])
    icon(t + "drop_down.png", 64, [(box(-0.94, -0.94, 0.94, 0.94), (20, 24, 20, 170)),
                                   (tri(-0.6, -0.3, 0.6, -0.3, 0, 0.45), WHITE)])
    gun_silhouette(t + "gun_m1_garand.png", [(6, 16, 44, 24, WOOD), (44, 15, 100, 21, WOOD), (60, 12, 122, 16, STEEL),
                                             (48, 21, 56, 27, STEEL)])
    gun_silhouette(t + "gun_m1911.png", [(40, 10, 92, 17, STEEL), (40, 17, 54, 30, WOOD), (56, 17, 62, 22, STEEL)])
    gun_silhouette(t + "gun_thompson.png", [(8, 14, 34, 22, WOOD), (34, 12, 96, 20, STEEL), (96, 14, 120, 17, STEEL),
                                            (50, 20, 60, 32, STEEL), (72, 20, 80, 27, WOOD), (38, 20, 44, 28, WOOD)])
    gun_silhouette(t + "gun_jap_machine.png", [(8, 15, 36, 23, WOOD), (36, 13, 98, 20, STEEL), (98, 15, 122, 17, STEEL),
                                               (60, 6, 70, 13, STEEL), (44, 20, 50, 28, WOOD)])
    gun_silhouette(t + "gun_type_2.png", [(6, 16, 46, 24, WOOD), (46, 15, 96, 21, WOOD), (56, 12, 124, 16, STEEL),
                                          (70, 8, 74, 12, STEEL)])

    # The injury overlay: clear in the middle, deepening red towards the edges.
    def injury(x, y):
        u = (x + 0.5) / 32 - 1
        v = (y + 0.5) / 32 - 1
        r = min(1.0, math.hypot(u, v) / 1.3)
        return (170, 10, 10, 230 * r ** 2.2)
    write_png(t + "injury.png", 64, 64, injury)


# ---------------------------------------------------------------- skins

def skins():
    def style(texture, active=None):
        # No colour under the picture: its clear parts show the scene.
        s = {"normal": {"texture": texture, "background": [1, 1, 1, 0]}}
        if active:
            s["active"] = {"texture": active, "background": [1, 1, 1, 0]}
        return s
    t = "textures/player/"
    write("skins/player_hud.json", {
        "comment": "The player's HUD: the stick, the crosshair and the fire, aim and crouch buttons.",
        "styles": {
            "AnalogBackground": style(t + "stick_ring.png"),
            "AnalogStick": style(t + "stick_knob.png"),
            "Crosshair": style(t + "crosshair.png"),
            "Fire": style(t + "fire.png", t + "fire_down.png"),
            "Crouch": style(t + "crouch.png"),
            "Stand": style(t + "stand.png"),
            "Aim": style(t + "aim.png"),
        }})
    names = {"M1 Garand": "gun_m1_garand", "M1911": "gun_m1911", "Thompson": "gun_thompson",
             "Jap Machine": "gun_jap_machine", "Type 2": "gun_type_2"}
    styles = {name: style(t + stem + ".png") for name, stem in names.items()}
    styles["Drop Down"] = style(t + "drop_down.png")
    write("skins/player_guns.json", {
        "comment": "The weapon HUD: one style per gun name (the current-gun button and the weapon list), the list "
                   "opener and the ammunition box (the box style; its font size is set by the HUD).",
        "box": {"normal": {"background": [0.08, 0.09, 0.08, 0.55], "textColor": [1, 1, 0.92, 1]},
                "alignment": "MiddleCenter"},
        "styles": styles})


# ---------------------------------------------------------------- controllers

def track(path, key, frames):
    return {"path": path, key: [{"time": t, "value": v} for t, v in frames]}


def ev(time, call, value=None):
    e = {"time": time, "call": call}
    if value is not None:
        e["float"] = value
    return e


HOLD = [0, 0, 0]
RELOAD_TURN = [14, -4, 22]
RELOAD_POS = [-0.02, 0.0, -0.02]
AIM_POS = [-0.13, 0.035, -0.03]  # the arms bring the gun in and up, its sights just under the crosshair


def hands_controller(m1):
    """m1: the controller of the "M1 Garand" (its shot sound is the hands' PlayFire and its
    reload ends on the clip's ding); else the one of every other gun."""
    fire_len = 0.5 if m1 else 0.25
    fire_events = [ev(0, "Shoot")] + ([ev(0, "PlayFire")] if m1 else [])
    reload_events = [ev(0, "SlowAnim"), ev(0.15, "PlayReloadSlide"), ev(1.2, "Reload")]
    reload_events += [ev(1.25, "PlayReloadDing")] if m1 else [ev(0.05, "ReloadSound"), ev(1.3, "PlayReloadTing")]
    reload_events.append(ev(1.5, "ResetAnim"))
    clips = {
        "idle": {"length": 2, "loop": True, "events": [ev(0, "ChangeCamFOV", 60)],
                 "tracks": [track("Arms", "position", [(0, HOLD), (1, [0, -0.006, 0]), (2, HOLD)])]},
        "walk": {"length": 0.6, "loop": True,
                 "tracks": [track("Arms", "position", [(0, HOLD), (0.15, [0.012, -0.018, 0]), (0.3, HOLD),
                                                       (0.45, [-0.012, -0.018, 0]), (0.6, HOLD)])]},
        "fire": {"length": fire_len, "loop": True, "events": fire_events,
                 "tracks": [track("Arms", "position", [(0, [0, 0, -0.05]), (fire_len, HOLD)]),
                            track("Arms", "rotation", [(0, [-4, 0, 0]), (fire_len, HOLD)])]},
        "fire_machine": {"length": 0.1, "loop": True,
                         "tracks": [track("Arms", "position", [(0, [0, 0, -0.02]), (0.1, HOLD)])]},
        "aim": {"length": 1, "loop": True, "events": [ev(0, "ChangeCamFOV", 40)],
                "tracks": [track("Arms", "position", [(0, AIM_POS)])]},
        "aim_fire": {"length": fire_len, "loop": True, "events": fire_events,
                     "tracks": [track("Arms", "position", [(0, [AIM_POS[0], AIM_POS[1], AIM_POS[2] - 0.04]),
                                                           (fire_len, AIM_POS)])]},
        "aim_machine": {"length": 0.1, "loop": True,
                        "tracks": [track("Arms", "position", [(0, [AIM_POS[0], AIM_POS[1], AIM_POS[2] - 0.015]),
                                                              (0.1, AIM_POS)])]},
        "reload": {"length": 1.6, "events": reload_events,
                   # The gun is tipped over and brought in to load it, staying in view.
                   "tracks": [track("Arms", "rotation", [(0, HOLD), (0.4, RELOAD_TURN), (1.2, RELOAD_TURN),
                                                         (1.6, HOLD)]),
                              track("Arms", "position", [(0, HOLD), (0.4, RELOAD_POS), (1.2, RELOAD_POS),
                                                         (1.6, HOLD)])]},
        # The old gun goes down and away, the new one comes up (it shows 0.25 s after SetGun).
        "change": {"length": 0.9, "events": [ev(0.3, "RemoveGun"), ev(0.35, "SetGun")],
                   "tracks": [track("Arms", "position", [(0, HOLD), (0.3, [0, -0.35, 0]), (0.6, [0, -0.35, 0]),
                                                         (0.9, HOLD)])]},
        "dead": {"length": 0.5, "events": [ev(0.5, "Deactivate")],
                 "tracks": [track("Arms", "position", [(0, HOLD), (0.5, [0, -0.8, 0])])]},
        "win": {"length": 1.2, "events": [ev(1.1, "ActivateLevelSelect")],
                "tracks": [track("Arms", "position", [(0, HOLD), (1.2, [0, -0.8, 0])])]},
    }
    states = [("Idle", 0, "idle"), ("Walk", 1, "walk"), ("Fire", 2, "fire"), ("FireMachine", 3, "fire_machine"),
              ("Aim", 4, "aim"), ("AimFire", 5, "aim_fire"), ("AimMachine", 6, "aim_machine"),
              ("Reload", 7, "reload"), ("Change", 8, "change"), ("Dead", 9, "dead"), ("Win", 10, "win")]

    def t(frm, to, conds=None, exit_time=None, duration=None):
        tr = {"from": frm, "to": to}
        if conds:
            tr["conditions"] = conds
        if exit_time is not None:
            tr["exitTime"] = exit_time
        if duration:
            tr["duration"] = duration
        return tr

    def b(name, value):
        return {"parameter": name, "is": value}

    def trig(name):
        return {"parameter": name}

    tr = [t("any state", "Dead", [trig("Dead")]), t("any state", "Win", [trig("Win")]), t("Dead", "Idle", [trig("Live")])]
    for s in ["Idle", "Walk", "Fire", "FireMachine", "Aim", "AimFire", "AimMachine"]:
        tr.append(t(s, "Reload", [trig("Reload")]))
    for s in ["Idle", "Walk", "Aim"]:
        tr.append(t(s, "Change", [trig("ChangeWeapon")]))
    for s in ["Idle", "Walk"]:
        tr += [t(s, "Aim", [b("Aiming", True)], duration=0.15), t(s, "Fire", [b("Firing", True)]),
               t(s, "FireMachine", [b("FiringMachine", True)])]
    tr += [
        t("Idle", "Walk", [{"parameter": "Speed", "greater": 0.5}], duration=0.15),
        t("Walk", "Idle", [{"parameter": "Speed", "less": 0.5}], duration=0.15),
        t("Fire", "Idle", [b("Firing", False)]),
        t("FireMachine", "Idle", [b("FiringMachine", False)]),
        t("Aim", "Idle", [b("Aiming", False)], duration=0.15),
        t("Aim", "AimFire", [b("Firing", True)]),
        t("Aim", "AimMachine", [b("FiringMachine", True)]),
        t("AimFire", "Aim", [b("Firing", False)]),
        t("AimMachine", "Aim", [b("FiringMachine", False)]),
        t("Reload", "Aim", [b("Aiming", True)], exit_time=1),
        t("Reload", "Idle", exit_time=1),
        t("Change", "Idle", exit_time=1),
    ]
    return {
        "comment": ("First-person hands holding the M1 Garand: the shot's sound comes from PlayFire, the reload "
                    "ends on a ding." if m1 else "First-person hands holding every gun but the M1 Garand: the gun "
                    "plays its own shot; automatic fire (FiringMachine) leaves the shots to the player's every-frame "
                    "fire.") + " Fire clips raise Shoot; the reload clip raises Reload; the change clip raises "
                   "RemoveGun then SetGun; Idle and Aim set the camera's field of view. Written by "
                   "scripts/content/make_player.py.",
        "parameters": [
            {"name": "Speed", "kind": "float", "default": 0},
            {"name": "Firing", "kind": "bool"}, {"name": "FiringMachine", "kind": "bool"},
            {"name": "Aiming", "kind": "bool"}, {"name": "Crouched", "kind": "bool"},
            {"name": "ChangeWeapon", "kind": "trigger"}, {"name": "Reload", "kind": "trigger"},
            {"name": "Dead", "kind": "trigger"}, {"name": "Live", "kind": "trigger"}, {"name": "Win", "kind": "trigger"},
        ],
        "clips": clips,
        "states": [{"name": n, "id": i, "clip": c} for n, i, c in states],
        "entry": "Idle",
        "transitions": tr,
    }


STAND_CAM = [0, 1.6, 0]
CROUCH_CAM = [0, 1.05, 0]


def body_controller():
    stand = [track("Body", "position", [(0, [0, 0, 0])]), track("Camera", "position", [(0, STAND_CAM)])]
    crouch = [track("Body", "position", [(0, [0, -0.5, 0])]), track("Camera", "position", [(0, CROUCH_CAM)])]
    return {
        "comment": "The player's body, on the player's own object: crouching lowers the body and the camera. The death "
                   "clip raises DeathRotate, the victory clip the victory camera's chain. Written by "
                   "scripts/content/make_player.py.",
        "parameters": [{"name": "Crouched", "kind": "bool"}, {"name": "Dead", "kind": "trigger"},
                       {"name": "Live", "kind": "trigger"}, {"name": "Win", "kind": "trigger"}],
        "clips": {
            "stand": {"length": 1, "loop": True, "tracks": stand},
            "crouch": {"length": 1, "loop": True, "tracks": crouch},
            "dead": {"length": 1, "events": [ev(0.1, "DeathRotate")],
                     "tracks": [track("Body", "rotation", [(0, [0, 0, 0]), (1, [-85, 0, 0])])]},
            "win": {"length": 6, "events": [ev(0, "SetRotationStart"), ev(1, "RotateFirst"), ev(2.5, "RotateSecond"),
                                            ev(4, "RotateThird"), ev(5.8, "EndShit")]},
        },
        "states": [{"name": "Stand", "id": 0, "clip": "stand"}, {"name": "Crouch", "id": 1, "clip": "crouch"},
                   {"name": "Dead", "id": 2, "clip": "dead"}, {"name": "Win", "id": 3, "clip": "win"}],
        "entry": "Stand",
        "transitions": [
            {"from": "any state", "to": "Dead", "conditions": [{"parameter": "Dead"}]},
            {"from": "any state", "to": "Win", "conditions": [{"parameter": "Win"}]},
            {"from": "Dead", "to": "Stand", "conditions": [{"parameter": "Live"}]},
            {"from": "Stand", "to": "Crouch", "conditions": [{"parameter": "Crouched", "is": True}], "duration": 0.2},
            {"from": "Crouch", "to": "Stand", "conditions": [{"parameter": "Crouched", "is": False}], "duration": 0.2},
        ],
    }


# ---------------------------------------------------------------- templates

class Objects:
    def __init__(self):
        self.objects = []

    def add(self, name, parent=None, position=None, rotation=None, scale=None, components=None, tag=None,
            active=None, layer=None):
        o = {"id": len(self.objects) + 1, "name": name}
        if tag:
            o["tag"] = tag
        if layer is not None:
            o["layer"] = layer
        if parent is not None:
            o["parent"] = parent
        if active is not None:
            o["active"] = active
        if position is not None:
            o["position"] = position
        if rotation is not None:
            o["rotation"] = rotation
        if scale is not None:
            o["scale"] = scale
        if components:
            o["components"] = components
        self.objects.append(o)
        return o["id"]

    def component(self, oid, comp):
        self.objects[oid - 1].setdefault("components", []).append(comp)

    def mesh(self, name, parent, position, scale, material, mesh="Box", rotation=None, skinned=False):
        return self.add(name, parent, position=position, rotation=rotation, scale=scale, components=[
            {"type": "SkinnedMeshRenderer" if skinned else "MeshRenderer", "mesh": mesh, "material": material}])


# Per gun: magazine, reserve cap, starting reserve, shots a minute, damage, and whether the gun
# plays its own shot.
GUN_DATA = {
    "M1 Garand": dict(mag=8, cap=80, left=80, rate=120, damage=6, own_sound=False),
    "M1911": dict(mag=7, cap=70, left=70, rate=240, damage=3, own_sound=True),
    "Thompson": dict(mag=30, cap=180, left=60, rate=700, damage=2, own_sound=True),
    "Jap Machine": dict(mag=30, cap=150, left=30, rate=550, damage=2, own_sound=True),
    "Type 2": dict(mag=5, cap=40, left=20, rate=50, damage=10, own_sound=True),
}


LONG_GRIP = [0.2, -0.2, 0.45]  # where the long guns' grip and the hands round it sit in the arms
PISTOL_GRIP = [0.16, -0.2, 0.42]


def gun(o, parent, name, active):
    """A gun in the hands: its model (make_gun_models.py) from the grip forward, the aim point on
    its bore and the fire point at its muzzle."""
    d = GUN_DATA[name]
    m = GUN_MODELS[name]
    g = o.add(name, parent, position=PISTOL_GRIP if name == "M1911" else LONG_GRIP, active=active)
    aim = o.add("Aim", g, position=[0, m["bore"], 0])
    muzzle = o.add("Muzzle", aim, position=[0, 0, m["muzzle"]])
    ejector = o.add("Ejector", g, position=[0.04, m["bore"], 0.06])
    comp = {"type": "Gun", "aimPoint": {"ref": aim}, "firePoints": [{"ref": muzzle}], "bullet": "templates/bullet.json",
            "bulletDamage": d["damage"], "shotsPerMinute": d["rate"], "ammoPerMag": d["mag"], "totalBullets": d["cap"],
            "totalBulletsLeft": d["left"], "shellEjectionPoint": {"ref": ejector}, "shell": "templates/player/shell.json",
            "muzzleFlash": "templates/effects/muzzle_flash.json", "bulletSpread": 1}
    o.component(g, comp)
    if d["own_sound"]:
        o.component(g, {"type": "AudioSource", "clip": "sounds/shot.wav", "volume": 0.6})
    o.component(g, {"type": "ModelInstance", "model": m["file"]})
    if name == "Thompson":
        # The sub-machine gun holds its own left hand, on its fore grip.
        o.add("Fore Grip", g, components=[{"type": "ModelInstance", "model": FORE_GRIP_HAND}])
    return g


def player_objects():
    o = Objects()
    root = o.add("Player", tag="Ally", layer=PLAYER_LAYER)
    cam = o.add("Camera", root, position=STAND_CAM, components=[
        {"type": "Camera", "fieldOfView": 60, "nearClip": 0.05, "farClip": 500}])
    hands = o.add("Hands", cam)
    # The hands' model dresses the two hand objects written here (found by their names): the
    # hands of every long gun round their grip and the pistol's, each hand's skinned mesh its own.
    arms = o.add("Arms", hands, components=[{"type": "ModelInstance", "model": HANDS_MODEL}])
    left = o.add("Left Hand", arms, position=LONG_GRIP, components=[{"type": "SkinnedMeshRenderer"}])
    right = o.add("Right Hand", arms, position=PISTOL_GRIP, active=False,
                  components=[{"type": "SkinnedMeshRenderer"}])
    guns = [gun(o, arms, name, i == 0) for i, name in enumerate(GUNS)]
    o.component(hands, {"type": "Animator", "controller": "controllers/player/hands_m1.json"})
    o.component(hands, {"type": "HandAnimEvents",
                        "reloaddingReloadtingFire": ["sounds/click.wav", "sounds/click.wav", "sounds/shot.wav",
                                                     "sounds/click.wav"],
                        "reload": "sounds/click.wav", "cam": {"ref": cam}, "leftHand": {"ref": left},
                        "rightHand": {"ref": right},
                        "m1Other": ["controllers/player/hands_m1.json", "controllers/player/hands_other.json"]})
    o.component(hands, {"type": "AudioSource", "volume": 0.7})
    # The health bar: a cut-out quad low in the view whose texture fades out along its length.
    o.add("Health Bar", cam, position=[-0.22, -0.2, 0.5], scale=[0.2, 0.014, 1], components=[
        {"type": "MeshRenderer", "mesh": "Quad", "material": "materials/health_bar.json"}])
    # The compass: turns with the player (not with the pitch); its arrow points along local -z.
    compass = o.add("Compass", root, position=[0, 1.32, 0.55])
    arrow = o.add("Arrow", compass)
    o.mesh("Shaft", arrow, [0, 0, 0.02], [0.012, 0.006, 0.07], "materials/cover_gold.json")
    o.mesh("Head", arrow, [0, 0, -0.025], [0.028, 0.006, 0.028], "materials/cover_gold.json", rotation=[0, 45, 0])
    o.component(compass, {"type": "Compass", "arrow": {"ref": arrow}})
    # What lies over the whole screen: the fades, the victory picture and the death menu.
    o.add("FadeGUI", root, components=[
        {"type": "FadeGUI", "skin": "skins/fade_gui.json", "loadSkin": "skins/loading.json"}])
    body = o.add("Body", root)
    o.mesh("Torso", body, [0, 1.15, -0.05], [0.42, 0.55, 0.24], "materials/troop_olive.json")
    o.mesh("Legs", body, [0, 0.45, -0.05], [0.36, 0.9, 0.2], "materials/troop_khaki.json")
    o.objects[root - 1]["components"] = [
        {"type": "CharacterMover", "radius": 0.3, "height": 1.8, "slopeLimit": 45, "stepOffset": 0.3,
         "center": [0, 0.9, 0]},
        {"type": "Animator", "controller": "controllers/player/body.json"},
        {"type": "PlayerController", "maxHealth": 100, "healthMat": "materials/health_bar.json",
         "cam": {"ref": cam}, "bodyAnim": {"ref": root}, "handAnim": {"ref": hands}, "moveSpeed": 8,
         "upDownRange": 60, "xAngle": 0, "yAngle": 0, "skin": "skins/player_hud.json",
         "currentGun": {"ref": guns[0]}, "possibleGuns": [{"ref": g} for g in guns],
         "gunsToUse": [True, True, False, False, False], "gunSkin": "skins/player_guns.json",
         "injury": "textures/player/injury.png"},
    ]
    return o


def pickup_objects(name, weapon):
    """A gun lying on a low crate: the gun's own model on its side, or a plain box for a name that
    is no gun of the player's."""
    o = Objects()
    root = o.add(name, components=[
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
        {"type": "BoxCollider", "isTrigger": True, "size": [1.2, 1.2, 1.2], "center": [0, 0.6, 0]},
        {"type": "GunPickup", "weaponName": weapon, "boi": "templates/player/pickup_effect.json"}])
    o.mesh("Crate", root, [0, 0.15, 0], [0.8, 0.3, 0.5], "materials/cover_grey.json")
    if weapon in GUN_MODELS:
        o.add("Gun", root, position=[-0.2, 0.33, -0.25], rotation=[0, 30, 90],
              components=[{"type": "ModelInstance", "model": GUN_MODELS[weapon]["file"]}])
    else:
        o.mesh("Gun", root, [0, 0.34, 0], [0.07, 0.08, 1.2], "materials/troop_olive.json", rotation=[0, 30, 0])
    return o


def shell_objects():
    """The player's spent case: the gun makes it its child and (for the "M1 Garand" and the
    "Thompson") resets its scale to 1, so the size lives on the model under it."""
    o = Objects()
    root = o.add("Spent Case", components=[{"type": "DestroyByTime", "lifetime": 0.4}])
    o.mesh("Case", root, [0.03, 0.02, 0], [0.012, 0.012, 0.03], "materials/brass.json", mesh="Cylinder",
           rotation=[0, 90, 0])
    return o


def effect_objects():
    o = Objects()
    o.add("Pickup Flash", position=None, scale=[0.6, 0.6, 0.6], components=[
        {"type": "MeshRenderer", "mesh": "Sphere", "material": "materials/flash.json"},
        {"type": "AudioSource", "clip": "sounds/click.wav", "playOnAwake": True},
        {"type": "DestroyByTime", "lifetime": 0.3}])
    return o


# ---------------------------------------------------------------- the proving ground

def remap_refs(value, ids):
    if isinstance(value, dict):
        if set(value.keys()) <= {"ref", "index"} and "ref" in value:
            out = dict(value)
            out["ref"] = ids[value["ref"]]
            return out
        return {k: remap_refs(v, ids) for k, v in value.items()}
    if isinstance(value, list):
        return [remap_refs(v, ids) for v in value]
    return value


def place(sc, source, position, yaw=0, name=None, components=None):
    """Copies a template's objects into the scene; returns the new ids by template id."""
    ids = {}
    for obj in source:
        ids[obj["id"]] = len(sc.objects) + 1 + len(ids)
    for obj in source:
        c = copy.deepcopy(obj)
        c["id"] = ids[obj["id"]]
        if "parent" in obj:
            c["parent"] = ids[obj["parent"]]
        if "components" in c:
            c["components"] = remap_refs(c["components"], ids)
        sc.objects.append(c)
    root = sc.objects[ids[1] - 1]
    root["position"] = position
    root["rotation"] = [0, yaw, 0]
    if name:
        root["name"] = name
    if components:
        for comp in root["components"]:
            if comp["type"] in components:
                comp.update(components[comp["type"]])
    return ids


def troop(stem):
    with open(os.path.join(OUT, "templates/troops/%s.json" % stem)) as f:
        return json.load(f)["objects"]


def solid(sc, name, pos, size, material, rotation=None):
    return sc.add(name, tag="LevelPart", position=pos, rotation=rotation, scale=size, components=[
        {"type": "BoxCollider"}, {"type": "MeshRenderer", "mesh": "Box", "material": material}])


def proving_ground(player, pickups, kill_all=False):
    sc = Objects()
    sc.add("Ground", tag="LevelPart", position=[0, -0.5, 10], scale=[44, 1, 64], components=[
        {"type": "BoxCollider"}, {"type": "MeshRenderer", "mesh": "Box", "material": "materials/ground.json"}])
    sc.add("Sun", rotation=[50, -30, 0], components=[{"type": "Light", "intensity": 1.1}])
    # The yard: four walls, 40 m by 60 m.
    wall = "materials/wall.json"
    solid(sc, "North Wall", [0, 1.5, 40], [40, 3, 0.6], wall)
    solid(sc, "South Wall", [0, 1.5, -20], [40, 3, 0.6], wall)
    solid(sc, "West Wall", [-20, 1.5, 10], [0.6, 3, 60], wall)
    solid(sc, "East Wall", [20, 1.5, 10], [0.6, 3, 60], wall)
    # Cover.
    for i, (x, z, w) in enumerate([(-6, 6, 3), (5, 9, 4), (-2, 16, 2.5), (9, 20, 3)]):
        solid(sc, "Cover %d" % (i + 1), [x, 0.55, z], [w, 1.1, 0.7], "materials/troop_sandbag.json")
    for i, (x, z) in enumerate([(-10, 2), (12, 4)]):
        solid(sc, "Crate %d" % (i + 1), [x, 0.5, z], [1, 1, 1], "materials/wood.json")
    # The ramp (20 degrees) up to a platform 2 m high, and steps of 0.25 m down its far side.
    rise, slope = 2.0, 20.0
    run = rise / math.tan(math.radians(slope))
    length = rise / math.sin(math.radians(slope))
    solid(sc, "Ramp", [-14, rise / 2 - 0.1, -6 + run / 2], [4, 0.2, length], "materials/cover_grey.json",
          rotation=[-slope, 0, 0])
    platform_z = -6 + run + 2
    solid(sc, "Platform", [-14, rise / 2, platform_z], [4, rise, 4], "materials/cover_grey.json")
    for i in range(8):
        h = rise - 0.25 * (i + 1)
        if h <= 0:
            break
        solid(sc, "Step %d" % (i + 1), [-14, h / 2, platform_z + 2 + 0.4 * i + 0.2], [4, h, 0.4],
              "materials/cover_grey.json")

    # The road of the yard: take the flag ahead, then the tower on the platform (higher than the
    # player, for the compass), which ends the level once the dummy is down; or, in the kill-all
    # variant, the level ends when no enemy is left.
    zone_ids = []
    zones = [("Objective Flag", [6, 1, 30], {"orders": ["Take the flag at the north wall.", "Keep your head down."],
                                             "waitTime": 4}),
             ("Objective Tower", [-14, rise + 1, platform_z], {"orders": ["Climb the tower.", "Then we go home."],
                                                               "endLevel": True, "levelNum": 1})]
    for name, pos, fields in zones:
        objective = {"type": "Objective", "idleType": "Crouch", "skin": "skins/radio.json"}
        objective.update(fields)
        if kill_all and name == "Objective Flag":
            objective["killAll"] = True
        zone_ids.append(sc.add(name, position=pos, components=[
            {"type": "BoxCollider", "isTrigger": True, "size": [4, 2, 4]}, objective]))
        sc.mesh("Marker", zone_ids[-1], [0, 0.5, 0], [0.1, 3, 0.1], "materials/cover_gold.json")
    sc.add("Objectives", components=[{"type": "Objectives", "objectives": [{"ref": z} for z in zone_ids]}])
    sc.add("Ads", components=[{"type": "AdsInitialiser", "_androidGameId": "bridgehead-local"}, {"type": "AdsShower"}])
    sc.add("Pause", components=[{"type": "Pause", "skin": "skins/pause.json"}])

    # The player at the south end, facing north.
    ids = place(sc, player, [0, 0.05, -15], 0)
    player_id = ids[1]

    # Targets: enemy riflemen at the north end (out of reach of the allies at the start), friendly
    # riflemen beside the player.
    for i, x in enumerate([-8, 0, 8]):
        place(sc, troop("enemy_rifleman"), [x, 0, 34], 180, name="Enemy Rifleman %d" % (i + 1),
              components={"AI": {"troopType": "Static", "attackRange": 22}})
    # A plain enemy target straight ahead of the player's start, close enough to hit.
    target = sc.add("Enemy Dummy", tag="Enemy", position=[0, 0, 4], components=[
        {"type": "Entity", "maxHealth": 100}, {"type": "BoxCollider", "size": [0.8, 1.8, 0.4], "center": [0, 0.9, 0]}])
    sc.mesh("Dummy Body", target, [0, 0.9, 0], [0.8, 1.8, 0.4], "materials/dummy.json")
    tower = [o for o in sc.objects if o["name"] == "Objective Tower"][0]
    tower["components"][1]["thingsBeforeActive"] = [{"ref": target}]
    for i, x in enumerate([-16, 16]):
        place(sc, troop("allied_rifleman"), [x, 0, -17], 0, name="Allied Rifleman %d" % (i + 1),
              components={"AI": {"troopType": "Static", "attackRange": 22}})

    # Pickups: an owned gun, an unowned gun, and one that matches no gun of the player.
    for (stem, pos) in [("pickup_garand", [-5, 0, -12]), ("pickup_thompson", [0, 0, -10]),
                        ("pickup_unknown", [5, 0, -12])]:
        place(sc, pickups[stem], pos, 0)
    del player_id
    return sc


# ---------------------------------------------------------------- the input script

def input_script():
    """Walks, looks, fires, aims, crouches, opens the weapon list, switches to the picked-up
    Thompson and ends with a hit on the dummy ahead. Screen 1920 x 1080 (the runner's default);
    touch positions from the bottom-left corner."""
    W, H = 1920, 1080
    aim = (W - W // 10 - W // 80, H - W // 10 - W // 80, W // 10, W // 10)
    crouch = (aim[0] - 1.2 * aim[2], aim[1])
    attack_y = aim[1] - 1.2 * aim[3]

    def centre_touch(x, y, w, h):
        # GUI rectangle (top-left origin) -> its centre in touch coordinates.
        return x + w / 2, H - (y + h / 2)

    fire = centre_touch(aim[0], attack_y, aim[2], aim[3])
    aim_c = centre_touch(aim[0], aim[1], aim[2], aim[3])
    crouch_c = centre_touch(crouch[0], crouch[1], aim[2], aim[3])
    gun_button = centre_touch(W - W // 5, H // 9, W // 5, H // 10)
    # The second entry of the list (the first owned gun after the M1 Garand and M1911 is the
    # picked-up Thompson, index 2: the list shows the M1 Garand, the M1911, then the Thompson).
    list_entry = lambda k: centre_touch(W - W // 5, H // 9 + k * (H // 10), W // 5, H // 10)

    ev = []

    def touch(t, i, phase, x, y):
        ev.append({"t": round(t, 3), "id": i, "phase": phase, "x": round(x, 1), "y": round(y, 1)})

    def tap(t, i, p):
        touch(t, i, "began", *p)
        touch(t + 0.1, i, "ended", *p)

    # Walk: the stick thumb lands at (300, 300) and pushes straight forward, over the Thompson
    # pickup 5 m ahead of the start, then lets go.
    touch(0.5, 1, "began", 300, 300)
    for k in range(1, 6):
        touch(0.5 + 0.05 * k, 1, "moved", 300, 300 + 20 * k)
    touch(1.7, 1, "ended", 300, 400)
    # Look: a drag on the right half turns the view right, then back to where it began.
    touch(2.0, 2, "began", 1200, 500)
    for k in range(1, 5):
        touch(2.0 + 0.05 * k, 2, "moved", 1200 + 40 * k, 500)
    for k in range(1, 5):
        touch(2.3 + 0.05 * k, 2, "moved", 1360 - 40 * k, 500)
    touch(2.6, 2, "ended", 1200, 500)
    # A short strafe right and back left, then forward a little more.
    touch(2.8, 3, "began", 300, 300)
    touch(2.85, 3, "moved", 400, 300)
    touch(3.1, 3, "moved", 200, 300)
    touch(3.35, 3, "moved", 300, 400)
    touch(3.6, 3, "ended", 300, 400)
    # Fire the M1 Garand (semi-automatic: through the hands' firing clip).
    touch(4.5, 5, "began", *fire)
    touch(5.3, 5, "ended", *fire)
    # Aim, then aim off; crouch, then stand.
    tap(5.5, 6, aim_c)
    tap(6.3, 7, aim_c)
    tap(6.8, 8, crouch_c)
    tap(7.4, 9, crouch_c)
    # Open the weapon list and take the Thompson (third entry).
    tap(8.0, 10, gun_button)
    tap(8.5, 11, list_entry(2))
    # Hold fire with the Thompson (automatic) for a second.
    touch(10.0, 12, "began", *fire)
    touch(11.2, 12, "ended", *fire)
    return {"comment": "Proving Ground: walks, looks, fires the M1 Garand, aims, crouches, opens the weapon list, "
                       "switches to the picked-up Thompson and fires at the dummy ahead. Written by "
                       "scripts/content/make_player.py.",
            "touches": ev}


# ---------------------------------------------------------------- main

def main():
    global OUT
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=CONTENT, help="content folder to write into (default: the repository's)")
    OUT = parser.parse_args().out

    textures()
    skins()
    write("controllers/player/hands_m1.json", hands_controller(True))
    write("controllers/player/hands_other.json", hands_controller(False))
    write("controllers/player/body.json", body_controller())

    player = player_objects()
    write("templates/player/player.json", {
        "comment": "The player on foot: character mover (layer 8, outside the aim ray's layers), PlayerController, the "
                   "body's animator, the camera with the hands (HandAnimEvents, the five guns, the first two owned), the "
                   "health bar and the compass. Written by scripts/content/make_player.py.",
        "objects": player.objects})
    pickups = {
        "pickup_garand": pickup_objects("M1 Garand Pickup", "M1 Garand"),
        "pickup_thompson": pickup_objects("Thompson Pickup", "Thompson"),
        "pickup_unknown": pickup_objects("Bazooka Pickup", "Bazooka"),
    }
    comments = {"pickup_garand": "a gun the player starts with (one more magazine for it)",
                "pickup_thompson": "a gun the player does not own yet",
                "pickup_unknown": "a name that matches no gun of the player (it only vanishes)"}
    for stem, o in pickups.items():
        write("templates/player/%s.json" % stem, {
            "comment": "A gun pickup: %s. Written by scripts/content/make_player.py." % comments[stem],
            "objects": o.objects})
    write("templates/player/shell.json", {
        "comment": "The player's spent case: scale 1 at the root (the gun may reset it), the size on the model. "
                   "Written by scripts/content/make_player.py.",
        "objects": shell_objects().objects})
    write("templates/player/pickup_effect.json", {
        "comment": "What a taken pickup leaves: a flash and a click. Written by scripts/content/make_player.py.",
        "objects": effect_objects().objects})

    sc = proving_ground(player.objects, {k: v.objects for k, v in pickups.items()})
    write("scenes/proving_ground.json", {
        "name": "Proving Ground",
        "comment": "The player on foot in a walled yard: cover, a ramp and steps, a dummy and static enemy riflemen to "
                   "shoot at, friendly riflemen, three gun pickups, and two objectives: the flag ahead, then the tower on "
                   "the platform (higher than the player), which ends the level once the dummy is down. Written by scripts/content/make_player.py.",
        "objects": sc.objects})
    sc = proving_ground(player.objects, {k: v.objects for k, v in pickups.items()}, kill_all=True)
    write("scenes/proving_ground_kill_all.json", {
        "name": "Proving Ground Kill All",
        "comment": "The proving ground that ends as soon as no enemy is left (the flag objective's killAll). Written "
                   "by scripts/content/make_player.py.",
        "objects": sc.objects})
    write("input/proving_ground.json", input_script())


if __name__ == "__main__":
    main()
