#!/usr/bin/env python3
"""Runs every content generator of this folder (make_*.py).

  regenerate.py [--out DIR]   writes the content into DIR (default: the repository's content/)
  regenerate.py --check       writes it into a temporary folder and compares every file with the
                              committed one; any difference or missing file fails (status 1)

Generators run in the order below (later ones may read what earlier ones wrote: the scenes copy
the templates); a generator not listed runs after them, in name order.
"""
import argparse
import filecmp
import os
import subprocess
import sys
import tempfile

from content_files import CONTENT

HERE = os.path.dirname(os.path.abspath(__file__))
ORDER = [
    "make_textures.py",
    "make_sounds.py",
    "make_troop_materials.py",
    "make_troop_controllers.py",
    "make_troop_templates.py",
    "make_mission.py",
    "make_player.py",  # copies troop templates; Level 1 copies the player
    "make_troop_scenes.py",
    "make_tank.py",
    "make_frontend.py",  # copies the proving grounds and the tank range into the campaign, adds to the registry
]


def generators():
    found = sorted(f for f in os.listdir(HERE) if f.startswith("make_") and f.endswith(".py"))
    return [g for g in ORDER if g in found] + [g for g in found if g not in ORDER]


def generate(out):
    for g in generators():
        result = subprocess.run([sys.executable, "-B", os.path.join(HERE, g), "--out", out])
        if result.returncode != 0:
            print("regenerate: %s failed with status %d" % (g, result.returncode), file=sys.stderr)
            return False
    return True


def compare(made, committed):
    """Content-relative files that differ from the committed ones, or are not committed."""
    problems = []
    for folder, _, files in os.walk(made):
        for name in sorted(files):
            full = os.path.join(folder, name)
            rel = os.path.relpath(full, made)
            mine = os.path.join(committed, rel)
            if not os.path.exists(mine):
                problems.append("%s: made by a generator but not committed" % rel)
            elif not filecmp.cmp(full, mine, shallow=False):
                problems.append("%s: differs from what its generator writes" % rel)
    return sorted(problems)


def main():
    parser = argparse.ArgumentParser(description="Runs every content generator.")
    parser.add_argument("--out", default=CONTENT, help="content folder to write into (default: %(default)s)")
    parser.add_argument("--check", action="store_true", help="compare freshly made content with the committed content")
    parser.add_argument("--content", default=CONTENT, help="the committed content folder --check compares with")
    args = parser.parse_args()
    if not args.check:
        return 0 if generate(os.path.abspath(args.out)) else 1
    with tempfile.TemporaryDirectory(prefix="bh-content-") as made:
        if not generate(made):
            return 1
        problems = compare(made, os.path.abspath(args.content))
    for p in problems:
        print(p)
    if problems:
        print("regenerate: run scripts/content/regenerate.py and commit the content it writes", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
