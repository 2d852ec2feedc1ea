#!/usr/bin/env python3
"""Writes the player's tank and its range: the tank template (templates/player/tank.json) with its
hull, tracks, turret and gun camera, cannon, health bar and the level's FadeGUI; the burning wreck
it leaves (templates/player/tank_wreck.json); the cannon's shell and the blast it makes
(templates/player/tank_shell.json, templates/player/tank_blast.json); the tank's HUD skin
(skins/tank_hud.json) with its pictures (textures/tank/); the cannon's and the blast's sounds; the
"Tank Range" scene (scenes/tank_range.json) and its input script (input/tank_range.json).

Run from anywhere: python3 scripts/content/make_tank.py [--out CONTENT_DIR]
Deterministic: the same script writes the same bytes. Reads the troop templates (run after
make_troop_templates.py).
"""
import math
import os
import random

import content_files
import make_mission
import make_player
import make_sounds
from make_player import Objects, place, solid

TANK_LAYER = 8  # as the player on foot: outside the aim ray's layers


# ---------------------------------------------------------------- pictures

RED = (176, 38, 28, 240)
RED_DOWN = (120, 20, 15, 245)
CREAM = (238, 228, 196, 255)
make_mission.GLYPHS.setdefault("F", ["11111", "10000", "10000", "11110", "10000", "10000", "10000"])


def pictures():
    t = "textures/tank/"
    disc, ring, union = make_player.disc, make_player.ring, make_player.union
    arrows = union(make_player.tri(-0.14, -0.62, 0.14, -0.62, 0, -0.84), make_player.tri(-0.14, 0.62, 0.14, 0.62, 0, 0.84),
                   make_player.tri(-0.62, -0.14, -0.62, 0.14, -0.84, 0), make_player.tri(0.62, -0.14, 0.62, 0.14, 0.84, 0))
    make_player.icon(t + "stick_base.png", 128, [(disc(0, 0, 0.96), (20, 24, 20, 110)),
                                                (ring(0, 0, 0.92, 0.06), (240, 240, 230, 220)),
                                                (arrows, (240, 240, 230, 230))])
    make_player.icon(t + "stick_knob.png", 64, [(disc(0, 0, 0.92), (210, 200, 150, 225)),
                                               (ring(0, 0, 0.8, 0.12), (70, 76, 46, 230))])
    fire_button("textures/tank/fire.png", RED)
    fire_button("textures/tank/fire_down.png", RED_DOWN)


def fire_button(rel, fill, size=160):
    """A round button with a white rim and the word FIRE across it."""
    word = "FIRE"
    cell = size * 0.62 / make_mission.text_width(word, 1)
    cov = make_mission.text_coverage(word, cell, (size - make_mission.text_width(word, cell)) / 2, (size - 7 * cell) / 2)

    def px(x, y):
        u, v = (x + 0.5) / size * 2 - 1, (y + 0.5) / size * 2 - 1
        d = math.hypot(u, v)
        inside = max(0.0, min(1.0, (0.96 - d) * size / 2 + 0.5))
        if inside <= 0:
            return (0, 0, 0, 0)
        shade = 1.0 - 0.2 * (v + 1) / 2
        c = (fill[0] * shade, fill[1] * shade, fill[2] * shade, fill[3] * inside)
        rim = max(0.0, min(1.0, 1 - abs(d - 0.88) * size / 2 / 3))
        c = make_mission.over(c, CREAM, rim * inside)
        return make_mission.over(c, CREAM, cov(x, y))
    make_mission.write_png(rel, size, size, px)


def skin():
    def style(texture, active=None):
        s = {"normal": {"texture": texture, "background": [1, 1, 1, 0]}}
        if active:
            s["active"] = {"texture": active, "background": [1, 1, 1, 0]}
        return s
    t = "textures/tank/"
    make_player.write("skins/tank_hud.json", {
        "comment": "The tank's HUD: the stick (drive and steer) and the fire button. Written by scripts/content/make_tank.py.",
        "styles": {
            "AnalogBackground": style(t + "stick_base.png"),
            "AnalogStick": style(t + "stick_knob.png"),
            "Fire": style(t + "fire.png", t + "fire_down.png"),
        }})


# ---------------------------------------------------------------- sounds

