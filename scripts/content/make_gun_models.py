#!/usr/bin/env python3
"""Writes the guns the player holds in first person (models/guns/) and the hands that hold them
(models/hands/), in the soldiers' low-poly style, and the troops' weapons: the same guns in a
few boxes each (models/troops/: each placed so its muzzle is the troop gun's fire point; the
sword).

Every gun is modelled from its grip (the origin, where the trigger hand closes) forward along +z,
y up, metres; GUNS gives each one's file, its bore height and where its muzzle ends, so the
player template puts its fire point at the model's muzzle. The guns differ in outline as they
do on the weapon list's buttons:
- "M1 Garand": the long wooden semi-automatic rifle, its brass clip showing in the receiver and
  a gas cylinder under the muzzle;
- "M1911": the pistol, slide, hammer and wooden grip;
- "Thompson": the sub-machine gun with its drum, finned barrel, vertical fore grip and stock;
- "Jap Machine": the light machine gun with its curved top magazine, finned barrel and bipod;
- "Type 2": the long bolt-action rifle with its bolt handle and barrel bands.

The hands (models/hands/first_person.glb) are the player's own, in allied olive drab sleeves:
"Left Hand", the hands of every long gun (its own mesh the support hand under the fore-end, its
child "Trigger Hand" the hand on the grip), and "Right Hand", both hands around the pistol. The
"Thompson" carries its own left hand on its fore grip (models/hands/fore_grip.glb), so the
support hand is hidden while it is in use.
"""
from content_files import run
from gltf_writer import Mesh, write_glb

WOOD = (0.52, 0.34, 0.18, 1)
WOOD_DARK = (0.38, 0.24, 0.13, 1)
WALNUT = (0.30, 0.18, 0.10, 1)
STEEL = (0.22, 0.23, 0.25, 1)
STEEL_LIGHT = (0.38, 0.39, 0.41, 1)
BLUED = (0.15, 0.16, 0.19, 1)
BRASS = (0.78, 0.62, 0.26, 1)
SKIN = (0.86, 0.67, 0.52, 1)
SKIN_DARK = (0.76, 0.57, 0.43, 1)
SLEEVE = (0.36, 0.38, 0.22, 1)
CUFF = (0.29, 0.31, 0.17, 1)

# Per gun: its model file, the height of its bore above the grip and the z of its muzzle.
GUNS = {
    "M1 Garand": {"file": "models/guns/m1_garand.glb", "bore": 0.055, "muzzle": 0.98},
    "M1911": {"file": "models/guns/m1911.glb", "bore": 0.06, "muzzle": 0.165},
    "Thompson": {"file": "models/guns/thompson.glb", "bore": 0.035, "muzzle": 0.56},
    "Jap Machine": {"file": "models/guns/jap_machine.glb", "bore": 0.04, "muzzle": 1.02},
    "Type 2": {"file": "models/guns/type_2.glb", "bore": 0.06, "muzzle": 1.06},
}
HANDS = "models/hands/first_person.glb"
FORE_GRIP_HAND = "models/hands/fore_grip.glb"
# Where the long guns' support hand holds them (the fore-end's underside), from the grip.
SUPPORT_Z = 0.27


def one(name, mesh, comment):
    write_glb(GUNS[name]["file"], [{"name": name, "mesh": mesh}], comment)


def garand_mesh():
    g = Mesh()
    g.box((0, -0.035, -0.3), (0.046, 0.12, 0.3), WOOD, rot=(-6, 0, 0))      # butt stock
    g.box((0, -0.06, -0.45), (0.05, 0.15, 0.02), WOOD_DARK, rot=(-6, 0, 0))  # butt plate
    g.box((0, 0.0, -0.07), (0.042, 0.07, 0.16), WOOD)                         # wrist
    g.box((0, -0.045, -0.01), (0.012, 0.035, 0.05), STEEL)                    # trigger guard
    g.box((0, 0.05, 0.05), (0.046, 0.05, 0.24), STEEL)                        # receiver
    g.box((0, 0.079, 0.04), (0.028, 0.012, 0.07), BRASS)                      # the clip of eight
    g.box((0, 0.09, -0.06), (0.03, 0.035, 0.025), STEEL)                      # aperture sight
    g.box((0, 0.025, 0.42), (0.05, 0.05, 0.5), WOOD)                          # fore-end
    g.box((0, 0.065, 0.35), (0.04, 0.025, 0.3), WOOD_DARK)                    # hand guard
    g.box((0, 0.02, 0.55), (0.054, 0.056, 0.02), STEEL)                       # barrel band
    g.tube((0, 0.055, 0.17), (0, 0.055, 0.98), 0.012, STEEL, sides=6)          # barrel
    g.box((0, 0.036, 0.9), (0.026, 0.024, 0.12), STEEL)                       # gas cylinder
    g.box((0, 0.082, 0.95), (0.008, 0.03, 0.012), STEEL)                      # front sight
    return g


