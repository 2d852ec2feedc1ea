#!/usr/bin/env python3
"""Writes the soldiers' low-poly models (content/models/soldier_*.glb).

One style for every soldier: boots, legs, a torso with belt, straps and pouches, arms reaching
forward to the gun, a head under a helmet. The sides differ at a glance: allies in olive drab
under a round, wide-brimmed helmet; enemies in tan khaki with leg wraps under a tall helmet with
a cloth flap at the neck. Medics wear white armbands and a red cross on the helmet, the machine
gunner carries an ammunition box, the sword charger an officer's cap and a scabbard.

Nodes are what the troop clips move, in metres with the ground at y = 0: "Legs" (scaled from the
ground when crouching) holding "LeftLeg" and "RightLeg" (hinged at the hip for the stride), and
"Body" (the torso, arms and head).
"""
from content_files import run
from gltf_writer import Mesh, write_glb

SKIN = (0.86, 0.67, 0.52, 1)
SIDES = {
    "ally": {"uniform": (0.36, 0.38, 0.22, 1), "dark": (0.29, 0.31, 0.17, 1), "webbing": (0.63, 0.59, 0.42, 1),
             "helmet": (0.27, 0.30, 0.17, 1), "boots": (0.32, 0.21, 0.12, 1), "wraps": None},
    "enemy": {"uniform": (0.67, 0.57, 0.35, 1), "dark": (0.55, 0.46, 0.27, 1), "webbing": (0.40, 0.27, 0.15, 1),
              "helmet": (0.45, 0.43, 0.27, 1), "boots": (0.22, 0.16, 0.10, 1), "wraps": (0.58, 0.53, 0.38, 1)},
}
WHITE = (0.93, 0.93, 0.90, 1)
RED = (0.80, 0.08, 0.07, 1)
STEEL = (0.30, 0.31, 0.32, 1)
HIP = 0.9


def leg(side, x, s):
    """One leg hanging from the hip (its node's origin), boot forward."""
    m = Mesh()
    m.box((0, -0.2, 0), (0.15, 0.42, 0.17), s["uniform"])
    m.box((0, -0.55, 0), (0.14, 0.34, 0.16), s["wraps"] or s["uniform"])
    m.box((0, -0.84, 0.03), (0.16, 0.12, 0.27), s["boots"])
    return m


def body(side, s, medic=False, gunner=False, officer=False):
    m = Mesh()
    u, w = s["uniform"], s["webbing"]
    # Torso, belt, braces and pouches.
    m.box((0, 1.17, 0), (0.44, 0.58, 0.25), u, taper=1.08)
    m.box((0, 0.92, 0), (0.47, 0.08, 0.28), w)
    for x in (-0.12, 0.12):
        m.box((x, 1.18, 0.128), (0.05, 0.5, 0.02), w)
        m.box((x, 1.18, -0.128), (0.05, 0.5, 0.02), w)
    for x in (-0.17, -0.06, 0.06, 0.17):
        m.box((x, 0.99, 0.15), (0.09, 0.09, 0.06), w)
    m.box((0, 1.05, -0.17), (0.22, 0.2, 0.08), s["dark"])  # pack
    # Arms: the right holds the stock at the shoulder, the left reaches forward under the gun.
    m.box((0.28, 1.3, 0.03), (0.12, 0.3, 0.12), u, rot=(-25, 0, 0))
    m.box((0.2, 1.2, 0.22), (0.1, 0.1, 0.28), u, rot=(0, -20, 0))
    m.box((0.14, 1.22, 0.37), (0.08, 0.09, 0.08), SKIN)
    m.box((-0.28, 1.3, 0.05), (0.12, 0.3, 0.12), u, rot=(-40, 0, 0))
    m.box((-0.14, 1.22, 0.3), (0.1, 0.1, 0.3), u, rot=(0, 35, 0))
    m.box((-0.03, 1.24, 0.44), (0.08, 0.09, 0.08), SKIN)
    # Head and neck.
    m.box((0, 1.5, 0), (0.1, 0.08, 0.1), SKIN)
    m.box((0, 1.62, 0.01), (0.19, 0.21, 0.21), SKIN)
    if officer:
        m.cylinder((0, 1.75, 0), 0.12, 0.08, s["dark"], sides=10)
        m.box((0, 1.72, 0.13), (0.2, 0.02, 0.09), (0.15, 0.11, 0.07, 1))  # visor
        m.box((-0.26, 0.75, 0.02), (0.05, 0.7, 0.07), (0.15, 0.11, 0.07, 1), rot=(20, 0, 0))  # scabbard
    elif side == "ally":
        # Round and wide: the brim stands out all round.
        m.dome((0, 1.66, 0), 0.15, 0.13, s["helmet"], sides=12, rings=3, brim=0.05)
    else:
        # Tall and close, with a cloth flap hanging at the neck.
        m.dome((0, 1.65, 0), 0.13, 0.16, s["helmet"], sides=10, rings=3, brim=0.01)
        m.box((0, 1.55, -0.13), (0.22, 0.16, 0.02), s["wraps"])
        m.box((0, 1.74, 0.125), (0.04, 0.04, 0.02), (0.85, 0.7, 0.1, 1))  # badge
    if medic:
        for x in (0.29, -0.29):
            m.box((x, 1.36, 0.0), (0.14, 0.1, 0.14), WHITE)
            m.box((x + (0.005 if x > 0 else -0.005), 1.36, 0.0), (0.14, 0.03, 0.06), RED)
            m.box((x + (0.005 if x > 0 else -0.005), 1.36, 0.0), (0.14, 0.07, 0.025), RED)
        m.box((0, 1.74, 0.13), (0.09, 0.08, 0.02), WHITE)
        m.box((0, 1.74, 0.142), (0.07, 0.02, 0.01), RED)
        m.box((0, 1.74, 0.142), (0.02, 0.06, 0.01), RED)
        m.box((0.25, 0.95, -0.05), (0.1, 0.2, 0.22), WHITE)  # satchel
        m.box((0.305, 0.95, -0.05), (0.005, 0.06, 0.14), RED)
    if gunner:
        m.box((0, 1.15, -0.24), (0.3, 0.34, 0.14), STEEL)  # ammunition box on the back
        m.box((0, 1.35, -0.24), (0.08, 0.04, 0.1), STEEL)
    return m


def soldier(file, side, comment, **kind):
    s = SIDES[side]
    nodes = [
        {"name": "Legs", "children": [1, 2]},
        {"name": "LeftLeg", "translation": (-0.11, HIP, 0), "mesh": leg(side, -0.11, s)},
        {"name": "RightLeg", "translation": (0.11, HIP, 0), "mesh": leg(side, 0.11, s)},
        {"name": "Body", "mesh": body(side, s, **kind)},
    ]
    write_glb("models/%s.glb" % file, nodes, comment)


def main():
    soldier("soldier_ally", "ally", "An allied rifleman.")
    soldier("soldier_ally_medic", "ally", "An allied medic.", medic=True)
    soldier("soldier_enemy", "enemy", "An enemy rifleman.")
    soldier("soldier_enemy_medic", "enemy", "An enemy medic.", medic=True)
    soldier("soldier_enemy_gunner", "enemy", "An enemy machine gunner.", gunner=True)
    soldier("soldier_enemy_officer", "enemy", "An enemy officer with a sword.", officer=True)


if __name__ == "__main__":
    run(main, __doc__)
