#!/usr/bin/env python3
"""Writes the troop materials (content/materials/troop_*.json)."""
from content_files import run, write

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
    "troop_burnt": ("Burnt paint", [0.32, 0.29, 0.26, 1]),
}


def materials():
    for key, (name, color) in MATERIALS.items():
        write("materials/%s.json" % key, {"name": name, "color": color})


if __name__ == "__main__":
    run(materials, __doc__)
