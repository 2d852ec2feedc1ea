"""The troops' shared measures and the object lists of template and scene files.

Scale. A troop's root is scaled 8: its capsule (0.22 x 0.04 in its own frame, resized by the
troop's animation upkeep to 0.16 when crouching and 0.1 when prone) stands 1.76 m tall, and the
gun's aim one unit above the target lands mid-chest. The model under the root ("Model", which
carries the Animator and AIanimEvents) is scaled back by 1/8, so everything inside it is in metres.
"""

ROOT_SCALE = 8.0
MODEL_SCALE = 1 / ROOT_SCALE

# Default pose of every tracked part; every clip keys all of them, so no state leaves a part where
# another one put it.
DEFAULT = {"model_pos": [0, 0, 0], "model_rot": [0, 0, 0], "body_pos": [0, 0, 0], "body_rot": [0, 0, 0],
           "legs_scale": [1, 1, 1], "stride": 0}
# The soldier models of models/ (scripts/content/make_soldier_models.py), by side and kind.
MODELS = {"ally": "models/soldier_ally.glb", "ally_medic": "models/soldier_ally_medic.glb",
          "enemy": "models/soldier_enemy.glb", "enemy_medic": "models/soldier_enemy_medic.glb",
          "enemy_gunner": "models/soldier_enemy_gunner.glb", "enemy_officer": "models/soldier_enemy_officer.glb"}
CROUCH = {"body_pos": [0, -0.45, 0], "legs_scale": [1, 0.5, 1]}
PRONE = {"model_pos": [0, 0.02, 0], "model_rot": [90, 0, 0]}
LYING = {"model_pos": [0, 0.02, 0], "model_rot": [-90, 0, 0]}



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