def sounds():
    rnd = random.Random(16)
    rate = 22050
    cannon = []
    for i in range(int(rate * 0.6)):
        t = i / rate
        noise = rnd.uniform(-1, 1) * math.exp(-t * 14)
        boom = math.sin(2 * math.pi * (48 - 20 * t) * t) * math.exp(-t * 5)
        cannon.append((0.5 * noise + 0.7 * boom,))
    make_sounds.write_wav("cannon.wav", rate, 1, 16, cannon)
    blast = []
    low = 0.0
    for i in range(int(rate * 1.0)):
        t = i / rate
        low += (rnd.uniform(-1, 1) - low) * 0.08  # a rumble: noise through a simple low-pass
        blast.append(((0.9 * low * 3 + 0.3 * rnd.uniform(-1, 1) * math.exp(-t * 30)) * math.exp(-t * 3.5),))
    make_sounds.write_wav("explosion.wav", rate, 1, 16, blast)


# ---------------------------------------------------------------- templates

def mesh(o, name, parent, position, scale, material, shape="Box", rotation=None):
    return o.mesh(name, parent, position, scale, "materials/%s.json" % material, mesh=shape, rotation=rotation)


def tank_objects():
    o = Objects()
    root = o.add("Player Tank", tag="Ally", layer=TANK_LAYER)
    # The tank's model (scripts/content/make_prop_models.py) gives the hull and dresses the
    # turret written here, found by its name; the cannon is the template's own.
    turret = o.add("Turret", root, position=[0, 1.55, -0.2])
    cannon = o.add("Cannon", turret, position=[0, 0.35, 1.1])
    mesh(o, "Barrel", cannon, [0, 0, 1.2], [0.18, 0.18, 2.4], "metal")
    muzzle = o.add("Muzzle", cannon, position=[0, 0, 2.55])
    o.component(cannon, {"type": "Gun", "aimPoint": {"ref": cannon}, "firePoints": [{"ref": muzzle}],
                         "bullet": "templates/player/tank_shell.json", "bulletDamage": 12, "shotsPerMinute": 20,
                         "ammoPerMag": 6, "bulletSpread": 0.3, "muzzleFlash": "templates/effects/muzzle_flash.json"})
    o.component(cannon, {"type": "AudioSource", "clip": "sounds/cannon.wav", "volume": 1})
    # The gun camera sits behind and above the turret and turns and tilts with it.
    camera = o.add("Gun Camera", turret, position=[0, 2.3, -5.5], rotation=[12, 0, 0], components=[
        {"type": "Camera", "fieldOfView": 60, "nearClip": 0.1, "farClip": 600}])
    # The health bar: a cut-out quad low in the view whose texture fades out along its length.
    o.add("Health Bar", camera, position=[-0.22, -0.2, 0.5], scale=[0.2, 0.014, 1], components=[
        {"type": "MeshRenderer", "mesh": "Quad", "material": "materials/health_bar.json"}])
    o.add("FadeGUI", root, components=[
        {"type": "FadeGUI", "skin": "skins/fade_gui.json", "loadSkin": "skins/loading.json", "pT": {"ref": root}}])
    o.objects[root - 1]["components"] = [
        {"type": "ModelInstance", "model": "models/player_tank.glb"},
        {"type": "CharacterMover", "radius": 1.3, "height": 2.6, "slopeLimit": 30, "stepOffset": 0.4,
         "center": [0, 1.3, 0]},
        {"type": "PlayerTank", "maxHealth": 40, "deathPrefab": "templates/player/tank_wreck.json",
         "healthMat": "materials/health_bar.json", "moveSpeed": 6, "upDownRange": 12, "xAngleTank": 0,
         "xAngleTurret": 0, "yAngle": 0, "skin": "skins/tank_hud.json", "currentGun": {"ref": cannon},
         "cam": {"ref": turret}},
    ]
    return o


