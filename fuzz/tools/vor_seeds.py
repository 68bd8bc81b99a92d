#!/usr/bin/env python3
"""Writes the VOR import seeds that repeat a chunk many times (work that
grows with a count: unique material names, shape records, patch
tessellation) into a directory, by default fuzz/corpus/vor_import.

    fuzz/tools/vor_seeds.py [DIR]
"""
import os
import struct
import sys


def tag(text):
    return text.encode("ascii")


def i32(*values):
    return struct.pack(">%di" % len(values), *values)


def f32(*values):
    return struct.pack(">%df" % len(values), *values)


def header():
    return tag("AVOR") + i32(1)


def texture():
    # Projection, three axes, pattern and scale, four parameters, uv scale
    # and rotation, no colour-map entries of its own.
    return (tag("TX2D") + i32(4) + f32(1, 0, 0, 0, 1, 0, 0, 0, 1) + i32(1) +
            f32(100, 0.5, 0.5, 0.5, 0.5, 1, 1, 0) + i32(0))


def clamped(points, degree):
    interior = points - degree - 1
    return ([0.0] * (degree + 1) + [(i + 1) / (interior + 1) for i in range(interior)] +
            [1.0] * (degree + 1))


def patch(nu, nv, degree_u, degree_v, steps_u, steps_v):
    u, v = clamped(nu, degree_u), clamped(nv, degree_v)
    body = i32(nu, nv, len(u), len(v), 1, steps_u, steps_v) + f32(*u) + f32(*v)
    for j in range(nv):
        for i in range(nu):
            body += f32(i, j, 0, 1)
    return tag("NURB") + i32(len(body)) + body


def seeds():
    shape = tag("SHAP")
    end = tag("ESHA")
    yield "many-textures.v3d", header() + shape + texture() * 300 + end + tag("EOF ")
    yield "many-shapes.v3d", header() + (shape + end) * 3000 + tag("EOF ")
    yield "high-degree-patch.v3d", (header() + shape + patch(36, 36, 32, 32, 1000, 1000) + end +
                                    tag("EOF "))
    yield "long-thin-patch.v3d", (header() + shape + patch(2, 1000, 1, 1, 1, 1000) + end +
                                  tag("EOF "))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    directory = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "corpus", "vor_import")
    os.makedirs(directory, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(directory, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