def garand():
    g = garand_mesh()
    one("M1 Garand", g, "M1 Garand: long wooden stock, brass clip in the receiver, gas cylinder under the muzzle. "
                        "Grip at the origin, muzzle at z = 0.98.")


def m1911_mesh():
    g = Mesh()
    g.box((0, 0.06, 0.055), (0.03, 0.032, 0.22), BLUED)                       # slide
    for z in (-0.03, -0.018, -0.006):
        g.box((0, 0.06, z), (0.032, 0.028, 0.004), STEEL)                     # grip serrations
    g.box((0, 0.036, 0.05), (0.027, 0.018, 0.17), STEEL)                      # frame
    g.box((0, -0.03, -0.02), (0.03, 0.11, 0.045), WALNUT, rot=(14, 0, 0))    # grip
    g.box((0, -0.005, 0.03), (0.01, 0.035, 0.04), STEEL)                      # trigger guard
    g.box((0, 0.072, -0.06), (0.012, 0.025, 0.014), STEEL, rot=(30, 0, 0))   # hammer
    g.box((0, 0.08, 0.15), (0.006, 0.012, 0.012), STEEL)                      # front sight
    g.box((0, 0.08, -0.035), (0.022, 0.012, 0.01), STEEL)                     # rear sight
    return g


def m1911():
    g = m1911_mesh()
    one("M1911", g, "M1911 pistol: slide, hammer and a wooden grip. Grip at the origin, muzzle at z = 0.165.")


def thompson_mesh():
    g = Mesh()
    g.box((0, 0.035, 0.08), (0.05, 0.065, 0.3), STEEL)                        # receiver
    g.box((0, 0.075, 0.06), (0.016, 0.018, 0.03), STEEL_LIGHT)                # cocking knob
    g.box((0, 0.08, -0.04), (0.028, 0.025, 0.02), STEEL)                      # rear sight
    g.tube((0, 0.035, 0.23), (0, 0.035, 0.5), 0.016, STEEL, sides=6)           # barrel
    for z in (0.26, 0.29, 0.32, 0.35, 0.38):
        g.tube((0, 0.035, z), (0, 0.035, z + 0.012), 0.026, STEEL_LIGHT, sides=8)  # cooling fins
    g.box((0, 0.038, 0.53), (0.034, 0.034, 0.06), STEEL)                      # compensator
    g.cylinder((0, -0.06, 0.12), 0.085, 0.055, STEEL, sides=12, rot=(0, 0, 90))  # drum
    g.cylinder((0, -0.06, 0.12), 0.03, 0.065, STEEL_LIGHT, sides=8, rot=(0, 0, 90))
    g.box((0, -0.045, 0.3), (0.032, 0.1, 0.04), WOOD, rot=(10, 0, 0))        # fore grip
    g.box((0, -0.035, -0.03), (0.03, 0.09, 0.045), WOOD, rot=(12, 0, 0))     # pistol grip
    g.box((0, -0.012, 0.02), (0.01, 0.03, 0.04), STEEL)                       # trigger guard
    g.box((0, -0.015, -0.24), (0.042, 0.1, 0.3), WOOD, rot=(-8, 0, 0))       # stock
    return g


def thompson():
    g = thompson_mesh()
    one("Thompson", g, "Thompson: drum magazine, finned barrel, vertical fore grip and a wooden stock. Grip at the "
                       "origin, muzzle at z = 0.56.")


