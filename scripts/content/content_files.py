"""What the content generators share: where they write, and the writing itself.

Every generator writes below one content folder: the repository's content/ by default, or the
folder given with --out (the regeneration check writes into a temporary folder and compares).
"""
import argparse
import json
import os

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CONTENT = os.path.join(REPO, "content")

_out = CONTENT


def set_out(folder):
    global _out
    _out = os.path.abspath(folder)


def out():
    return _out


def run(main, description):
    """Runs a generator from the command line: --out names the content folder to write into."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--out", default=CONTENT, help="content folder to write into (default: %(default)s)")
    set_out(parser.parse_args().out)
    main()


def path(rel):
    """The full path of a content-relative file, its folder made."""
    full = os.path.join(_out, rel)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    return full


def write(rel, data):
    """One JSON file, indented by one space, with a final newline."""
    with open(path(rel), "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def write_bytes(rel, data):
    with open(path(rel), "wb") as f:
        f.write(data)


def read(rel):
    """A JSON file already written to the content folder (scenes copy the templates)."""
    with open(os.path.join(_out, rel)) as f:
        return json.load(f)
