#!/usr/bin/env python3
"""Writes models/torus.obj: a torus of quads with per-vertex normals and texture coordinates."""
import math
import pathlib
import sys

USAGE = "Usage: scripts/make_torus.py"
HELP = """Writes models/torus.obj again: a torus of quads leaning towards the viewer, with
per-vertex normals and texture coordinates. It takes no arguments."""

MAJOR_RADIUS = 1.0   # centre of the tube to the centre of the torus
MINOR_RADIUS = 0.42  # radius of the tube
RING_SEGMENTS = 48   # around the torus
TUBE_SEGMENTS = 24   # around the tube
TILT = math.radians(35)  # leans towards the viewer so that the hole shows


def check_arguments(args):
    """Answers --help and refuses any other argument, before anything is written."""
    unknown = [arg for arg in args if arg not in ("-h", "--help")]
    if unknown:
        print("make_torus.py: unknown argument: %s" % unknown[0], file=sys.stderr)
        print(USAGE, file=sys.stderr)
        sys.exit(2)
    if args:
        print(USAGE)
        print(HELP)
        sys.exit(0)


def main():
    check_arguments(sys.argv[1:])
    out = pathlib.Path(__file__).resolve().parent.parent / "models" / "torus.obj"
    lines = ["# A torus of quads with normals, made by scripts/make_torus.py", "o torus"]
    positions, normals, uvs = [], [], []
    cos_t, sin_t = math.cos(TILT), math.sin(TILT)
    for i in range(RING_SEGMENTS):
        u = 2 * math.pi * i / RING_SEGMENTS
        for j in range(TUBE_SEGMENTS):
            v = 2 * math.pi * j / TUBE_SEGMENTS
            nx, ny, nz = math.cos(v) * math.cos(u), math.sin(v), math.cos(v) * math.sin(u)
            px = (MAJOR_RADIUS + MINOR_RADIUS * math.cos(v)) * math.cos(u)
            py = MINOR_RADIUS * math.sin(v)
            pz = (MAJOR_RADIUS + MINOR_RADIUS * math.cos(v)) * math.sin(u)
            # Tilt about the x axis.
            positions.append((px, py * cos_t - pz * sin_t, py * sin_t + pz * cos_t))
            normals.append((nx, ny * cos_t - nz * sin_t, ny * sin_t + nz * cos_t))
            uvs.append((i / RING_SEGMENTS, j / TUBE_SEGMENTS))
    lines += ["v %.6f %.6f %.6f" % p for p in positions]
    lines += ["vt %.6f %.6f" % t for t in uvs]
    lines += ["vn %.6f %.6f %.6f" % n for n in normals]

    def index(i, j):
        return (i % RING_SEGMENTS) * TUBE_SEGMENTS + (j % TUBE_SEGMENTS) + 1

    for i in range(RING_SEGMENTS):
        for j in range(TUBE_SEGMENTS):
            corners = [index(i, j), index(i, j + 1), index(i + 1, j + 1), index(i + 1, j)]
            lines.append("f " + " ".join("%d/%d/%d" % (c, c, c) for c in corners))
    out.write_text("\n".join(lines) + "\n")
    print("wrote %s" % out)


if __name__ == "__main__":
    main()