def jap_machine_mesh():
    g = Mesh()
    g.box((0, 0.035, 0.1), (0.06, 0.08, 0.42), STEEL)                         # receiver
    g.box((0, 0.105, 0.14), (0.024, 0.07, 0.075), STEEL_LIGHT, rot=(-20, 0, 0))  # curved top magazine
    g.box((0, 0.145, 0.162), (0.025, 0.03, 0.065), STEEL_LIGHT, rot=(-40, 0, 0))
    g.tube((0, 0.04, 0.31), (0, 0.04, 0.68), 0.028, STEEL, sides=8)            # finned barrel
    for z in (0.35, 0.42, 0.49, 0.56, 0.63):
        g.tube((0, 0.04, z), (0, 0.04, z + 0.015), 0.036, STEEL_LIGHT, sides=8)
    g.tube((0, 0.04, 0.68), (0, 0.04, 1.02), 0.012, STEEL, sides=6)            # barrel
    g.box((0, 0.04, 0.99), (0.03, 0.03, 0.05), STEEL)                         # flash hider
    g.box((0, 0.09, 0.36), (0.012, 0.05, 0.1), STEEL)                         # carrying handle
    g.tube((0.01, 0.02, 0.72), (0.09, -0.2, 0.84), 0.008, STEEL, sides=5)     # bipod
    g.tube((-0.01, 0.02, 0.72), (-0.09, -0.2, 0.84), 0.008, STEEL, sides=5)
    g.box((0, -0.035, -0.02), (0.03, 0.09, 0.045), WOOD_DARK, rot=(14, 0, 0))  # pistol grip
    g.box((0, -0.005, -0.27), (0.045, 0.11, 0.3), WOOD_DARK, rot=(-8, 0, 0))  # stock
    return g


def jap_machine():
    g = jap_machine_mesh()
    one("Jap Machine", g, "A light machine gun: curved top magazine, finned barrel, carrying handle and bipod. Grip "
                          "at the origin, muzzle at z = 1.02.")


def type_2_mesh():
    g = Mesh()
    g.box((0, -0.035, -0.3), (0.044, 0.115, 0.32), WOOD_DARK, rot=(-7, 0, 0))  # butt stock
    g.box((0, 0.0, -0.06), (0.04, 0.065, 0.16), WOOD_DARK)                       # wrist
    g.box((0, -0.045, 0.0), (0.012, 0.035, 0.045), STEEL)                        # trigger guard
    g.box((0, 0.058, 0.04), (0.04, 0.045, 0.2), STEEL)                           # receiver
    g.tube((0.02, 0.066, -0.02), (0.09, 0.05, -0.03), 0.006, STEEL, sides=5)     # bolt handle
    g.box((0.095, 0.048, -0.03), (0.022, 0.022, 0.022), STEEL_LIGHT)            # its knob
    g.box((0, 0.0, 0.06), (0.04, 0.03, 0.08), STEEL)                            # magazine floor plate
    g.box((0, 0.03, 0.45), (0.046, 0.05, 0.62), WOOD_DARK)                      # fore-end
    for z in (0.45, 0.74):
        g.box((0, 0.035, z), (0.05, 0.06, 0.02), STEEL)                         # barrel bands
    g.tube((0, 0.06, 0.14), (0, 0.06, 1.06), 0.011, STEEL, sides=6)              # barrel
    g.box((0, 0.085, 1.02), (0.008, 0.028, 0.012), STEEL)                       # front sight
    g.box((0, 0.09, 0.2), (0.026, 0.018, 0.05), STEEL)                          # rear sight
    return g


def type_2():
    g = type_2_mesh()
    one("Type 2", g, "A long bolt-action rifle: bolt handle, barrel bands, dark wooden stock. Grip at the origin, "
                     "muzzle at z = 1.06.")


def fingers(m, base, step, count, size, color, rot=None):
    """`count` finger blocks side by side from `base`, `step` apart."""
    for i in range(count):
        m.box((base[0] + step[0] * i, base[1] + step[1] * i, base[2] + step[2] * i), size, color, rot=rot)


def forearm(m, wrist, elbow):
    m.tube(wrist, elbow, 0.043, SLEEVE, end_radius=0.055, sides=7)
    t = 0.12
    cuff_end = tuple(wrist[i] + (elbow[i] - wrist[i]) * t for i in range(3))
    m.tube(wrist, cuff_end, 0.047, CUFF, sides=7)


def trigger_hand(m, grip_z):
    """The right hand closed round a long gun's wrist, its forefinger on the trigger."""
    m.box((0.036, -0.005, grip_z - 0.05), (0.028, 0.085, 0.1), SKIN)            # back of the hand
    fingers(m, (-0.002, -0.05, grip_z - 0.02), (0, -0.0, -0.026), 3, (0.075, 0.026, 0.024), SKIN_DARK)
    m.box((0.0, -0.035, grip_z + 0.03), (0.018, 0.016, 0.05), SKIN, rot=(20, 0, 0))  # forefinger
    m.box((-0.012, 0.04, grip_z - 0.06), (0.05, 0.02, 0.05), SKIN, rot=(0, 30, 0))   # thumb over the top
    m.box((0.03, -0.02, grip_z - 0.11), (0.05, 0.06, 0.05), SKIN)                # wrist
    forearm(m, (0.035, -0.03, grip_z - 0.13), (0.13, -0.3, grip_z - 0.5))


