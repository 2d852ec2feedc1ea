#!/usr/bin/env python3
"""Writes the troop animation controller (controllers/troop.json) and the intro transport's
controller (controllers/troop_transport.json)."""
from content_files import run, write
from troop_model import CROUCH, DEFAULT, LYING, PRONE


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
        # Legs: standing on the ground, shortened towards it (y scale f); each leg swings from
        # the hip by the stride (forward for the left leg when it is positive).
        tracks.append({"path": "Legs", "scale": [{"time": t, "value": p["legs_scale"]} for t, p in frames]})
        tracks.append({"path": "Legs/LeftLeg", "rotation": [{"time": t, "value": [-p["stride"], 0, 0]} for t, p in frames]})
        tracks.append({"path": "Legs/RightLeg", "rotation": [{"time": t, "value": [p["stride"], 0, 0]} for t, p in frames]})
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
    recoil = -10
    clips = {
        "idle": clip(1, [(0, pose())], loop=True),
        # Leaning into the run, legs striding wide and the body bobbing: it reads from far off.
        "run": clip(0.6, [(0, pose(body_rot=[16, 0, 0], stride=35)),
                          (0.15, pose(body_rot=[20, 0, 0], body_pos=[0, 0.06, 0], legs_scale=[1, 0.94, 1])),
                          (0.3, pose(body_rot=[16, 0, 0], stride=-35)),
                          (0.45, pose(body_rot=[20, 0, 0], body_pos=[0, 0.06, 0], legs_scale=[1, 0.94, 1])),
                          (0.6, pose(body_rot=[16, 0, 0], stride=35))],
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
        "heal": clip(2, [(0, pose(**CROUCH)), (0.5, pose(body_rot=[40, 0, 0], **CROUCH)), (1, pose(body_rot=[25, 0, 0], **CROUCH)),
                         (1.5, pose(body_rot=[40, 0, 0], **CROUCH)), (2, pose(**CROUCH))],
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
                   "StopAttack, getting up raises StopMoving. Written by scripts/content/make_troop_controllers.py.",
        "parameters": params,
        "clips": clips,
        "states": states,
        "entry": "Idle",
        "transitions": transitions,
    })


def transport_controller():
    write("controllers/troop_transport.json", {
        "comment": "The intro ride of \"Level 1\": the transport drives 30 m in 8 s and raises Change when it stops. "
                   "Written by scripts/content/make_troop_controllers.py.",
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


def main():
    troop_controller()
    transport_controller()


if __name__ == "__main__":
    run(main, __doc__)
