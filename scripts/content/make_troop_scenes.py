#!/usr/bin/env python3
"""Writes the troop scenes: the skirmish (scenes/skirmish.json) and "Level 1" (scenes/intro.json),
a whole level from its intro ride to its victory. Troops and the player are copies of the
templates already in the content folder."""
import copy

from content_files import read, run, write
from troop_model import MODEL_SCALE, Template, box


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
        """Copies a troop template (or "player/NAME", a player template) into the scene; returns
        the new ids by template id."""
        folder = "templates/" if "/" in stem else "templates/troops/"
        source = read(folder + "%s.json" % stem)["objects"]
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
    """The ground, the sun and, unless camera_pos is None (a level seen through the player's
    eyes), an overview camera."""
    sc.add("Ground", tag="LevelPart", position=[0, -0.5, 0], scale=[width, 1, depth], components=[
        {"type": "BoxCollider"}, {"type": "MeshRenderer", "mesh": "Box", "material": "materials/ground.json"}])
    sc.add("Sun", rotation=[50, -30, 0], components=[{"type": "Light", "intensity": 1.1}])
    if camera_pos is not None:
        sc.add("Camera", position=camera_pos, rotation=camera_rot, components=[{"type": "Camera", "fieldOfView": 60}])


TERRAIN_LAYERS = ["textures/sets/grass.png", "textures/sets/sand.png", "textures/sets/mud.png",
                  "textures/sets/stone.png"]


def terrain_and_sky(sc, width, depth, height_map, camera_pos, camera_rot, fog=0.0025):
    """Ground from a height map (grey 128 at y = 0: the terrain sits 2 m down), the sun, the sky
    with its fog, and the camera."""
    sc.add("Ground", tag="LevelPart", position=[0, -2, 0], components=[
        {"type": "Terrain", "size": [width, 4, depth], "heightMap": height_map, "smoothing": 1,
         "material": "materials/terrain.json", "layers": TERRAIN_LAYERS, "tile": 3}])
    sc.add("Sun", rotation=[42, -35, 0], components=[{"type": "Light", "intensity": 1.25,
                                                      "color": [1.0, 0.96, 0.88, 1]}])
    sc.add("Sky", components=[{"type": "Sky", "fogDensity": fog}])
    sc.add("Camera", position=camera_pos, rotation=camera_rot, components=[{"type": "Camera", "fieldOfView": 60}])


def prop(sc, name, model, pos, yaw=0, parent=None, collider=None, scale=None):
    """A model placed in the scene; `collider` (size, centre) makes it solid."""
    comps = [{"type": "ModelInstance", "model": "models/%s.glb" % model}]
    if collider:
        comps.append({"type": "BoxCollider", "size": collider[0], "center": collider[1]})
    return sc.add(name, parent, tag="LevelPart" if collider else None, position=pos, rotation=[0, yaw, 0] if yaw else None,
                  scale=scale, components=comps)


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
    terrain_and_sky(sc, 140, 170, "textures/terrain/skirmish_height.png", [8, 3.2, -46], [7, -12, 0])
    # Cover in no man's land (sandbag walls) and the machine-gun nest.
    for i, (x, z) in enumerate([(-18, -12), (14, -6), (-6, 4), (20, 14), (-22, 20)]):
        cover = sc.add("Cover %d" % (i + 1), tag="LevelPart", position=[x, 0, z], components=[
            {"type": "BoxCollider", "size": [6, 1.2, 0.8], "center": [0, 0.6, 0]}])
        for j, dx in enumerate([-1.5, 1.5]):
            prop(sc, "Bags %d" % (j + 1), "sandbags", [dx, 0, 0], parent=cover, scale=[1, 1.3, 0.7])
    for i, x in enumerate([4, 7, 10, 13]):
        prop(sc, "Sandbags %d" % (i + 1), "sandbags", [x, 0, 33.5], collider=([3, 0.9, 1.2], [0, 0.45, 0]))
    # Set dressing: wire before the nest, crates, a ruin, a truck, trees and bushes along the sides.
    for i, x in enumerate([-18, -13, -8, 18, 23]):
        prop(sc, "Barbed Wire %d" % (i + 1), "barbed_wire", [x, 0, 29 + (i % 2)], yaw=(i * 7) % 20 - 10)
    for i, (x, z, yaw) in enumerate([(16.5, 35.5, 10), (17.6, 36.2, 35), (16.9, 36.1, 0)]):
        prop(sc, "Crate %d" % (i + 1), "crate", [x, 1.0 if i == 2 else 0, z], yaw=yaw)
    prop(sc, "Ruined House", "ruined_house", [-38, 0, 34], yaw=18)
    prop(sc, "Truck", "truck", [-22, 0, -62], yaw=12)
    for i, (x, z, big) in enumerate([(-52, -40, 1), (-46, -8, 0), (-55, 18, 1), (-44, 52, 1), (48, -34, 1),
                                     (53, -2, 0), (45, 30, 1), (56, 58, 1), (-30, 70, 0), (28, 74, 1)]):
        prop(sc, "Tree %d" % (i + 1), "tree" if big else "tree_small", [x, 0, z], yaw=i * 37 % 360)
    for i, (x, z) in enumerate([(-40, -22), (-36, 8), (38, -14), (40, 12), (-28, 46), (34, 48), (-8, -66), (10, -70)]):
        prop(sc, "Bush %d" % (i + 1), "bush", [x, 0, z], yaw=i * 53 % 360)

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
        "Written by scripts/content/make_troop_scenes.py."))