def support_hand(m, z):
    """The left hand under a fore-end, palm up, fingers round its right side, thumb on its left."""
    m.box((0.0, -0.02, z), (0.075, 0.03, 0.1), SKIN)                            # palm
    fingers(m, (0.038, 0.012, z - 0.03), (0, 0, 0.025), 4, (0.02, 0.045, 0.021), SKIN_DARK)
    m.box((-0.036, 0.012, z - 0.01), (0.018, 0.04, 0.07), SKIN, rot=(0, 10, 0))  # thumb
    m.box((-0.02, -0.035, z - 0.065), (0.06, 0.045, 0.05), SKIN)                # wrist
    forearm(m, (-0.03, -0.045, z - 0.08), (-0.2, -0.3, z - 0.42))


def pistol_hands():
    """Both hands round the pistol's grip: the right closed on it, the left cupped under and
    round it from the other side."""
    m = Mesh()
    m.box((0.03, -0.03, -0.025), (0.025, 0.1, 0.07), SKIN, rot=(14, 0, 0))      # right: back of the hand
    m.box((0.0, 0.036, -0.055), (0.04, 0.018, 0.035), SKIN)                     # web over the tang
    m.box((0.006, 0.012, 0.035), (0.016, 0.014, 0.04), SKIN)                    # forefinger on the trigger
    fingers(m, (-0.004, -0.015, 0.012), (0, -0.024, -0.006), 3, (0.06, 0.022, 0.022), SKIN_DARK)
    m.box((-0.036, -0.04, -0.02), (0.028, 0.09, 0.075), SKIN, rot=(14, 0, 0))   # left: palm on the far side
    fingers(m, (-0.01, -0.02, 0.035), (0, -0.024, -0.004), 3, (0.07, 0.022, 0.022), SKIN)
    m.box((-0.02, 0.03, -0.005), (0.03, 0.016, 0.05), SKIN, rot=(0, -15, 0))    # left thumb along the frame
    forearm(m, (0.03, -0.06, -0.08), (0.16, -0.3, -0.42))
    forearm(m, (-0.04, -0.07, -0.07), (-0.22, -0.3, -0.38))
    return m


def hands():
    support = Mesh()
    support_hand(support, SUPPORT_Z)
    trigger = Mesh()
    trigger_hand(trigger, 0.0)
    write_glb(HANDS, [
        {"name": "Left Hand", "mesh": support, "children": [1]},
        {"name": "Trigger Hand", "mesh": trigger},
        {"name": "Right Hand", "mesh": pistol_hands()},
    ], "The player's hands in first person, each node with its origin at its gun's grip: \"Left Hand\" (the support "
       "hand under a long gun's fore-end) with \"Trigger Hand\" (the right hand on the grip), and \"Right Hand\" (both "
       "hands round the pistol).")
    fore = Mesh()
    fore.box((0.03, -0.05, 0.3), (0.025, 0.08, 0.06), SKIN, rot=(10, 0, 0))    # back of the hand, right side
    fingers(fore, (-0.004, -0.02, 0.33), (0, -0.024, -0.004), 3, (0.06, 0.022, 0.022), SKIN_DARK)
    fore.box((-0.02, -0.0, 0.285), (0.03, 0.016, 0.045), SKIN, rot=(0, -20, 0))  # thumb
    forearm(fore, (-0.01, -0.09, 0.27), (-0.2, -0.32, -0.05))
    write_glb(FORE_GRIP_HAND, [{"name": "Fore Grip Hand", "mesh": fore}],
              "The left hand on the Thompson's vertical fore grip (the Thompson's own; origin at the gun's grip).")


# ---------------------------------------------------------------- the troops' weapons

# A troop's gun turns its aim point towards its target and fires from a point a fixed way ahead
# of it (0.65 m for long guns, 0.325 m for the pistol); each model is made in the aim point's
# frame, its bore on the z axis and its muzzle at that point. Seen from tens of metres among
# dozens of troops, they keep each gun's outline in a few boxes (a tenth of the triangles of the
# player's), and long guns are drawn at 0.7 of the player's size so that from the muzzle back
# their grip lands in the soldier model's hands.
TROOP_MUZZLE = {"long": 0.65, "pistol": 0.325}
TROOP_WEAPONS = {
    "rifle_ally": "models/troops/rifle_ally.glb",
    "rifle_enemy": "models/troops/rifle_enemy.glb",
    "rifle_bayonet": "models/troops/rifle_bayonet.glb",
    "pistol": "models/troops/pistol.glb",
    "machine_gun": "models/troops/machine_gun.glb",
    "sword": "models/troops/sword.glb",
}