def wreck_objects():
    o = Objects()
    # The tank's own model, burnt dark (the hull and turret written here keep their material), its
    # turret knocked askew.
    root = o.add("Tank Wreck", components=[{"type": "DestroyByTime", "lifetime": 20},
                                           {"type": "ModelInstance", "model": "models/player_tank.glb"}])
    o.add("Hull", root, rotation=[0, 4, 3], components=[{"type": "MeshRenderer", "material": "materials/troop_burnt.json"}])
    o.add("Turret", root, position=[0.4, 1.5, -0.6], rotation=[10, 30, 8],
          components=[{"type": "MeshRenderer", "material": "materials/troop_burnt.json"}])
    o.add("Fire", root, position=[0, 1.8, 0], scale=[2.2, 2.6, 2.2], components=[
        {"type": "MeshRenderer", "mesh": "Sphere", "material": "materials/troop_fire.json"},
        {"type": "AudioSource", "clip": "sounds/explosion.wav", "playOnAwake": True}])
    return o


def shell_objects():
    o = Objects()
    o.add("Tank Shell", layer=4, scale=[0.16, 0.16, 0.4], components=[
        {"type": "Rigidbody", "mass": 1, "useGravity": True, "continuous": True},
        {"type": "SphereCollider", "radius": 0.5},
        {"type": "Bullet", "sandEffect": "templates/player/tank_blast.json",
         "peopleEffect": "templates/player/tank_blast.json"},
        {"type": "MeshRenderer", "mesh": "Capsule", "material": "materials/brass.json"},
        {"type": "DestroyByTime", "lifetime": 3}])
    return o


def blast_objects():
    """Where a shell lands: a fire ball whose trigger hurts every entity it reaches once (the
    splash), except those tagged "Ally" like the blast itself: the tank and its side."""
    o = Objects()
    o.add("Tank Blast", tag="Ally", scale=[8, 8, 8], components=[
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
        {"type": "SphereCollider", "radius": 0.5, "isTrigger": True},
        {"type": "DamageOther", "damage": 6},
        {"type": "MeshRenderer", "mesh": "Sphere", "material": "materials/troop_fire.json"},
        {"type": "AudioSource", "clip": "sounds/explosion.wav", "playOnAwake": True},
        {"type": "RandomPitch", "pitchOffset": 0.1},
        {"type": "DestroyByTime", "lifetime": 0.6}])
    return o


# ---------------------------------------------------------------- the range

def troops(stem):
    return make_player.troop(stem)


def tank_range(tank):
    sc = Objects()
    sc.add("Ground", tag="LevelPart", position=[0, -0.5, 40], scale=[120, 1, 170], components=[
        {"type": "BoxCollider"}, {"type": "MeshRenderer", "mesh": "Box", "material": "materials/ground.json"}])
    sc.add("Sun", rotation=[50, -30, 0], components=[{"type": "Light", "intensity": 1.1}])
    # Cover: sandbag walls and low stone ridges across the field, houses of crates.
    for i, (x, z, w) in enumerate([(-18, 30, 8), (12, 36, 10), (-4, 58, 6), (22, 70, 8), (-24, 78, 7)]):
        solid(sc, "Sandbags %d" % (i + 1), [x, 0.6, z], [w, 1.2, 1.0], "materials/troop_sandbag.json")
    for i, (x, z) in enumerate([(-34, 50), (30, 48), (6, 88)]):
        solid(sc, "Ruin %d" % (i + 1), [x, 2, z], [6, 4, 6], "materials/wall.json")
    for i, (x, z) in enumerate([(-10, 12), (14, 18)]):
        solid(sc, "Crate %d" % (i + 1), [x, 0.6, z], [1.2, 1.2, 1.2], "materials/wood.json")

    # The road: reach the crossroads at the north end, which ends the level.
    objective = {"type": "Objective", "idleType": "Crouch", "skin": "skins/radio.json",
                 "orders": ["Drive north to the crossroads.", "Clear the guns on the way."],
                 "endLevel": True, "levelNum": 1}
    zone = sc.add("Objective Crossroads", position=[0, 1.5, 100], components=[
        {"type": "BoxCollider", "isTrigger": True, "size": [10, 3, 10]}, objective])
    sc.mesh("Marker", zone, [0, 1, 0], [0.2, 5, 0.2], "materials/cover_gold.json")
    sc.add("Objectives", components=[{"type": "Objectives", "objectives": [{"ref": zone}]}])
    sc.add("Ads", components=[{"type": "AdsInitialiser", "_androidGameId": "bridgehead-local"}, {"type": "AdsShower"}])
    sc.add("Pause", components=[{"type": "Pause", "skin": "skins/pause.json"}])

    place(sc, tank, [0, 0.05, -30], 0)
    for i, (x, z) in enumerate([(-14, 34), (10, 40), (-2, 62), (20, 74)]):
        place(sc, troops("enemy_rifleman"), [x, 0, z], 180, name="Enemy Rifleman %d" % (i + 1),
              components={"AI": {"troopType": "Static", "attackRange": 40}})
    place(sc, troops("enemy_machine_gunner"), [-24, 0, 80], 180, name="Enemy Machine Gunner")
    place(sc, troops("enemy_vehicle"), [28, 0, 92], 200, name="Enemy Vehicle")
    return sc


