#!/usr/bin/env python3
"""Redraws the PNG sizes of the icon from velodna.svg after an edit.

The SVG is plain rounded rectangles on purpose, so ImageMagick can draw the
same shapes without an SVG renderer: each <rect> becomes a roundrectangle,
drawn at four times the largest size and scaled down for smooth edges.
"""
import pathlib
import re
import subprocess

here = pathlib.Path(__file__).resolve().parent
svg = (here / "velodna.svg").read_text()
scale = 4
args = ["convert", "-size", f"{256 * scale}x{256 * scale}", "xc:none"]
rect = re.compile(r'<rect x="(\d+)" y="(\d+)" width="(\d+)" height="(\d+)" rx="(\d+)" fill="(#\w+)"/>')
for m in rect.finditer(svg):
    x, y, w, h, r = (int(v) * scale for v in m.groups()[:5])
    args += ["-fill", m.group(6), "-draw", f"roundrectangle {x},{y} {x + w - 1},{y + h - 1} {r},{r}"]
for size in (48, 64, 128, 256):
    out = here / f"velodna-{size}.png"
    subprocess.run(args + ["-resize", f"{size}x{size}", "-depth", "8", "-strip", str(out)], check=True)