def troop_rifle(m, wood, muzzle, length):
    """Stock, fore-end, receiver and barrel, the muzzle at z = `muzzle`, the butt `length` behind it."""
    butt = muzzle - length
    m.box((0, -0.03, butt + 0.12), (0.032, 0.075, 0.24), wood, rot=(-6, 0, 0))            # butt stock
    m.box((0, -0.012, butt + 0.24 + (length - 0.42) / 2), (0.034, 0.036, length - 0.42), wood)  # fore-end
    m.box((0, 0.0, butt + 0.33), (0.034, 0.04, 0.17), STEEL)                              # receiver
    m.box((0, 0, muzzle - 0.13), (0.016, 0.016, 0.26), STEEL)                             # barrel


def sword_mesh(length):
    """A sword held forward, its hilt at z = -length / 2 (the blade's trigger centred on it)."""
    m = Mesh()
    back = -length / 2
    m.box((0, 0, back + 0.12), (0.03, 0.035, 0.24), (0.12, 0.09, 0.07, 1))  # wrapped hilt
    m.box((0, 0, back + 0.25), (0.08, 0.08, 0.014), BRASS)                  # guard
    blade = length - 0.26
    m.box((0, 0.006, back + 0.26 + blade / 2), (0.01, 0.032, blade), STEEL_LIGHT, taper=0.7)
    return m


def troop_weapons():
    z = TROOP_MUZZLE["long"]
    rifle = Mesh()
    troop_rifle(rifle, WOOD, z, 0.78)
    write_glb(TROOP_WEAPONS["rifle_ally"], [{"name": "Rifle", "mesh": rifle}],
              "An allied soldier's rifle (the M1 Garand's outline), its muzzle 0.65 m ahead of the origin (the gun's "
              "aim point).")
    rifle = Mesh()
    troop_rifle(rifle, WOOD_DARK, z, 0.86)
    write_glb(TROOP_WEAPONS["rifle_enemy"], [{"name": "Rifle", "mesh": rifle}],
              "An enemy soldier's long bolt-action rifle, its muzzle 0.65 m ahead of the origin.")
    rifle = Mesh()
    troop_rifle(rifle, WOOD_DARK, z, 0.86)
    rifle.box((0, -0.02, z + 0.12), (0.006, 0.018, 0.26), STEEL_LIGHT, taper=0.5)  # the bayonet
    write_glb(TROOP_WEAPONS["rifle_bayonet"], [{"name": "Rifle", "mesh": rifle}],
              "An enemy charger's rifle with its bayonet fixed, its muzzle 0.65 m ahead of the origin.")
    pistol = Mesh()
    pz = TROOP_MUZZLE["pistol"]
    pistol.box((0, 0, pz - 0.1), (0.03, 0.032, 0.2), BLUED)                                # slide
    pistol.box((0, -0.07, pz - 0.17), (0.03, 0.11, 0.045), WALNUT, rot=(14, 0, 0))        # grip
    write_glb(TROOP_WEAPONS["pistol"], [{"name": "Pistol", "mesh": pistol}],
              "A medic's pistol, its muzzle 0.325 m ahead of the origin.")
    mg = Mesh()
    mg.box((0, -0.005, z - 0.62), (0.04, 0.075, 0.22), WOOD_DARK, rot=(-8, 0, 0))         # stock
    mg.box((0, 0, z - 0.38), (0.045, 0.055, 0.28), STEEL)                                 # receiver
    mg.box((0, 0.07, z - 0.38), (0.02, 0.08, 0.06), STEEL_LIGHT, rot=(-25, 0, 0))         # top magazine
    mg.box((0, 0, z - 0.16), (0.042, 0.042, 0.18), STEEL_LIGHT)                           # finned jacket
    mg.box((0, 0, z - 0.04), (0.014, 0.014, 0.08), STEEL)                                 # barrel
    mg.box((0, -0.08, z - 0.12), (0.09, 0.14, 0.008), STEEL, taper=0.15)                  # bipod
    write_glb(TROOP_WEAPONS["machine_gun"], [{"name": "Machine Gun", "mesh": mg}],
              "A machine gunner's light machine gun (top magazine, finned barrel, bipod), its muzzle 0.65 m ahead of "
              "the origin.")
    write_glb(TROOP_WEAPONS["sword"], [{"name": "Sword", "mesh": sword_mesh(1.1)}],
              "A sword charger's sword, 1.1 m from the hilt's end to the point, centred on the origin.")


def main():
    troop_weapons()
    garand()
    m1911()
    thompson()
    jap_machine()
    type_2()
    hands()


if __name__ == "__main__":
    run(main, __doc__)
