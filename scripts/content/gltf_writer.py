"""Low-poly meshes and the binary glTF files that hold them (no dependencies).

Shapes are made in the game's own frame (left-handed: x right, y up, z forward, metres), flat
shaded, with a colour per vertex; `write_glb` mirrors x into glTF's right-handed frame (the
loader mirrors it back). Triangles are wound as the game draws them: seen from outside, the cross
product of their edges points into the surface; mirroring makes that glTF's counter-clockwise.
"""
import json
import math
import struct

from content_files import write_bytes


def rotate(v, rot):
    """Euler degrees (pitch, yaw, roll) as the engine applies them: roll, then pitch, then yaw."""
    if not rot:
        return v
    pitch, yaw, roll = (math.radians(a) for a in rot)
    x, y, z = v
    x, y = x * math.cos(roll) - y * math.sin(roll), x * math.sin(roll) + y * math.cos(roll)
    # Positive pitch tilts forward (+z) down.
    y, z = y * math.cos(pitch) - z * math.sin(pitch), y * math.sin(pitch) + z * math.cos(pitch)
    # Positive yaw turns forward towards +x.
    x, z = x * math.cos(yaw) + z * math.sin(yaw), -x * math.sin(yaw) + z * math.cos(yaw)
    return (x, y, z)


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def norm(a):
    m = math.sqrt(dot(a, a)) or 1.0
    return (a[0] / m, a[1] / m, a[2] / m)


class Mesh:
    """Flat-shaded triangles with a colour per vertex."""

    def __init__(self):
        self.positions, self.normals, self.colors, self.indices = [], [], [], []

    def tri(self, a, b, c, color, outward=None):
        n = cross(sub(b, a), sub(c, a))
        if outward is not None and dot(n, outward) > 0:
            b, c = c, b
            n = cross(sub(b, a), sub(c, a))
        if dot(n, n) < 1e-14:
            return
        face = norm((-n[0], -n[1], -n[2]))  # the cross points in; the normal points out
        base = len(self.positions)
        for p in (a, b, c):
            self.positions.append(tuple(round(q, 5) for q in p))
            self.normals.append(tuple(round(q, 5) for q in face))
            self.colors.append(color)
        self.indices += [base, base + 1, base + 2]

    def quad(self, a, b, c, d, color, outward):
        self.tri(a, b, c, color, outward)
        self.tri(a, c, d, color, outward)

    def box(self, center, size, color, rot=None, taper=1.0):
        """A box around `center`; `taper` narrows its top face (x and z) by that factor."""
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2

        def corner(sx, sy, sz):
            t = taper if sy > 0 else 1.0
            p = rotate((sx * hx * t, sy * hy, sz * hz * t), rot)
            return (center[0] + p[0], center[1] + p[1], center[2] + p[2])

        c = {(sx, sy, sz): corner(sx, sy, sz) for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)}
        mid = center
        faces = [
            [(1, -1, -1), (1, 1, -1), (1, 1, 1), (1, -1, 1)], [(-1, -1, -1), (-1, -1, 1), (-1, 1, 1), (-1, 1, -1)],
            [(-1, 1, -1), (-1, 1, 1), (1, 1, 1), (1, 1, -1)], [(-1, -1, -1), (1, -1, -1), (1, -1, 1), (-1, -1, 1)],
            [(-1, -1, 1), (1, -1, 1), (1, 1, 1), (-1, 1, 1)], [(-1, -1, -1), (-1, 1, -1), (1, 1, -1), (1, -1, -1)],
        ]
        for f in faces:
            pts = [c[k] for k in f]
            centre = tuple(sum(p[i] for p in pts) / 4 for i in range(3))
            self.quad(*pts, color, outward=sub(centre, mid))

    def cylinder(self, center, radius, height, color, sides=8, rot=None, top_radius=None, caps=True):
        """Upright (before `rot`) around `center`, `height` tall."""
        top = radius if top_radius is None else top_radius
        ring = []
        for i in range(sides):
            a = 2 * math.pi * (i + 0.5) / sides
            ring.append((math.sin(a), math.cos(a)))

        def at(p):
            q = rotate(p, rot)
            return (center[0] + q[0], center[1] + q[1], center[2] + q[2])

        h = height / 2
        for i in range(sides):
            (s0, c0), (s1, c1) = ring[i], ring[(i + 1) % sides]
            a, b = at((s0 * radius, -h, c0 * radius)), at((s1 * radius, -h, c1 * radius))
            c, d = at((s1 * top, h, c1 * top)), at((s0 * top, h, c0 * top))
            out = rotate(((s0 + s1) / 2, 0, (c0 + c1) / 2), rot)
            self.quad(a, b, c, d, color, out)
            if caps:
                up = rotate((0, 1, 0), rot)
                self.tri(at((0, h, 0)), d, c, color, up)
                self.tri(at((0, -h, 0)), b, a, color, (-up[0], -up[1], -up[2]))

    def tube(self, a, b, radius, color, end_radius=None, sides=7, caps=True):
        """A prism from point `a` to point `b` (a limb, a barrel), `radius` at a, `end_radius` at b."""
        d = sub(b, a)
        horiz = math.hypot(d[0], d[2])
        length = math.sqrt(dot(d, d))
        pitch = math.degrees(math.atan2(-d[1], horiz)) + 90
        yaw = math.degrees(math.atan2(d[0], d[2]))
        mid = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2)
        self.cylinder(mid, radius, length, color, sides=sides, rot=(pitch, yaw, 0),
                      top_radius=radius if end_radius is None else end_radius, caps=caps)

    def dome(self, center, radius, height, color, sides=10, rings=3, brim=0.0, squash_back=0.0):
        """A rounded cap (a helmet): rings from its rim up to its top; `brim` widens the rim."""
        def ring_at(k):
            t = k / rings
            ang = t * math.pi / 2
            r = radius * math.cos(ang)
            y = height * math.sin(ang)
            return r, y

        pts = []
        for k in range(rings + 1):
            r, y = ring_at(k)
            if k == 0:
                r += brim
            row = []
            for i in range(sides):
                a = 2 * math.pi * (i + 0.5) / sides
                x, z = math.sin(a) * r, math.cos(a) * r
                if z < 0:
                    z *= (1 - squash_back)
                row.append((center[0] + x, center[1] + y, center[2] + z))
            pts.append(row)
        top = (center[0], center[1] + height, center[2])
        for k in range(rings):
            for i in range(sides):
                j = (i + 1) % sides
                a, b, c, d = pts[k][i], pts[k][j], pts[k + 1][j], pts[k + 1][i]
                mid = tuple((a[q] + c[q]) / 2 for q in range(3))
                self.quad(a, b, c, d, color, sub(mid, (center[0], center[1], center[2])))
        for i in range(sides):
            j = (i + 1) % sides
            self.tri(pts[rings][i], pts[rings][j], top, color, (0, 1, 0))
        for i in range(sides):  # underside of the rim
            j = (i + 1) % sides
            self.tri(pts[0][j], pts[0][i], (center[0], center[1], center[2]), color, (0, -1, 0))


