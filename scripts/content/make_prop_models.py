#!/usr/bin/env python3
"""Writes the props of content/models/ in the soldiers' low-poly style: sandbags, a crate,
barbed wire, a ruined house, trees and bushes, a truck, a vehicle with a turret (nodes "Hull" and
"Turret"). Metres. The player's guns and hands are make_gun_models.py's."""
import math

from content_files import run
from gltf_writer import Mesh, write_glb

SAND = (0.70, 0.62, 0.44, 1)
SAND_DARK = (0.60, 0.52, 0.36, 1)
WOOD = (0.50, 0.35, 0.20, 1)
WOOD_DARK = (0.36, 0.25, 0.14, 1)
STEEL = (0.26, 0.27, 0.28, 1)
STEEL_LIGHT = (0.42, 0.43, 0.44, 1)
WALL = (0.70, 0.66, 0.58, 1)
WALL_DARK = (0.55, 0.51, 0.45, 1)
LEAF = (0.24, 0.40, 0.16, 1)
LEAF_DARK = (0.18, 0.31, 0.12, 1)
BARK = (0.33, 0.24, 0.16, 1)
OLIVE = (0.30, 0.34, 0.20, 1)
OLIVE_DARK = (0.22, 0.25, 0.15, 1)
TYRE = (0.10, 0.10, 0.10, 1)
TAN = (0.58, 0.52, 0.36, 1)
WHITE = (0.92, 0.92, 0.88, 1)


def one(rel, name, mesh, comment):
    write_glb(rel, [{"name": name, "mesh": mesh}], comment)


def sandbags():
    m = Mesh()
    for row in range(3):
        y = 0.15 + row * 0.28
        off = 0.25 if row % 2 else 0.0
        n = 6 if row % 2 else 6
        for i in range(n):
            x = -1.5 + 0.25 + off + i * 0.5
            if x > 1.3:
                continue
            m.box((x, y, 0), (0.48, 0.28 - 0.02 * row, 1.1 - 0.15 * row), SAND if (i + row) % 2 else SAND_DARK, taper=0.85)
    one("models/sandbags.glb", "Sandbags", m, "A sandbag wall 3 m long, 0.9 m high, 1.2 m deep, standing on y = 0.")


def crate():
    m = Mesh()
    m.box((0, 0.5, 0), (1, 1, 1), WOOD)
    for y in (0.06, 0.94):
        for z in (-0.505, 0.505):
            m.box((0, y, z), (1.02, 0.1, 0.02), WOOD_DARK)
        for x in (-0.505, 0.505):
            m.box((x, y, 0), (0.02, 0.1, 1.02), WOOD_DARK)
    m.box((0, 0.5, -0.51), (0.08, 1.0, 0.02), WOOD_DARK, rot=(0, 0, 45))
    m.box((0, 0.5, 0.51), (0.08, 1.0, 0.02), WOOD_DARK, rot=(0, 0, 45))
    one("models/crate.glb", "Crate", m, "A 1 m wooden crate on y = 0.")


def barbed_wire():
    m = Mesh()
    for x in (-2, 0, 2):
        m.box((x, 0.55, 0), (0.06, 1.1, 0.06), WOOD_DARK, rot=(0, 0, 8 if x else 0))
    for i in range(16):
        a = i * math.pi / 2
        x = -2 + i * 0.25
        m.box((x + 0.125, 0.5 + 0.3 * math.sin(a), 0.3 * math.cos(a)), (0.28, 0.015, 0.015), STEEL_LIGHT,
              rot=(0, 0, 30 * math.cos(a)))
    for y in (0.3, 0.75, 1.0):
        m.box((0, y, 0), (4.0, 0.012, 0.012), STEEL_LIGHT)
    one("models/barbed_wire.glb", "Barbed Wire", m, "Posts and coils of wire, 4 m along x.")


def ruined_house():
    m = Mesh()
    # Walls 8 x 6 m, broken down in steps; a doorway and window gaps.
    for x0, x1, top in [(-4, -2.5, 3.2), (-2.5, -1, 2.6), (-1, 0.2, 1.4), (1.4, 3, 2.2), (3, 4, 3.0)]:
        m.box(((x0 + x1) / 2, top / 2, 3), (x1 - x0, top, 0.35), WALL)
    m.box((0.8, 2.2, 3), (1.2, 0.8, 0.35), WALL_DARK)  # above the doorway
    for z0, z1, top in [(-3, -1, 3.4), (-1, 0.5, 2.2), (0.5, 3, 3.1)]:
        m.box((-4, top / 2, (z0 + z1) / 2), (0.35, top, z1 - z0), WALL)
        m.box((4, top / 2 * 0.7, (z0 + z1) / 2), (0.35, top * 0.7, z1 - z0), WALL_DARK)
    m.box((0, 0.5, -3), (8.35, 1.0, 0.35), WALL)
    m.box((-2.5, 2.0, -3), (3.35, 2.0, 0.35), WALL)
    # Rubble and a fallen beam.
    for i, (x, z, s) in enumerate([(1.5, -1.5, 0.8), (2.3, -0.8, 0.5), (-1.2, 0.6, 0.6), (0.6, 1.6, 0.4), (-2.8, -2, 0.7)]):
        m.box((x, s / 3, z), (s, s / 1.5, s * 0.8), WALL_DARK if i % 2 else WALL, rot=(0, 25 * i, 0), taper=0.6)
    m.box((0, 1.2, -0.5), (0.2, 0.2, 6.5), WOOD_DARK, rot=(22, 30, 0))
    one("models/ruined_house.glb", "Ruined House", m, "A shelled house 8 x 6 m: broken walls, rubble, a fallen beam.")


