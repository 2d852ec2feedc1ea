#!/usr/bin/env python3
"""Writes the troop templates under templates/troops/ (troops of both sides, the fallen, the
dropped rifle, the troop round, the vehicle and its wreck, the explosion) and the spawner's GUI
skin (skins/spawner.json)."""
from content_files import run, write
from make_gun_models import TROOP_MUZZLE, TROOP_WEAPONS
from troop_model import LYING, MODEL_SCALE, MODELS, ROOT_SCALE, Template, box


def soldier_model(t, root, look):
    """The model under a troop root: Model (animator) holding the soldier model's nodes, built from
    its file when the troop is made: Legs (LeftLeg, RightLeg) and Body. Metres. Body is written here
    (the model finds it by name and dresses it), so the gun can sit under it, at the right shoulder,
    and lean and recoil with it."""
    model = t.add("Model", root, scale=[MODEL_SCALE] * 3, components=[
        {"type": "ModelInstance", "model": MODELS[look]},
        {"type": "Animator", "controller": "controllers/troop.json"},
        {"type": "AIanimEvents", "fire": "sounds/shot.wav"},
    ])
    body = t.add("Body", model)
    return model, body


def rifle(t, parent, name="Rifle", damage=2.0, rate=50.0, mag=8, spread=1.2, pistol=False, flash=False,
          model="rifle_ally"):
    """A troop gun under the body, at the right shoulder. Its aim point, which the gun turns towards
    the target, holds the weapon's model, placed so that the model's muzzle is the fire point."""
    gun = t.add(name, parent, position=[0.22, 1.3, 0.25])
    aim = t.add("Aim", gun, components=[{"type": "ModelInstance", "model": TROOP_WEAPONS[model]}])
    muzzle = t.add("Muzzle", aim, position=[0, 0, TROOP_MUZZLE["pistol" if pistol else "long"]])
    comps = {"type": "Gun", "aimPoint": {"ref": aim}, "firePoints": [{"ref": muzzle}],
             "bullet": "templates/troops/troop_bullet.json", "bulletDamage": damage, "shotsPerMinute": rate,
             "ammoPerMag": mag, "bulletSpread": spread}
    if flash:
        comps["muzzleFlash"] = "templates/effects/muzzle_flash.json"
    t.objects[gun - 1]["components"] = [comps, {"type": "AudioSource", "clip": "sounds/shot.wav", "volume": 0.5}]
    return gun


def blade(t, parent, damage, length, sword=False):
    """A charger's blade: a trigger in front of the troop that hurts what it runs into (not its own
    side). The sword charger's holds the sword; the bayonet charger's is the bayonet on its rifle."""
    comps = [{"type": "BoxCollider", "isTrigger": True, "size": [0.5, 1.2, length]},
             {"type": "DamageOther", "damage": damage}]
    if sword:
        comps.append({"type": "ModelInstance", "model": TROOP_WEAPONS["sword"]})
    return t.add("Blade", parent, position=[0.15, 1.1, 0.35 + length / 2], components=comps)


def troop(name, tag, target_tag, kind, look, comment, file, medic=False, gun=None, charger=None,
          run_speed=3.5, stop_distance=10, attack_range=30, health=10, drop=True, death=True, corpse=None,
          heal_range=20):
    t = Template()
    root = t.add(name, tag=tag, scale=[ROOT_SCALE] * 3)
    model, body = soldier_model(t, root, look)
    guns = []
    if gun is not None:
        guns.append(rifle(t, body, **gun))
    if charger:
        blade(t, body, *charger, sword=gun is None)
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


def fallen(file, look, comment):
    t = Template()
    root = t.add("Fallen Soldier", scale=[ROOT_SCALE] * 3, components=[{"type": "DestroyByTime", "lifetime": 30}])
    t.add("Model", root, position=LYING["model_pos"], rotation=LYING["model_rot"], scale=[MODEL_SCALE] * 3,
          components=[{"type": "ModelInstance", "model": MODELS[look]}])
    write("templates/troops/%s.json" % file, t.data(comment))