def input_script():
    """Drives forward, steers right and back, turns the turret and fires twice. Screen 1920 x 1080
    (the runner's default); touch positions from the bottom-left corner."""
    W, H = 1920, 1080
    fire = (W - W // 40 - W // 8 + (W // 8) / 2, H - (H - W // 8 + (W // 8) / 2))
    reach = (H // 5) / 2
    ev = []

    def touch(t, i, phase, x, y):
        ev.append({"t": round(t, 3), "id": i, "phase": phase, "x": round(x, 1), "y": round(y, 1)})

    # The stick thumb lands at (300, 300), pushes full forward, then into the forward-right
    # corner, and lets go.
    touch(0.8, 1, "began", 300, 300)
    touch(0.85, 1, "moved", 300, 300 + reach)
    touch(2.5, 1, "moved", 300 + reach, 300 + reach)
    touch(3.0, 1, "moved", 300 - reach, 300 + reach)
    touch(3.5, 1, "moved", 300, 300 + reach)
    touch(4.5, 1, "ended", 300, 300 + reach)
    # The turret: a drag to the right half a screen width, and up a little.
    touch(5.0, 2, "began", 1200, 500)
    for k in range(1, 6):
        touch(5.0 + 0.05 * k, 2, "moved", 1200 + 40 * k, 500 + 10 * k)
    touch(5.5, 2, "ended", 1400, 550)
    # Fire held for four seconds (the cannon fires every 3 s).
    touch(6.0, 3, "began", *fire)
    touch(10.0, 3, "ended", *fire)
    return {"comment": "Tank Range: drives forward, steers right and left, turns the turret and fires the cannon. "
                       "Written by scripts/content/make_tank.py.",
            "touches": ev}


def main():
    out = content_files.out()
    make_player.OUT = out
    make_mission.OUT = out
    pictures()
    skin()
    sounds()
    tank = tank_objects()
    make_player.write("templates/player/tank.json", {
        "comment": "The player's tank: character mover (layer 8), PlayerTank, hull and tracks, the turret (PlayerTank.cam) "
                   "with the gun camera and the health bar, the cannon with its Gun, and the level's FadeGUI. Written by "
                   "scripts/content/make_tank.py.",
        "objects": tank.objects})
    make_player.write("templates/player/tank_wreck.json", {
        "comment": "The burning wreck a destroyed tank leaves (PlayerTank.deathPrefab). Written by scripts/content/make_tank.py.",
        "objects": wreck_objects().objects})
    make_player.write("templates/player/tank_shell.json", {
        "comment": "The tank's shell: blows up where it lands. Written by scripts/content/make_tank.py.",
        "objects": shell_objects().objects})
    make_player.write("templates/player/tank_blast.json", {
        "comment": "The shell's blast: a trigger that hurts every entity not tagged \"Ally\" within 4 m once. Written by "
                   "scripts/content/make_tank.py.",
        "objects": blast_objects().objects})
    sc = tank_range(tank.objects)
    make_player.write("scenes/tank_range.json", {
        "name": "Tank Range",
        "comment": "The player's tank on open ground with cover: static enemy riflemen, a machine gunner and an enemy "
                   "vehicle with a turret, one end objective at the crossroads to the north, and the pause menu. Written by "
                   "scripts/content/make_tank.py.",
        "objects": sc.objects})
    make_player.write("input/tank_range.json", input_script())


if __name__ == "__main__":
    content_files.run(main, __doc__.splitlines()[0])