def tree(file, height, spread):
    m = Mesh()
    m.cylinder((0, height * 0.25, 0), 0.18, height * 0.5, BARK, sides=6, top_radius=0.12)
    for i, (y, r) in enumerate([(0.45, 1.0), (0.62, 0.8), (0.78, 0.55)]):
        m.cylinder((0, height * y, 0), spread * r, height * 0.28, LEAF if i % 2 else LEAF_DARK, sides=7, top_radius=0.05)
    one("models/%s.glb" % file, "Tree", m, "A tree %.0f m tall." % height)


def bush():
    m = Mesh()
    for i, (x, z, r) in enumerate([(0, 0, 0.7), (0.5, 0.3, 0.5), (-0.45, 0.2, 0.55), (0.1, -0.45, 0.5)]):
        m.dome((x, 0, z), r, r * 1.1, LEAF if i % 2 else LEAF_DARK, sides=7, rings=2)
    one("models/bush.glb", "Bush", m, "A low bush about 2 m across.")


def wheel(m, x, z, r=0.45):
    m.cylinder((x, r, z), r, 0.3, TYRE, sides=8, rot=(0, 0, 90))


def truck():
    m = Mesh()
    m.box((0, 0.85, 1.9), (2.1, 1.0, 1.4), OLIVE)            # bonnet
    m.box((0, 1.55, 0.9), (2.2, 1.3, 1.1), OLIVE_DARK)       # cab
    m.box((0, 1.8, 1.47), (1.8, 0.5, 0.04), (0.2, 0.25, 0.3, 1))  # windscreen
    m.box((0, 0.75, -1.3), (2.3, 0.3, 3.6), OLIVE_DARK)      # bed
    for x in (-1.12, 1.12):
        m.box((x, 1.1, -1.3), (0.06, 0.5, 3.6), OLIVE)
    m.box((0, 1.9, -1.3), (2.3, 1.3, 3.6), TAN, taper=0.95)  # canvas
    for z in (1.8, -0.6, -2.2):
        for x in (-1.0, 1.0):
            wheel(m, x, z)
    one("models/truck.glb", "Truck", m, "A canvas-covered army truck 6 m long, facing +z.")


def tank_hull():
    hull = Mesh()
    hull.box((0, 0.75, 0), (2.8, 0.8, 5.2), OLIVE, taper=0.9)
    hull.box((0, 1.2, 0.3), (2.2, 0.3, 3.2), OLIVE_DARK)
    for x in (-1.45, 1.45):
        hull.box((x, 0.5, 0), (0.55, 0.9, 5.4), TYRE)
        for z in (-1.8, -0.6, 0.6, 1.8):
            hull.cylinder((x, 0.45, z), 0.38, 0.57, STEEL, sides=8, rot=(0, 0, 90))
    return hull


def tank_turret():
    turret = Mesh()
    turret.cylinder((0, 0.3, 0), 1.0, 0.6, OLIVE_DARK, sides=8, top_radius=0.8)
    turret.box((0, 0.3, 0.95), (0.45, 0.4, 0.5), OLIVE)
    turret.cylinder((0.3, 0.7, -0.2), 0.25, 0.2, STEEL, sides=6)
    return turret


def star(m, centre, right, up, out, radius, color):
    """A five-pointed star on a face: `right` and `up` span the face (unit), `out` its outward normal."""
    def at(a, r):
        x, y = math.sin(a) * r, math.cos(a) * r
        return tuple(centre[i] + right[i] * x + up[i] * y for i in range(3))
    inner = radius * 0.38
    for k in range(5):
        a = 2 * math.pi * k / 5
        m.tri(at(a, radius), at(a + math.pi / 5, inner), at(a - math.pi / 5, inner), color, out)
        m.tri(centre, at(a + math.pi / 5, inner), at(a - math.pi / 5, inner), color, out)


def tank():
    write_glb("models/vehicle.glb", [{"name": "Hull", "mesh": tank_hull()},
                                     {"name": "Turret", "translation": (0, 1.35, 0.3), "mesh": tank_turret()}],
              "A light tank 5 m long; its turret a node of its own beside the hull, so that the object that turns "
              "it can be the turret itself. Its gun is the turret's own.")
    # The player's own tank: the same tank with the allies' white stars, its turret where the
    # player's tank template turns it (a ring under it meets the deck), the gun the template's.
    hull = tank_hull()
    lean = math.atan2(0.13, 0.8)  # the glacis leans back with the hull's taper
    star(hull, (0, 0.75, 2.472), (1, 0, 0), (0, math.cos(lean), -math.sin(lean)), (0, math.sin(lean), math.cos(lean)),
         0.3, WHITE)
    star(hull, (0, 1.152, -1.82), (1, 0, 0), (0, 0, 1), (0, 1, 0), 0.4, WHITE)  # on the engine deck
    turret = tank_turret()
    turret.cylinder((0, -0.1, 0), 0.85, 0.22, OLIVE_DARK, sides=8)
    lean = math.atan2(0.185, 0.6)
    for side in (-1, 1):
        star(turret, (side * 0.838, 0.3, 0), (0, 0, -side), (-side * math.sin(lean), math.cos(lean), 0),
             (side * math.cos(lean), math.sin(lean), 0), 0.2, WHITE)
    write_glb("models/player_tank.glb", [{"name": "Hull", "mesh": hull},
                                         {"name": "Turret", "translation": (0, 1.55, -0.2), "mesh": turret}],
              "The player's tank: the light tank with the allies' white stars on hull and turret, its turret node at "
              "the player tank's turning turret.")


def main():
    sandbags()
    crate()
    barbed_wire()
    ruined_house()
    tree("tree", 7, 2.4)
    tree("tree_small", 4.5, 1.6)
    bush()
    truck()
    tank()


if __name__ == "__main__":
    run(main, __doc__)