def pickup():
    t = Template()
    root = t.add("Dropped Rifle", components=[{"type": "DestroyByTime", "lifetime": 60}])
    t.add("Rifle", root, position=[0, 0.03, 0], rotation=[0, 30, 90],
          components=[{"type": "ModelInstance", "model": TROOP_WEAPONS["rifle_ally"]}])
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
    # The model gives the hull and dresses the turret written here (found by its name).
    t.objects[root - 1]["components"].insert(0, {"type": "ModelInstance", "model": "models/vehicle.glb"})
    turret = t.add("Turret", root, position=[0, 1.35, 0.3], components=[{"type": "TankTurret", "attackRange": 60}])
    gun = t.add("Cannon", turret, position=[0, 0.3, 1.0])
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

    # The wreck is the vehicle's own model, burnt dark (the hull and turret written here keep
    # their material), its turret knocked askew.
    w = Template()
    root = w.add("Wreck", components=[{"type": "DestroyByTime", "lifetime": 60},
                                      {"type": "ModelInstance", "model": "models/vehicle.glb"}])
    box("troop_burnt", [0, 0, 0], None, "Hull", w, root, rotation=[0, 8, 4])
    box("troop_burnt", [0.4, 1.3, 0.1], None, "Turret", w, root, rotation=[6, 35, 8])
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


def main():
    troop("Allied Rifleman", "Ally", "Enemy", "Soldier", "ally",
          "An allied rifleman: fights the nearest \"Enemy\" within 30 m, closes in, runs at the objectives.",
          "allied_rifleman", gun={})
    troop("Allied Medic", "Ally", "Enemy", "Medic", "ally_medic",
          "An allied medic (AI of type Medic and the Medic marker): heals the injured (walking to those within 40 m), "
          "fights with a pistol while free.",
          "allied_medic", medic=True, gun={"name": "Pistol", "damage": 1.5, "rate": 40, "mag": 7, "pistol": True,
                                     "model": "pistol"},
          drop=False, heal_range=40)
    troop("Enemy Rifleman", "Enemy", "Ally", "Soldier", "enemy",
          "An enemy rifleman: fights the nearest \"Ally\" (troops and the player) within 30 m.",
          "enemy_rifleman", gun={"model": "rifle_enemy"})
    troop("Enemy Medic", "Enemy", "Ally", "Medic", "enemy_medic",
          "An enemy medic: heals injured enemies.",
          "enemy_medic", medic=True, gun={"name": "Pistol", "damage": 1.5, "rate": 40, "mag": 7, "pistol": True,
                                     "model": "pistol"},
          drop=False, heal_range=40)
    troop("Enemy Machine Gunner", "Enemy", "Ally", "Static", "enemy_gunner",
          "A static machine gunner: never walks; once engaged it crouches and stands in turn every 3 to 5 s and "
          "fires only standing.",
          "enemy_machine_gunner", gun={"name": "Machine Gun", "damage": 1, "rate": 360, "mag": 30, "spread": 3.5,
                                         "flash": True, "model": "machine_gun"},
          attack_range=40, health=14)
    troop("Enemy Sword Charger", "Enemy", "Ally", "SwordGuy", "enemy_officer",
          "A sword charger: heads for its target every second from any range and cuts what its blade runs into. "
          "Never falls injured.",
          "enemy_sword_charger", charger=(6, 1.1), run_speed=5.5, stop_distance=0.5, drop=False)
    troop("Enemy Bayonet Charger", "Enemy", "Ally", "BayonetteGuy", "enemy",
          "A bayonet charger: charges like the sword charger, firing its rifle on the run.",
          "enemy_bayonet_charger", gun={"model": "rifle_bayonet"}, charger=(4, 0.5), run_speed=5, stop_distance=0.5)
    fallen("fallen_ally", "ally", "A fallen allied soldier (AI.deathPrefab).")
    fallen("fallen_enemy", "enemy", "A fallen enemy soldier (AI.deathPrefab).")
    pickup()
    troop_bullet()
    vehicle()
    explosion()
    skin()


if __name__ == "__main__":
    run(main, __doc__)