def _pad(b, fill=b"\x00"):
    while len(b) % 4:
        b += fill
    return b


def write_glb(rel, nodes, comment=""):
    """nodes: list of dicts {name, mesh (Mesh or None), translation, rotation (Euler), children: [indices]}.
    Roots are the nodes no other node lists as a child."""
    bin_data = bytearray()
    views, accessors, meshes = [], [], []

    def add_view(data, target):
        nonlocal bin_data
        offset = len(bin_data)
        bin_data += data
        bin_data = bytearray(_pad(bytes(bin_data)))
        views.append({"buffer": 0, "byteOffset": offset, "byteLength": len(data), "target": target})
        return len(views) - 1

    def add_accessor(view, ctype, count, kind, lo=None, hi=None):
        a = {"bufferView": view, "componentType": ctype, "count": count, "type": kind}
        if lo is not None:
            a["min"], a["max"] = lo, hi
        accessors.append(a)
        return len(accessors) - 1

    for n in nodes:
        m = n.get("mesh")
        if m is None:
            continue
        # Mirror x into glTF's frame.
        pos = [(-p[0], p[1], p[2]) for p in m.positions]
        nrm = [(-q[0], q[1], q[2]) for q in m.normals]
        pb = b"".join(struct.pack("<3f", *p) for p in pos)
        nb = b"".join(struct.pack("<3f", *q) for q in nrm)
        cb = b"".join(struct.pack("<4B", *[int(round(255 * max(0, min(1, c)))) for c in col]) for col in m.colors)
        big = len(pos) > 65535
        ib = b"".join(struct.pack("<I" if big else "<H", i) for i in m.indices)
        lo = [min(p[i] for p in pos) for i in range(3)]
        hi = [max(p[i] for p in pos) for i in range(3)]
        pa = add_accessor(add_view(pb, 34962), 5126, len(pos), "VEC3", lo, hi)
        na = add_accessor(add_view(nb, 34962), 5126, len(nrm), "VEC3")
        ca = add_accessor(add_view(cb, 34962), 5121, len(m.colors), "VEC4")
        accessors[ca]["normalized"] = True
        ia = add_accessor(add_view(ib, 34963), 5125 if big else 5123, len(m.indices), "SCALAR")
        meshes.append({"name": n["name"], "primitives": [{"attributes": {"POSITION": pa, "NORMAL": na, "COLOR_0": ca},
                                                          "indices": ia, "material": 0}]})
        n["_mesh"] = len(meshes) - 1

    children = set()
    gnodes = []
    for n in nodes:
        g = {"name": n["name"]}
        t = n.get("translation")
        if t:
            g["translation"] = [-t[0], t[1], t[2]]
        if "_mesh" in n:
            g["mesh"] = n["_mesh"]
        if n.get("children"):
            g["children"] = n["children"]
            children.update(n["children"])
        gnodes.append(g)
    doc = {
        "asset": {"version": "2.0", "generator": "bridgehead scripts/content", "extras": {"comment": comment}},
        "scene": 0,
        "scenes": [{"nodes": [i for i in range(len(nodes)) if i not in children]}],
        "nodes": gnodes,
        "meshes": meshes,
        "materials": [{"name": "Paint", "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 1],
                                                                  "metallicFactor": 0, "roughnessFactor": 1}}],
        "buffers": [{"byteLength": len(bin_data)}],
        "bufferViews": views,
        "accessors": accessors,
    }
    js = _pad(json.dumps(doc, separators=(",", ":"), sort_keys=True).encode(), b" ")
    binary = _pad(bytes(bin_data))
    total = 12 + 8 + len(js) + 8 + len(binary)
    data = struct.pack("<4sII", b"glTF", 2, total) + struct.pack("<I4s", len(js), b"JSON") + js + \
        struct.pack("<I4s", len(binary), b"BIN\x00") + binary
    write_bytes(rel, data)
