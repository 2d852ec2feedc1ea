"""What the content generators share: where they write, and the writing itself.

Every generator writes below one content folder: the repository's content/ by default, or the
folder given with --out (the regeneration check writes into a temporary folder and compares).
"""
import argparse
import json
import os
import struct
import zlib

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


def write_png(rel, width, height, pixel):
    """An RGBA PNG from pixel(x, y) -> (r, g, b, a) in 0..255 (rounded and clamped), y counted from
    the top row. No dependencies: the same pixels always give the same bytes."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # filter: none
        for x in range(width):
            rows.extend(bytes(max(0, min(255, int(round(c)))) for c in pixel(x, y)))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    write_bytes(rel, b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) +
                chunk(b"IEND", b""))


def over(base, color, a):
    """Paints color with opacity a (0..1) over base; both (r, g, b, a) in 0..255."""
    ca = color[3] / 255.0 * a
    ba = base[3] / 255.0
    oa = ca + ba * (1 - ca)
    if oa <= 0:
        return (0, 0, 0, 0)
    return tuple([(color[i] * ca + base[i] * ba * (1 - ca)) / oa for i in range(3)] + [oa * 255])
