#!/usr/bin/env python3
"""Writes the three meshes of the picture benchmark into OUT-DIR: a binary STL torus knot
(knot.stl), a Wavefront OBJ of a wavy sphere with normals and texture coordinates (blob.obj)
and a binary glTF of a textured sphere with an embedded 256 x 256 PNG texture (globe.glb)."""
import json
import math
import struct
import sys
import zlib


def knot(p, q, segments, sides, radius):
    def centre(t):
        r = 2 + math.cos(q * t)
        return (r * math.cos(p * t), r * math.sin(p * t), -math.sin(q * t))
    verts = []
    for i in range(segments):
        t = 2 * math.pi * i / segments
        c, n = centre(t), centre(t + 1e-3)
        d = [n[k] - c[k] for k in range(3)]
        length = math.sqrt(sum(x * x for x in d))
        d = [x / length for x in d]
        a = [d[1], -d[0], 0.0]
        la = math.sqrt(sum(x * x for x in a)) or 1.0
        a = [x / la for x in a]
        b = [d[1] * a[2] - d[2] * a[1], d[2] * a[0] - d[0] * a[2], d[0] * a[1] - d[1] * a[0]]
        for j in range(sides):
            s = 2 * math.pi * j / sides
            verts.append(tuple(c[k] + radius * (math.cos(s) * a[k] + math.sin(s) * b[k]) for k in range(3)))
    tris = []
    for i in range(segments):
        for j in range(sides):
            v00 = i * sides + j
            v01 = i * sides + (j + 1) % sides
            v10 = ((i + 1) % segments) * sides + j
            v11 = ((i + 1) % segments) * sides + (j + 1) % sides
            tris += [(v00, v10, v11), (v00, v11, v01)]
    return verts, tris


def sphere(rings, sectors, wave):
    verts, uvs, tris = [], [], []
    for i in range(rings + 1):
        th = math.pi * i / rings
        for j in range(sectors + 1):
            ph = 2 * math.pi * j / sectors
            r = 1 + wave * math.sin(6 * th) * math.cos(5 * ph)
            verts.append((r * math.sin(th) * math.cos(ph), r * math.cos(th), r * math.sin(th) * math.sin(ph)))
            uvs.append((j / sectors, i / rings))
    for i in range(rings):
        for j in range(sectors):
            a = i * (sectors + 1) + j
            b = a + sectors + 1
            tris += [(a, b, a + 1), (a + 1, b, b + 1)]
    return verts, uvs, tris


def write_stl(path, verts, tris):
    with open(path, "wb") as f:
        f.write(b"torus knot".ljust(80, b" "))
        f.write(struct.pack("<I", len(tris)))
        for t in tris:
            f.write(struct.pack("<3f", 0, 0, 0))
            for v in t:
                f.write(struct.pack("<3f", *verts[v]))
            f.write(b"\0\0")


def write_obj(path, verts, uvs, tris):
    with open(path, "w") as f:
        f.write("# wavy sphere\n")
        for v in verts:
            f.write("v %.6f %.6f %.6f\n" % v)
        for t in uvs:
            f.write("vt %.6f %.6f\n" % t)
        for a, b, c in tris:
            f.write("f %d/%d %d/%d %d/%d\n" % (a + 1, a + 1, b + 1, b + 1, c + 1, c + 1))


def png(width, height):
    rows = b""
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            on = ((x // 32) + (y // 32)) % 2
            row += bytes((230, 120, 40) if on else (40, 90, 200))
        rows += bytes(row)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def write_glb(path, verts, uvs, tris):
    pos = b"".join(struct.pack("<3f", *v) for v in verts)
    tex = b"".join(struct.pack("<2f", *t) for t in uvs)
    idx = b"".join(struct.pack("<3I", *t) for t in tris)
    image = png(256, 256)
    def pad(b):
        return b + b"\0" * (-len(b) % 4)
    blob, views = b"", []
    for part in (pos, tex, idx, image):
        views.append({"buffer": 0, "byteOffset": len(blob), "byteLength": len(part)})
        blob += pad(part)
    lo = [min(v[k] for v in verts) for k in range(3)]
    hi = [max(v[k] for v in verts) for k in range(3)]
    doc = {
        "asset": {"version": "2.0"},
        "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "TEXCOORD_0": 1}, "indices": 2, "material": 0}]}],
        "materials": [{"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}, "metallicFactor": 0}}],
        "textures": [{"source": 0}], "images": [{"bufferView": 3, "mimeType": "image/png"}],
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": len(verts), "type": "VEC3", "min": lo, "max": hi},
            {"bufferView": 1, "componentType": 5126, "count": len(uvs), "type": "VEC2"},
            {"bufferView": 2, "componentType": 5125, "count": 3 * len(tris), "type": "SCALAR"}],
        "bufferViews": views[:3] + [views[3]],
        "buffers": [{"byteLength": len(blob)}],
    }
    text = pad(json.dumps(doc).encode()).replace(b"\0", b" ")
    with open(path, "wb") as f:
        f.write(struct.pack("<III", 0x46546C67, 2, 12 + 8 + len(text) + 8 + len(blob)))
        f.write(struct.pack("<II", len(text), 0x4E4F534A) + text)
        f.write(struct.pack("<II", len(blob), 0x004E4942) + blob)


out = sys.argv[1]
v, t = knot(2, 3, 1000, 50, 0.45)
write_stl(out + "/knot.stl", v, t)
v, uv, t = sphere(160, 320, 0.08)
write_obj(out + "/blob.obj", v, uv, t)
v, uv, t = sphere(90, 180, 0.0)
write_glb(out + "/globe.glb", v, uv, t)