def place_vehicle(sc, position, yaw):
    return sc.place("enemy_vehicle", position, yaw)


def objective(sc, name, pos, size, idle, orders, **fields):
    comp = {"type": "Objective", "idleType": idle, "skin": "skins/radio.json", "orders": orders}
    comp.update(fields)
    return sc.add(name, position=pos, components=[{"type": "BoxCollider", "isTrigger": True, "size": size}, comp])


def intro():
    sc = Scene()
    ground_and_sky(sc, 100, 140, None, None)  # the player's camera shows the level
    # The level's road: the beach, the dunes, the bunker line, then the flag on the hill, which
    # ends the level once the bunker's machine-gunner is down, through the victory ceremony.
    zones = [objective(sc, "Objective Beach", [0, 1, 2], [30, 4, 8], "Crouch",
                       ["Off the beach, now!", "Regroup at the sea wall."], waitTime=3),
             objective(sc, "Objective Dunes", [0, 1, 22], [30, 4, 8], "Prone",
                       ["Take the dunes.", "Stay low: the bunker has a machine gun."], waitTime=3),
             objective(sc, "Objective Bunker", [0, 1, 33], [30, 4, 5], "Crouch",
                       ["Clear the bunker line."], waitTime=3)]
    for i, x in enumerate([-10, 10]):
        wall(sc, "Bunker Wall %d" % (i + 1), [x, 0.7, 30], [6, 1.4, 1])
    # Follow-ups: the beach obstacles go once the beach is taken; supplies come up to the dunes.
    obstacles = sc.add("Beach Obstacles", position=[0, 0, 8])
    for i, x in enumerate([-9, -3, 3, 9]):
        sc.add("Hedgehog %d" % (i + 1), obstacles, position=[x, 0.5, 0], rotation=[0, 45, 0], scale=[1.2, 1, 0.2],
               components=[{"type": "MeshRenderer", "mesh": "Box", "material": "materials/metal.json"}])
    supplies = sc.add("Supplies", position=[6, 0, 20], active=False)
    sc.add("Supply Crate", supplies, position=[0, 0.4, 0], scale=[0.8, 0.8, 0.8], components=[
        {"type": "BoxCollider"}, {"type": "MeshRenderer", "mesh": "Box", "material": "materials/wood.json"}])
    sc.objects[zones[0] - 1]["components"][1]["objectsToDestroy"] = [{"ref": obstacles}]
    sc.objects[zones[1] - 1]["components"][1]["objectsToActivate"] = [{"ref": supplies}]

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
    legs = sc.add("Legs", spare)
    sc.add("LeftLeg", legs)
    sc.add("RightLeg", legs)
    spare_gun = sc.add("Spare Rifle", root, active=False)
    sc.objects[spare_gun - 1]["components"] = [
        {"type": "Gun", "aimPoint": {"ref": spare_gun}, "firePoints": [{"ref": spare_gun}],
         "bullet": "templates/troops/troop_bullet.json"}]
    for comp in sc.objects[root - 1]["components"]:
        if comp["type"] == "AI":
            comp["currentAnim"] = [{"ref": spare}] + comp["currentAnim"]
            comp["mainGun"] = comp["mainGun"] + [{"ref": spare_gun}]
    # The player rides too, on foot at the stern, looking over the side; the ride's end frees it
    # and turns its view a quarter to the right, up the beach.
    ids = sc.place("player/player", [0, 0.45, -3.8], 0, parent=truck)
    for comp in sc.objects[ids[1] - 1]["components"]:
        if comp["type"] == "PlayerController":
            comp["xAngle"] = -90
    # Made after the riders: its agent stays off until its own release.
    sc.place("allied_rifleman", [8, 0, -34], 0, name="Late Rifleman")

    # The defenders: one of every role.
    sc.place("enemy_rifleman", [-12, 0, 26], 180, name="Defender 1")
    ids = sc.place("enemy_rifleman", [12, 0, 26], 180, name="Defender 2")
    sc.component(ids[1], {"type": "RandomSpawner", "minTime": 6, "maxTime": 12,
                          "enemies": ["templates/troops/enemy_rifleman.json"]})
    sc.place("enemy_rifleman", [0, 0, 36], 180, name="Seeker", ai={"troopType": "SAD"})
    gunner = sc.place("enemy_machine_gunner", [-10, 0, 32], 180, name="Bunker Gunner")[1]
    sc.place("enemy_medic", [0, 0, 42], 180, name="Enemy Medic")
    sc.place("enemy_sword_charger", [-4, 0, 44], 180, name="Sword Charger")
    sc.place("enemy_bayonet_charger", [4, 0, 44], 180, name="Bayonet Charger")

    # The end: the enemy's flag on the hill, lowered by the victory ceremony.
    flag = sc.add("Enemy Flag", position=[0, 0, 50])
    sc.add("Flag Pole", flag, position=[0, 2, 0], scale=[0.08, 4, 0.08], components=[
        {"type": "MeshRenderer", "mesh": "Box", "material": "materials/metal.json"}])
    sc.add("Flag Cloth", flag, position=[0.6, 3.5, 0], scale=[1.2, 0.8, 0.05], components=[
        {"type": "MeshRenderer", "mesh": "Box", "material": "materials/troop_cross.json"}])
    zones.append(objective(sc, "Objective Flag", [0, 1, 50], [8, 4, 8], "Stand", ["Take the hill and its flag."],
                           endLevel=True, levelNum=1, flagEnd={"ref": flag},
                           thingsBeforeActive=[{"ref": gunner}]))
    sc.add("Objectives", components=[{"type": "Objectives", "objectives": [{"ref": z} for z in zones]}])
    sc.add("Ads", components=[{"type": "AdsInitialiser", "_androidGameId": "bridgehead-local"}, {"type": "AdsShower"}])
    sc.add("Pause", components=[{"type": "Pause", "skin": "skins/pause.json"}])
    write("scenes/intro.json", sc.scene("Level 1",
        "Level 1, from the intro ride to the victory: riflemen, a medic and the player ride a landing craft to "
        "the beach holding their start poses; its clip raises AnimEvents.Change when it stops, and each rider is "
        "released 3 real seconds later. One troop stands on the beach before the riders are made (its agent stays "
        "on), one after (off until its release). Defenders of every role wait behind the dunes; one of them carries "
        "a RandomSpawner that holds back during the ride. The player takes the beach, the dunes and the bunker "
        "line, and ends the level at the flag on the hill once the bunker's machine-gunner is down, through the "
        "victory ceremony. Written by scripts/content/make_troop_scenes.py."))


def main():
    skirmish()
    intro()


if __name__ == "__main__":
    run(main, __doc__)
