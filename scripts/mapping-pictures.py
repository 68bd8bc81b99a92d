#!/usr/bin/env python3
# mapping-pictures.py -- writes the scene documents behind the pictures of
# docs/mapping.md: for each projection a sphere and a cube side by side,
# both with one material whose mapping uses that projection over a test
# image (u grows red, v grows green, a dark line every eighth).
#   scripts/mapping-pictures.py OUT_DIR
# Writes OUT_DIR/uv-test.png and OUT_DIR/mapping-<name>.json.
import json
import math
import os
import struct
import sys
import zlib

out = sys.argv[1]
os.makedirs(out, exist_ok=True)

# The test image: 256 x 256 RGB, rows from the top (v = 1 at the top).
size = 256
rows = []
for y in range(size):
    v = 1 - y / (size - 1)
    row = bytearray([0])
    for x in range(size):
        u = x / (size - 1)
        line = x % 32 < 2 or y % 32 < 2
        r, g, b = int(40 + 215 * u), int(40 + 215 * v), 90
        if line:
            r, g, b = r // 4, g // 4, b // 4
        row += bytes((r, g, b))
    rows.append(bytes(row))
def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
with open(os.path.join(out, "uv-test.png"), "wb") as f:
    f.write(png)

def sphere(centre, radius, rings=16, segments=32):
    vertices, faces = [], []
    vertices.append([centre[0], centre[1] - radius, centre[2]])
    for i in range(1, rings):
        a = math.pi * i / rings - math.pi / 2
        for j in range(segments):
            b = 2 * math.pi * j / segments
            vertices.append([centre[0] + radius * math.cos(a) * math.cos(b),
                             centre[1] + radius * math.sin(a),
                             centre[2] - radius * math.cos(a) * math.sin(b)])
    vertices.append([centre[0], centre[1] + radius, centre[2]])
    top = len(vertices) - 1
    at = lambda i, j: 1 + (i - 1) * segments + j % segments
    for j in range(segments):
        faces.append([0, at(1, j + 1), at(1, j)])
        faces.append([top, at(rings - 1, j), at(rings - 1, j + 1)])
    for i in range(1, rings - 1):
        for j in range(segments):
            faces.append([at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)])
    return vertices, faces

def cube(centre, half):
    c = centre
    v = [[c[0] + dx * half, c[1] + dy * half, c[2] + dz * half]
         for dz in (-1, 1) for dy in (-1, 1) for dx in (-1, 1)]
    # corners: index = x + 2y + 4z (0 = -, 1 = +)
    faces = [[0, 2, 3, 1], [4, 5, 7, 6], [0, 1, 5, 4], [2, 6, 7, 3], [1, 3, 7, 5], [0, 4, 6, 2]]
    return v, faces

projections = {"planar": 1, "cylindrical": 2, "spherical": 3, "box": 4}
for name, number in projections.items():
    materials, shapes = [], []
    for shape_name, (vertices, faces), origin in (
            ("Sphere", sphere([-1.3, 0, 0], 1), [-1.3, 0, 0]),
            ("Cube", cube([1.3, 0, 0], 0.8), [1.3, 0, 0])):
        material = shape_name + " " + name
        materials.append({"name": material, "diffuse_colour": [1, 1, 1], "textures": [
            {"target": 1, "mapping": {
                "projection": number, "origin": origin,
                "axis_u": [1, 0, 0], "axis_v": [0, 1, 0], "axis_w": [0, 0, 1],
                "image_name": "uv-test"}}]})
        # Cylinder and sphere turn about w: here the vertical (y) axis.
        if number in (2, 3):
            materials[-1]["textures"][0]["mapping"].update(
                {"axis_u": [1, 0, 0], "axis_v": [0, 0, -1], "axis_w": [0, 1, 0]})
        shapes.append({"name": shape_name, "smoothed": shape_name == "Sphere",
                       "render": {"colour": [255, 255, 255], "angle": 40},
                       "material": material, "vertices": vertices, "faces": faces})
    document = {"images": [{"name": "uv-test", "file": "uv-test.png"}],
                "materials": materials, "shapes": shapes}
    with open(os.path.join(out, "mapping-" + name + ".json"), "w") as f:
        json.dump(document, f)
