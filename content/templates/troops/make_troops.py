#!/usr/bin/env python3
"""Writes the troop content: the troop templates under templates/troops/, the troop animation
controller (controllers/troop.json), the intro transport's controller
(controllers/troop_transport.json), the troop materials and the spawner's GUI skin.

Run from anywhere: python3 content/templates/troops/make_troops.py

Scale. A troop's root is scaled 8: its capsule (0.22 x 0.04 in its own frame, resized by the
troop's animation upkeep to 0.16 when crouching and 0.1 when prone) stands 1.76 m tall, and the
gun's aim one unit above the target lands mid-chest. The model under the root ("Model", which
carries the Animator and AIanimEvents) is scaled back by 1/8, so everything inside it is in metres.
"""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.normpath(os.path.join(HERE, "..", ".."))
ROOT_SCALE = 8.0
MODEL_SCALE = 1 / ROOT_SCALE


def write(rel, data):
    path = os.path.join(CONTENT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


# ---------------------------------------------------------------- materials

MATERIALS = {
    "troop_olive": ("Olive drab", [0.33, 0.38, 0.2, 1]),
    "troop_khaki": ("Khaki", [0.62, 0.55, 0.36, 1]),
    "troop_skin": ("Skin", [0.85, 0.66, 0.5, 1]),
    "troop_helmet_ally": ("Allied helmet", [0.26, 0.3, 0.16, 1]),
    "troop_helmet_enemy": ("Enemy cap", [0.45, 0.4, 0.22, 1]),
    "troop_medic": ("Medic armband", [0.95, 0.95, 0.95, 1]),
    "troop_cross": ("Red cross", [0.8, 0.1, 0.1, 1]),
    "troop_steel": ("Blade steel", [0.75, 0.77, 0.8, 1]),
    "troop_vehicle": ("Vehicle paint", [0.4, 0.42, 0.3, 1]),
    "troop_sandbag": ("Sandbags", [0.7, 0.63, 0.45, 1]),
    "troop_fire": ("Explosion", [1.0, 0.55, 0.1, 0.85]),
}


def materials():
    for key, (name, color) in MATERIALS.items():
        write("materials/%s.json" % key, {"name": name, "color": color})


# ---------------------------------------------------------------- the troop controller

# Default pose of every tracked part; every clip keys all of them, so no state leaves a part where
# another one put it.
LEGS_POS = [0, 0.45, 0]
LEGS_SIZE = [0.36, 0.9, 0.2]
DEFAULT = {"model_pos": [0, 0, 0], "model_rot": [0, 0, 0], "body_pos": [0, 0, 0], "body_rot": [0, 0, 0],
           "legs_scale": [1, 1, 1]}
CROUCH = {"body_pos": [0, -0.45, 0], "legs_scale": [1, 0.5, 1]}
PRONE = {"model_pos": [0, 0.02, 0], "model_rot": [90, 0, 0]}
LYING = {"model_pos": [0, 0.02, 0], "model_rot": [-90, 0, 0]}


def pose(**over):
    p = dict(DEFAULT)
    p.update(over)
    return p


ALL_PARTS = ("model", "body", "legs")


def keyed(frames, parts=ALL_PARTS):
    """frames: list of (time, pose dict) -> tracks keyed on the given parts."""
    def keys(part):
        return [{"time": t, "value": p[part]} for t, p in frames]
    tracks = []
    if "model" in parts:
        tracks.append({"path": "", "position": keys("model_pos"), "rotation": keys("model_rot")})
    if "body" in parts:
        tracks.append({"path": "Body", "position": keys("body_pos"), "rotation": keys("body_rot")})
    if "legs" in parts:
        # Legs: one box standing on the ground, shortened from the top (y scale f: height 0.9 f).
        tracks.append({"path": "Legs",
                       "position": [{"time": t, "value": [0, LEGS_POS[1] * p["legs_scale"][1], 0]} for t, p in frames],
                       "scale": [{"time": t, "value": [LEGS_SIZE[0], LEGS_SIZE[1] * p["legs_scale"][1], LEGS_SIZE[2]]}
                                 for t, p in frames]})
    return tracks


def clip(length, frames, loop=False, events=None, parts=ALL_PARTS):
    """Every clip that can be entered from any pose keys all parts; a clip entered only from a
    known pose keys just what it changes (the rest stays as that pose left it)."""
    c = {"length": length, "loop": loop, "tracks": keyed(frames, parts)}
    if events:
        c["events"] = events
    return c


# Start poses of the intro ride (RandomStart 0..9): standing, kneeling, sitting, leaning, ...
START_POSES = [
    pose(),
    pose(**CROUCH),
    pose(body_pos=[0, -0.6, 0], legs_scale=[1, 0.35, 1]),
    pose(body_rot=[0, 0, 12]),
    pose(body_rot=[25, 0, 0], body_pos=[0, -0.2, 0]),
    pose(body_rot=[0, 35, 0]),
    pose(body_pos=[0, -0.6, 0], body_rot=[0, 90, 0], legs_scale=[1, 0.35, 1]),
    pose(body_rot=[-15, 0, 0]),
    pose(body_rot=[0, 0, -12], body_pos=[0, 0.05, 0]),
    pose(body_rot=[35, 0, 0], body_pos=[0, -0.3, 0], legs_scale=[1, 0.7, 1]),
]


def troop_controller():
    params = [
        {"name": "Starting", "kind": "trigger"},
        {"name": "RandomStart", "kind": "int", "default": 0},
        {"name": "Moving", "kind": "bool", "default": False},
        {"name": "Crouch", "kind": "bool", "default": False},
        {"name": "Prone", "kind": "bool", "default": False},
        {"name": "Fighting", "kind": "bool", "default": False},
        {"name": "Injured", "kind": "bool", "default": False},
        {"name": "Dead", "kind": "bool", "default": False},
        {"name": "Fire", "kind": "trigger"},
        {"name": "Healing", "kind": "trigger"},
        {"name": "BeenHealed", "kind": "trigger"},
        {"name": "Direction", "kind": "float", "default": 0},
        {"name": "Angle", "kind": "float", "default": 0},
    ]
    recoil = -6
    clips = {
        "idle": clip(1, [(0, pose())], loop=True),
        "run": clip(0.6, [(0, pose(body_rot=[10, 0, 0])), (0.3, pose(body_rot=[14, 0, 0], body_pos=[0, 0.05, 0],
                                                                            legs_scale=[1, 0.94, 1])),
                          (0.6, pose(body_rot=[10, 0, 0]))],
                    loop=True, events=[{"time": 0, "call": "StopAttack"}]),
        # The standing shot: one cartridge per pass, early in the clip (the gun plays the sound).
        # Entered from Idle only: just the recoil of the body.
        "fire": clip(0.5, [(0, pose()), (0.1, pose(body_rot=[recoil, 0, 0])), (0.5, pose())],
                     events=[{"time": 0.1, "call": "Shoot"}], parts=("body",)),
        # Entered from Idle or CrouchFire (the model upright): body and legs.
        "crouch": clip(1, [(0, pose(**CROUCH))], loop=True, parts=("body", "legs")),
        "crouch_fire": clip(0.5, [(0, pose(**CROUCH)), (0.1, pose(body_rot=[recoil, 0, 0], **CROUCH)),
                                  (0.5, pose(**CROUCH))], events=[{"time": 0.1, "call": "Shoot"}], parts=("body",)),
        # Entered from Idle or ProneFire (body and legs as standing): the model lies down.
        "prone": clip(1, [(0, pose(**PRONE))], loop=True, parts=("model",)),
        "prone_fire": clip(0.6, [(0, pose(**PRONE)), (0.6, pose(**PRONE))], events=[{"time": 0.1, "call": "Shoot"}],
                           parts=()),
        # The fall: over onto the back; lying still is the "Dead" pose of the injured.
        "fall": clip(0.5, [(0, pose()), (0.5, pose(**LYING))], events=[{"time": 0.5, "call": "SetDeath"}]),
        "down": clip(1, [(0, pose(**LYING))], loop=True, parts=()),  # holds where the fall ended
        "get_up": clip(0.8, [(0, pose(**LYING)), (0.8, pose())], events=[{"time": 0.8, "call": "StopMoving"}]),
        # The medic's heal: kneeling over the patient; the heal itself near the end.
        "heal": clip(2, [(0, pose(**CROUCH)), (1, pose(body_rot=[30, 0, 0], **CROUCH)), (2, pose(**CROUCH))],
                     events=[{"time": 1.8, "call": "HealOther"}]),
    }
    states = [
        {"name": "Idle", "id": 0, "clip": "idle"},
        {"name": "Run", "id": 1, "clip": "run"},
        {"name": "Fire", "id": 2, "clip": "fire"},
        {"name": "Crouch", "id": 3, "clip": "crouch"},
        {"name": "CrouchFire", "id": 4, "clip": "crouch_fire"},
        {"name": "Prone", "id": 5, "clip": "prone"},
        {"name": "ProneFire", "id": 6, "clip": "prone_fire"},
        {"name": "Fall", "id": 7, "clip": "fall"},
        {"name": "Down", "id": 8, "clip": "down"},
        {"name": "GetUp", "id": 9, "clip": "get_up"},
        {"name": "Heal", "id": 10, "clip": "heal"},
    ]
    for i, p in enumerate(START_POSES):
        clips["start_%d" % i] = clip(1, [(0, p)], loop=True)
        states.append({"name": "Start%d" % i, "id": 20 + i, "clip": "start_%d" % i})

    def t(frm, to, conds=None, exit_time=None, duration=None):
        tr = {"from": frm, "to": to}
        if conds:
            tr["conditions"] = conds
        if exit_time is not None:
            tr["exitTime"] = exit_time
        if duration is not None:
            tr["duration"] = duration
        return tr

    def b(name, value):
        return {"parameter": name, "is": value}

    def trig(name):
        return {"parameter": name}

    transitions = [
        t("any state", "Fall", [b("Injured", True), b("Dead", False)]),
        t("Fall", "Down", [b("Dead", True)]),
        t("Fall", "GetUp", [trig("BeenHealed")]),
        t("Down", "GetUp", [trig("BeenHealed")]),
        t("GetUp", "Idle", exit_time=1),
        t("any state", "Heal", [trig("Healing"), b("Injured", False)]),
        t("Heal", "Idle", exit_time=1, duration=0.2),
    ]
    for i in range(len(START_POSES)):
        transitions.append(t("any state", "Start%d" % i, [trig("Starting"), {"parameter": "RandomStart", "equals": i}]))
    transitions += [
        t("Idle", "Run", [b("Moving", True)], duration=0.15),
        t("Crouch", "Run", [b("Moving", True)], duration=0.15),
        t("Prone", "Run", [b("Moving", True)], duration=0.3),
        t("Run", "Idle", [b("Moving", False)], duration=0.15),
        t("Idle", "Prone", [b("Prone", True)], duration=0.4),
        t("Idle", "Crouch", [b("Crouch", True)], duration=0.2),
        t("Crouch", "Idle", [b("Crouch", False)], duration=0.2),
        t("Prone", "Idle", [b("Prone", False)], duration=0.4),
        t("Idle", "Fire", [trig("Fire")]),
        t("Fire", "Idle", exit_time=1),
        t("Crouch", "CrouchFire", [trig("Fire")]),
        t("CrouchFire", "Crouch", exit_time=1),
        t("Prone", "ProneFire", [trig("Fire")]),
        t("ProneFire", "Prone", exit_time=1),
    ]
    write("controllers/troop.json", {
        "comment": "Every troop model: runs, crouches, lies prone, fires (the fire clips raise Shoot), falls "
                   "injured (SetDeath at the end of the fall), gets up when healed, heals (HealOther near the end "
                   "of the heal), and holds one of ten start poses on the intro ride. The run clip raises "
                   "StopAttack, getting up raises StopMoving. Written by templates/troops/make_troops.py.",
        "parameters": params,
        "clips": clips,
        "states": states,
        "entry": "Idle",
        "transitions": transitions,
    })


def transport_controller():
    write("controllers/troop_transport.json", {
        "comment": "The intro ride of \"Level 1\": the transport drives 30 m in 8 s and raises Change when it stops. "
                   "Written by templates/troops/make_troops.py.",
        "parameters": [],
        "clips": {
            "drive": {"length": 8, "loop": False,
                      "tracks": [{"path": "", "position": [{"time": 0, "value": [0, 0, -40]},
                                                           {"time": 8, "value": [0, 0, -10]}]}],
                      "events": [{"time": 8, "call": "Change"}]},
            "parked": {"length": 1, "loop": True,
                       "tracks": [{"path": "", "position": [{"time": 0, "value": [0, 0, -10]}]}]},
        },
        "states": [{"name": "Drive", "id": 0, "clip": "drive"}, {"name": "Parked", "id": 1, "clip": "parked"}],
        "entry": "Drive",
        "transitions": [{"from": "Drive", "to": "Parked", "exitTime": 1}],
    })


# ---------------------------------------------------------------- templates

TEMPLATES = {}  # troop templates by file stem, for placing copies in scenes

class Template:
    """Objects of one template file, with ids handed out in order."""

    def __init__(self):
        self.objects = []

    def add(self, name, parent=None, position=None, rotation=None, scale=None, components=None, tag=None,
            active=None):
        o = {"id": len(self.objects) + 1, "name": name}
        if tag:
            o["tag"] = tag
        if parent is not None:
            o["parent"] = parent
        if active is not None:
            o["active"] = active
        if position:
            o["position"] = position
        if rotation:
            o["rotation"] = rotation
        if scale:
            o["scale"] = scale
        if components:
            o["components"] = components
        self.objects.append(o)
        return o["id"]

    def data(self, comment):
        return {"comment": comment, "objects": self.objects}


def box(material, pos, scale, name, t, parent, mesh="Box", rotation=None):
    return t.add(name, parent, position=pos, scale=scale, rotation=rotation,
                 components=[{"type": "MeshRenderer", "mesh": mesh, "material": "materials/%s.json" % material}])


def soldier_model(t, root, uniform, helmet, medic=False):
    """The model under a troop root: Model (animator) > Body (torso, head, arms) and Legs. Metres."""
    model = t.add("Model", root, scale=[MODEL_SCALE] * 3, components=[
        {"type": "Animator", "controller": "controllers/troop.json"},
        {"type": "AIanimEvents", "fire": "sounds/shot.wav"},
    ])
    box(uniform, LEGS_POS, LEGS_SIZE, "Legs", t, model)
    body = t.add("Body", model)
    box(uniform, [0, 1.17, 0], [0.5, 0.56, 0.3], "Torso", t, body)
    # The head under its helmet (one sphere in the side's helmet colour).
    box(helmet, [0, 1.6, 0], [0.27, 0.27, 0.27], "Head", t, body, mesh="Sphere")
    if medic:
        box("troop_medic", [-0.29, 1.3, 0], [0.13, 0.12, 0.14], "Armband", t, body)
        box("troop_cross", [0, 1.2, -0.14], [0.16, 0.16, 0.02], "Cross", t, body)
    return model, body


def rifle(t, parent, name="Rifle", damage=2.0, rate=50.0, mag=8, spread=1.2, pistol=False, flash=False):
    """A troop gun under the body, at the right shoulder, its aim point turned by the gun itself."""
    gun = t.add(name, parent, position=[0.22, 1.3, 0.25])
    # The aim point is the barrel itself (turned by the gun towards the target), the muzzle at its end.
    length = 0.25 if pistol else 0.9
    aim = t.add("Aim", gun, scale=[0.05, 0.08, length], components=[
        {"type": "MeshRenderer", "mesh": "Box", "material": "materials/%s.json" % ("metal" if pistol else "wood")}])
    muzzle = t.add("Muzzle", aim, position=[0, 0, 0.5 + 0.2 / length])
    comps = {"type": "Gun", "aimPoint": {"ref": aim}, "firePoints": [{"ref": muzzle}],
             "bullet": "templates/troops/troop_bullet.json", "bulletDamage": damage, "shotsPerMinute": rate,
             "ammoPerMag": mag, "bulletSpread": spread}
    if flash:
        comps["muzzleFlash"] = "templates/effects/muzzle_flash.json"
    t.objects[gun - 1]["components"] = [comps, {"type": "AudioSource", "clip": "sounds/shot.wav", "volume": 0.5}]
    return gun


def blade(t, parent, damage, length):
    """A charger's blade: a trigger in front of the troop that hurts what it runs into (not its own side)."""
    b = t.add("Blade", parent, position=[0.15, 1.1, 0.35 + length / 2], components=[
        {"type": "BoxCollider", "isTrigger": True, "size": [0.5, 1.2, length]},
        {"type": "DamageOther", "damage": damage},
    ])
    box("troop_steel", [0, 0, 0], [0.04, 0.08, length], "Edge", t, b)
    return b


def troop(name, tag, target_tag, kind, uniform, helmet, comment, file, medic=False, gun=None, charger=None,
          run_speed=3.5, stop_distance=10, attack_range=30, health=10, drop=True, death=True, corpse=None,
          heal_range=20):
    t = Template()
    root = t.add(name, tag=tag, scale=[ROOT_SCALE] * 3)
    model, body = soldier_model(t, root, uniform, helmet, medic)
    guns = []
    if gun is not None:
        guns.append(rifle(t, body, **gun))
    if charger:
        blade(t, body, *charger)
    ai = {"type": "AI", "targetTag": target_tag, "troopType": kind, "agent": {"ref": root},
          "maxHealth": health, "runSpeed": run_speed, "stopDistance": stop_distance, "attackRange": attack_range,
          "healRange": heal_range,
          "currentAnim": [{"ref": model}], "mainGun": [{"ref": g} for g in guns]}
    if drop:
        ai["gunToSpawn"] = "templates/troops/weapon_pickup.json"
    if death:
        ai["deathPrefab"] = "templates/troops/%s.json" % (corpse or ("fallen_ally" if tag == "Ally" else "fallen_enemy"))
    comps = [
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
        {"type": "CapsuleCollider", "radius": 0.04, "height": 0.22, "center": [0, 0.11, 0]},
        {"type": "NavAgent", "radius": 0.3, "height": 0.2, "acceleration": 10, "angularSpeed": 360},
        ai,
    ]
    if medic:
        comps.append({"type": "Medic"})
    t.objects[0]["components"] = comps
    write("templates/troops/%s.json" % file, t.data(comment))
    TEMPLATES[file] = t


def fallen(file, uniform, helmet, comment):
    t = Template()
    root = t.add("Fallen Soldier", scale=[ROOT_SCALE] * 3, components=[{"type": "DestroyByTime", "lifetime": 30}])
    model = t.add("Model", root, position=LYING["model_pos"], rotation=LYING["model_rot"], scale=[MODEL_SCALE] * 3)
    box(uniform, [0, 0.45, 0], [0.36, 0.9, 0.2], "Legs", t, model)
    box(uniform, [0, 1.17, 0], [0.44, 0.56, 0.26], "Torso", t, model)
    box("troop_skin", [0, 1.58, 0], [0.22, 0.24, 0.22], "Head", t, model, mesh="Sphere")
    box(helmet, [0.25, 1.4, 0.1], [0.3, 0.12, 0.3], "Helmet", t, model, mesh="Sphere")
    write("templates/troops/%s.json" % file, t.data(comment))


def pickup():
    t = Template()
    root = t.add("Dropped Rifle", components=[{"type": "DestroyByTime", "lifetime": 60}])
    box("metal", [0, 0.04, 0], [0.05, 0.07, 0.9], "Barrel", t, root, rotation=[0, 30, 0])
    box("wood", [0.05, 0.04, -0.05], [0.06, 0.09, 0.4], "Stock", t, root, rotation=[0, 30, 0])
    write("templates/troops/weapon_pickup.json", t.data(
        "What a fallen troop leaves behind (AI.gunToSpawn): a rifle on the ground, gone after a minute. A stand-in "
        "until the player's gun pickups exist."))


def vehicle():
    t = Template()
    root = t.add("Enemy Vehicle", tag="Enemy", components=[
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
        {"type": "BoxCollider", "size": [2.6, 1.6, 4.6], "center": [0, 0.8, 0]},
        {"type": "NavAgent", "radius": 1.6, "height": 1.8, "acceleration": 4, "angularSpeed": 60},
        {"type": "Movement", "targetTag": "Ally", "moveSpeed": 4, "stopDistance": 35},
        {"type": "Entity", "maxHealth": 80, "deathPrefab": "templates/troops/wreck.json"},
    ])
    box("troop_vehicle", [0, 0.8, 0], [2.6, 1.2, 4.6], "Hull", t, root)
    for z in (-1.6, 0, 1.6):
        for x in (-1.2, 1.2):
            box("metal", [x, 0.35, z], [0.3, 0.7, 0.7], "Wheel", t, root, mesh="Cylinder", rotation=[0, 0, 90])
    turret = t.add("Turret", root, position=[0, 1.6, 0.2], components=[{"type": "TankTurret", "attackRange": 60}])
    box("troop_vehicle", [0, 0.3, 0], [1.4, 0.6, 1.6], "Cupola", t, turret)
    gun = t.add("Cannon", turret, position=[0, 0.35, 0.8])
    aim = t.add("Aim", gun)
    muzzle = t.add("Muzzle", aim, position=[0, 0, 1.9])
    box("metal", [0, 0, 0.9], [0.14, 0.14, 1.8], "Barrel", t, aim)
    t.objects[gun - 1]["components"] = [
        {"type": "Gun", "aimPoint": {"ref": aim}, "firePoints": [{"ref": muzzle}], "bullet": "templates/troops/troop_bullet.json",
         "bulletDamage": 5, "shotsPerMinute": 20, "ammoPerMag": 5, "bulletSpread": 0.6,
         "muzzleFlash": "templates/effects/muzzle_flash.json"},
        {"type": "AudioSource", "clip": "sounds/shot.wav", "volume": 0.9, "pitch": 0.6},
    ]
    t.objects[turret - 1]["components"][0]["gun"] = {"ref": gun}
    write("templates/troops/enemy_vehicle.json", t.data(
        "An enemy vehicle: Movement hunts the nearest \"Ally\" and hands it to the TankTurret, whose cannon fires "
        "once the turret faces it. It has health of its own (an Entity) and leaves a wreck."))

    w = Template()
    root = w.add("Wreck", components=[{"type": "DestroyByTime", "lifetime": 60}])
    box("metal", [0, 0.6, 0], [2.6, 1.0, 4.6], "Burnt Hull", w, root, rotation=[0, 8, 4])
    box("troop_fire", [0, 1.6, 0], [2, 2, 2], "Fire", w, root, mesh="Sphere")
    write("templates/troops/wreck.json", w.data("What is left of a destroyed vehicle."))


def explosion():
    t = Template()
    t.add("Explosion", components=[
        {"type": "MeshRenderer", "mesh": "Sphere", "material": "materials/troop_fire.json"},
        {"type": "AudioSource", "clip": "sounds/shot.wav", "playOnAwake": True, "pitch": 0.4},
        {"type": "RandomPitch", "pitchOffset": 0.1},
        {"type": "DestroyByTime", "lifetime": 1.5},
    ], scale=[6, 6, 6])
    write("templates/troops/explosion.json", t.data("The fire ball of a bomb (the damage is the bomb's own trigger)."))


def troop_bullet():
    write("templates/troops/troop_bullet.json", {
        "comment": "The round of the troops' guns: the rifle round (mass 1, 140 units/s) that burns out after 1.5 s "
                   "(210 m, beyond any troop's or turret's range), so misses do not fly on for the bullet's 8 s; it throws up no sand where it lands (a battle fires hundreds a minute), only blood where it hits.",
        "objects": [{"id": 1, "name": "Bullet", "layer": 4, "scale": [0.06, 0.06, 0.2], "components": [
            {"type": "Rigidbody", "mass": 1, "useGravity": True, "continuous": True},
            {"type": "SphereCollider", "radius": 0.5},
            {"type": "Bullet", "peopleEffect": "templates/effects/blood.json"},
            {"type": "MeshRenderer", "mesh": "Capsule", "material": "materials/brass.json"},
            {"type": "DestroyByTime", "lifetime": 1.5}]}]})


def skin():
    write("skins/spawner.json", {
        "comment": "The spawner's countdown box (its font size is set to a twentieth of the screen height at run time).",
        "box": {
            "normal": {"background": [0.05, 0.05, 0.05, 0.65], "textColor": [1, 0.85, 0.4, 1]},
            "alignment": "UpperCenter",
            "padding": [16, 16, 6, 6],
        },
    })


# ---------------------------------------------------------------- scenes

import copy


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


class Scene(Template):
    def place(self, stem, position, yaw=0, parent=None, name=None, active=None, ai=None, tag=None):
        """Copies a troop template into the scene; returns the new ids by template id."""
        source = TEMPLATES[stem].objects
        ids = {}
        for o in source:
            ids[o["id"]] = len(self.objects) + 1 + len(ids)
        for o in source:
            c = copy.deepcopy(o)
            c["id"] = ids[o["id"]]
            if "parent" in o:
                c["parent"] = ids[o["parent"]]
            if "components" in c:
                c["components"] = remap_refs(c["components"], ids)
            self.objects.append(c)
        root = self.objects[ids[1] - 1]
        root["position"] = position
        root["rotation"] = [0, yaw, 0]
        if parent is not None:
            root["parent"] = parent
        if name:
            root["name"] = name
        if active is not None:
            root["active"] = active
        if tag:
            root["tag"] = tag
        if ai:
            for comp in root["components"]:
                if comp["type"] == "AI":
                    comp.update(remap_refs(ai, ids) if ai else {})
        return ids

    def component(self, oid, comp):
        o = self.objects[oid - 1]
        o.setdefault("components", []).append(comp)

    def scene(self, name, comment):
        return {"name": name, "comment": comment, "objects": self.objects}


def ground_and_sky(sc, width, depth, camera_pos, camera_rot):
    sc.add("Ground", tag="LevelPart", position=[0, -0.5, 0], scale=[width, 1, depth], components=[
        {"type": "BoxCollider"}, {"type": "MeshRenderer", "mesh": "Box", "material": "materials/ground.json"}])
    sc.add("Sun", rotation=[50, -30, 0], components=[{"type": "Light", "intensity": 1.1}])
    sc.add("Camera", position=camera_pos, rotation=camera_rot, components=[{"type": "Camera", "fieldOfView": 60}])


def wall(sc, name, pos, size, material="materials/wall.json", yaw=0):
    sc.add(name, tag="LevelPart", position=pos, rotation=[0, yaw, 0], scale=size, components=[
        {"type": "BoxCollider"}, {"type": "MeshRenderer", "mesh": "Box", "material": material}])


def zone(sc, name, pos, size, idle, capture_time):
    return sc.add(name, position=pos, components=[
        {"type": "BoxCollider", "isTrigger": True, "size": size},
        {"type": "ObjectiveZone", "idleType": idle, "captureTime": capture_time},
    ])


def air_strike(sc, name, row_z, xs, active=False):
    strike = sc.add(name, tag="Enemy", active=active, position=[0, 0, row_z])
    blasts = []
    for i, x in enumerate(xs):
        blasts.append(sc.add("Bomb %d" % (i + 1), strike, position=[x, 1, 0], active=False, components=[
            {"type": "SphereCollider", "isTrigger": True, "radius": 4},
            {"type": "DamageOther", "damage": 12},
            {"type": "DestroyByTime", "lifetime": 1.2},
        ]))
        sc.add("Fire Ball", blasts[-1], scale=[6, 6, 6], components=[
            {"type": "MeshRenderer", "mesh": "Sphere", "material": "materials/troop_fire.json"},
            {"type": "AudioSource", "clip": "sounds/shot.wav", "playOnAwake": True, "pitch": 0.4},
            {"type": "RandomPitch", "pitchOffset": 0.1}])
    sc.component(strike, {"type": "AirStrike", "explosions": [{"ref": b} for b in blasts]})
    return strike


def skirmish():
    sc = Scene()
    ground_and_sky(sc, 140, 170, [0, 45, -85], [32, 0, 0])
    # Cover in no man's land and the machine-gun nest.
    for i, (x, z) in enumerate([(-18, -12), (14, -6), (-6, 4), (20, 14), (-22, 20)]):
        wall(sc, "Cover %d" % (i + 1), [x, 0.6, z], [6, 1.2, 0.8])
    for i, x in enumerate([4, 7, 10, 13]):
        wall(sc, "Sandbags %d" % (i + 1), [x, 0.45, 33.5], [3, 0.9, 1.2], "materials/troop_sandbag.json")

    zones = [zone(sc, "Objective Crossroads", [0, 1, -10], [36, 4, 8], "Crouch", 12),
             zone(sc, "Objective Ridge", [0, 1, 14], [36, 4, 8], "Prone", 12),
             zone(sc, "Objective Nest", [6, 1, 38], [24, 4, 8], "Stand", 0)]
    sc.add("Objectives", components=[{"type": "ObjectiveZones", "objectives": [{"ref": z} for z in zones]}])

    # The allied company: ten riflemen in two rows and three medics behind them.
    for row, z in enumerate([-42, -46]):
        for i, x in enumerate([-16, -8, 0, 8, 16]):
            sc.place("allied_rifleman", [x + (4 if row else 0), 0, z], 0, name="Allied Rifleman %d" % (row * 5 + i + 1))
    for i, x in enumerate([-12, 0, 12]):
        sc.place("allied_medic", [x, 0, -50], 0, name="Allied Medic %d" % (i + 1))

    # The enemy line, a medic, and the nest's two static gunners behind the sandbags.
    for i, x in enumerate([-21, -15, -9, -3, 3, 9, 15, 21]):
        sc.place("enemy_rifleman", [x, 0, 44 + (i % 2) * 3], 180, name="Enemy Rifleman %d" % (i + 1))
    sc.place("enemy_medic", [0, 0, 52], 180, name="Enemy Medic")
    sc.place("enemy_machine_gunner", [6, 0, 35], 180, name="Machine Gunner 1")
    sc.place("enemy_machine_gunner", [11, 0, 35], 180, name="Machine Gunner 2")

    # The enemy vehicle.
    vehicle_ids = place_vehicle(sc, [-30, 0, 62], 180)

    # The charger rush and the air strike wait for the spawner's countdown.
    rush = sc.add("Charger Rush", active=False, position=[0, 0, 60])
    for i, x in enumerate([-8, 0, 8]):
        sc.place("enemy_sword_charger" if i % 2 == 0 else "enemy_bayonet_charger", [x, 0, 0], 180,
                 parent=rush, name="Charger %d" % (i + 1))
    strike = air_strike(sc, "Air Strike", -6, [-16, -8, 0, 8, 16])

    points = [sc.add("Spawn Point %d" % (i + 1), position=p) for i, p in
              enumerate([[-24, 0, 66], [0, 0, 70], [24, 0, 66]])]
    sc.add("Enemy Spawner", components=[{
        "type": "Spawner", "objectsTag": "Enemy",
        "troopsToSpawn": ["templates/troops/enemy_rifleman.json", "templates/troops/enemy_bayonet_charger.json"],
        "spawnPoints": [{"ref": p} for p in points], "maxEnemies": 13, "minWaitTime": 4, "maxWaitTime": 8,
        "activeTime": 80, "objectsToActivate": [{"ref": rush}, {"ref": strike}], "skin": "skins/spawner.json"}])
    sc.add("Allied Reinforcements", position=[0, 0, -62], components=[{
        "type": "RandomSpawner", "minTime": 5, "maxTime": 9,
        "enemies": ["templates/troops/allied_rifleman.json", "templates/troops/allied_rifleman.json",
                    "templates/troops/allied_medic.json"]}])
    del vehicle_ids
    write("scenes/skirmish.json", sc.scene("Skirmish",
        "A sample battle: a dozen allied riflemen with three medics advance over three objective zones (each captured "
        "12 s after an allied troop first stands in it) against eight enemy riflemen with a medic, a machine-gun nest of "
        "two static gunners and a vehicle with a turret. A spawner sends enemy waves under a cap of 13 for 80 s, "
        "then lets loose a charger rush and an air strike; a random spawner sends allied reinforcements. "
        "Written by templates/troops/make_troops.py."))


def place_vehicle(sc, position, yaw):
    source = json.load(open(os.path.join(CONTENT, "templates/troops/enemy_vehicle.json")))
    t = Template()
    t.objects = source["objects"]
    TEMPLATES["enemy_vehicle"] = t
    return sc.place("enemy_vehicle", position, yaw)


def intro():
    sc = Scene()
    ground_and_sky(sc, 100, 140, [22, 14, -48], [18, -30, 0])
    zones = [zone(sc, "Objective Beach", [0, 1, 2], [30, 4, 8], "Crouch", 10),
             zone(sc, "Objective Dunes", [0, 1, 22], [30, 4, 8], "Prone", 0)]
    sc.add("Objectives", components=[{"type": "ObjectiveZones", "objectives": [{"ref": z} for z in zones]}])
    for i, x in enumerate([-10, 10]):
        wall(sc, "Bunker Wall %d" % (i + 1), [x, 0.7, 30], [6, 1.4, 1])

    # Made before the ride's troops, and not riding: keeps its agent.
    sc.place("allied_rifleman", [-8, 0, -34], 0, name="Early Rifleman")
    # The transport and the ride: a moving parent whose clip raises AnimEvents.Change.
    truck = sc.add("Landing Craft", position=[0, 0, -40], components=[
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
        {"type": "Animator", "controller": "controllers/troop_transport.json"},
        {"type": "AnimEvents"}])
    box("troop_vehicle", [0, 0.2, 0], [5, 0.4, 9], "Deck", sc, truck)
    box("troop_vehicle", [-2.4, 0.8, 0], [0.2, 1.2, 9], "Port Side", sc, truck)
    box("troop_vehicle", [2.4, 0.8, 0], [0.2, 1.2, 9], "Starboard Side", sc, truck)
    box("troop_vehicle", [0, 0.8, 4.4], [5, 1.2, 0.2], "Ramp", sc, truck)
    for i, (x, z) in enumerate([(-1.2, 2.5), (1.2, 2.5), (-1.2, 0), (1.2, 0)]):
        sc.place("allied_rifleman", [x, 0.4, z], 0, parent=truck, name="Riding Rifleman %d" % (i + 1))
    sc.place("allied_medic", [0, 0.4, -2.5], 0, parent=truck, name="Riding Medic")
    # One rider with two models (the first one inactive) and two guns (the second one inactive).
    ids = sc.place("allied_rifleman", [0, 0.4, 1.2], 0, parent=truck, name="Riding Rifleman 5")
    root = ids[1]
    spare = sc.add("Spare Model", root, active=False, scale=[MODEL_SCALE] * 3,
                   components=[{"type": "Animator", "controller": "controllers/troop.json"}])
    sc.add("Body", spare)
    sc.add("Legs", spare)
    spare_gun = sc.add("Spare Rifle", root, active=False)
    sc.objects[spare_gun - 1]["components"] = [
        {"type": "Gun", "aimPoint": {"ref": spare_gun}, "firePoints": [{"ref": spare_gun}],
         "bullet": "templates/troops/troop_bullet.json"}]
    for comp in sc.objects[root - 1]["components"]:
        if comp["type"] == "AI":
            comp["currentAnim"] = [{"ref": spare}] + comp["currentAnim"]
            comp["mainGun"] = comp["mainGun"] + [{"ref": spare_gun}]
    # The player rides too; the ride's end frees it and turns its view.
    player = sc.add("Player", truck, tag="Ally", position=[0, 0.4, -3.8], components=[
        {"type": "PlayerController", "maxHealth": 100, "xAngle": 0}])
    cam = sc.add("Player Camera", player, position=[0, 1.6, 0])
    sc.objects[player - 1]["components"][0]["cam"] = {"ref": cam}
    # Made after the riders: its agent stays off until its own release.
    sc.place("allied_rifleman", [8, 0, -34], 0, name="Late Rifleman")

    # The defenders: one of every role.
    sc.place("enemy_rifleman", [-12, 0, 26], 180, name="Defender 1")
    ids = sc.place("enemy_rifleman", [12, 0, 26], 180, name="Defender 2")
    sc.component(ids[1], {"type": "RandomSpawner", "minTime": 6, "maxTime": 12,
                          "enemies": ["templates/troops/enemy_rifleman.json"]})
    sc.place("enemy_rifleman", [0, 0, 36], 180, name="Seeker", ai={"troopType": "SAD"})
    sc.place("enemy_machine_gunner", [-10, 0, 32], 180, name="Bunker Gunner")
    sc.place("enemy_medic", [0, 0, 42], 180, name="Enemy Medic")
    sc.place("enemy_sword_charger", [-4, 0, 44], 180, name="Sword Charger")
    sc.place("enemy_bayonet_charger", [4, 0, 44], 180, name="Bayonet Charger")
    write("scenes/intro.json", sc.scene("Level 1",
        "The intro ride (registered as \"Level 1\"): riflemen, a medic and the player ride a landing craft to the "
        "beach holding their start poses; its clip raises AnimEvents.Change when it stops, and each rider is "
        "released 3 real seconds later. One troop stands on the beach before the riders are made (its agent stays "
        "on), one after (off until its release). Defenders of every role wait behind the dunes; one of them carries "
        "a RandomSpawner that holds back during the ride. Written by templates/troops/make_troops.py."))


def main():
    materials()
    troop_controller()
    transport_controller()
    troop("Allied Rifleman", "Ally", "Enemy", "Soldier", "troop_olive", "troop_helmet_ally",
          "An allied rifleman: fights the nearest \"Enemy\" within 30 m, closes in, runs at the objectives.",
          "allied_rifleman", gun={})
    troop("Allied Medic", "Ally", "Enemy", "Medic", "troop_olive", "troop_helmet_ally",
          "An allied medic (AI of type Medic and the Medic marker): heals the injured (walking to those within 40 m), "
          "fights with a pistol while free.",
          "allied_medic", medic=True, gun={"name": "Pistol", "damage": 1.5, "rate": 40, "mag": 7, "pistol": True},
          drop=False, heal_range=40)
    troop("Enemy Rifleman", "Enemy", "Ally", "Soldier", "troop_khaki", "troop_helmet_enemy",
          "An enemy rifleman: fights the nearest \"Ally\" (troops and the player) within 30 m.",
          "enemy_rifleman", gun={})
    troop("Enemy Medic", "Enemy", "Ally", "Medic", "troop_khaki", "troop_helmet_enemy",
          "An enemy medic: heals injured enemies.",
          "enemy_medic", medic=True, gun={"name": "Pistol", "damage": 1.5, "rate": 40, "mag": 7, "pistol": True},
          drop=False, heal_range=40)
    troop("Enemy Machine Gunner", "Enemy", "Ally", "Static", "troop_khaki", "troop_helmet_enemy",
          "A static machine gunner: never walks; once engaged it crouches and stands in turn every 3 to 5 s and "
          "fires only standing.",
          "enemy_machine_gunner", gun={"name": "Machine Gun", "damage": 1, "rate": 360, "mag": 30, "spread": 3.5,
                                         "flash": True},
          attack_range=40, health=14)
    troop("Enemy Sword Charger", "Enemy", "Ally", "SwordGuy", "troop_khaki", "troop_helmet_enemy",
          "A sword charger: heads for its target every second from any range and cuts what its blade runs into. "
          "Never falls injured.",
          "enemy_sword_charger", charger=(6, 1.1), run_speed=5.5, stop_distance=0.5, drop=False)
    troop("Enemy Bayonet Charger", "Enemy", "Ally", "BayonetteGuy", "troop_khaki", "troop_helmet_enemy",
          "A bayonet charger: charges like the sword charger, firing its rifle on the run.",
          "enemy_bayonet_charger", gun={}, charger=(4, 0.5), run_speed=5, stop_distance=0.5)
    fallen("fallen_ally", "troop_olive", "troop_helmet_ally", "A fallen allied soldier (AI.deathPrefab).")
    fallen("fallen_enemy", "troop_khaki", "troop_helmet_enemy", "A fallen enemy soldier (AI.deathPrefab).")
    pickup()
    troop_bullet()
    vehicle()
    explosion()
    skin()
    skirmish()
    intro()


if __name__ == "__main__":
    main()
