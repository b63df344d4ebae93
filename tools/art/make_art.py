#!/usr/bin/env python3
"""Writes the computed pictures in assets/art: the rose curves and the star-field tiles.

The other SVG files there are written by hand. Run from anywhere; output is deterministic.
"""
import math
import random
from fractions import Fraction
from pathlib import Path

ART = Path(__file__).resolve().parents[2] / "assets" / "art"

# (k, first colour, second colour) for rose_0 … rose_4.
ROSES = [
    (Fraction(2), "#38e1ff", "#4a78ff"),
    (Fraction(3), "#ff5fb8", "#9a5cff"),
    (Fraction(4), "#ffe066", "#ff8a2e"),
    (Fraction(5, 2), "#5cffa8", "#2fc8ff"),
    (Fraction(7, 3), "#ff6b8b", "#c06bff"),
]

RADIUS = 108.0  # viewBox units; the picture is 256 × 256


def rose_path(k):
    p, q = k.numerator, k.denominator
    # r = sin(kθ) closes after qπ when p·q is odd, after 2qπ otherwise.
    turns = q if (p * q) % 2 == 1 else 2 * q
    steps = 600 * turns
    points = []
    for i in range(steps):
        t = math.pi * turns * i / steps
        r = RADIUS * math.sin(float(k) * t)
        # Screen y points down: negate so the curve reads as in a maths book.
        points.append(f"{r * math.cos(t):.1f},{-r * math.sin(t):.1f}")
    return "M" + " L".join(points) + " Z"


def write_rose(index, k, c1, c2):
    d = rose_path(k)
    layers = [(18, c1, 0.05), (11, c1, 0.09), (6.5, c1, 0.2)]
    glow = "\n".join(
        f'  <path d="{d}" fill="none" stroke="{c}" stroke-opacity="{o}" stroke-width="{w}"'
        f' stroke-linejoin="round"/>'
        for w, c, o in layers)
    svg = f"""<svg xmlns="http://www.w3.org/2000/svg" viewBox="-128 -128 256 256">
  <!-- Rose r = sin({k}·θ), {len(d.split('L'))} segments, glow passes under a bright line.
       Made by tools/art/make_art.py. -->
  <defs>
    <linearGradient id="line" x1="-110" y1="-110" x2="110" y2="110" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="{c1}"/>
      <stop offset="1" stop-color="{c2}"/>
    </linearGradient>
    <radialGradient id="heart" cx="0" cy="0" r="22" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#ffffff" stop-opacity="0.9"/>
      <stop offset="0.25" stop-color="{c1}" stop-opacity="0.45"/>
      <stop offset="1" stop-color="{c1}" stop-opacity="0"/>
    </radialGradient>
  </defs>
{glow}
  <path d="{d}" fill="none" stroke="url(#line)" stroke-width="3" stroke-linejoin="round"/>
  <path d="{d}" fill="none" stroke="#ffffff" stroke-opacity="0.75" stroke-width="1.1"
        stroke-linejoin="round"/>
  <circle cx="0" cy="0" r="22" fill="url(#heart)"/>
</svg>
"""
    (ART / f"rose_{index}.svg").write_text(svg)


STAR_COLOURS = ["#ffffff", "#ffffff", "#dfe8ff", "#c9d8ff", "#fff1d6", "#d6fbff"]


def write_stars(index, seed, tiny, medium, sparkles):
    rng = random.Random(seed)
    size = 256
    out = []

    def emit(x, y, margin, make):
        # Repeat anything near an edge on the opposite side so the tile wraps seamlessly.
        for dx in (-size, 0, size):
            for dy in (-size, 0, size):
                px, py = x + dx, y + dy
                if -margin <= px <= size + margin and -margin <= py <= size + margin:
                    out.append(make(px, py))

    for _ in range(tiny):
        x, y = rng.uniform(0, size), rng.uniform(0, size)
        r = rng.uniform(0.35, 0.85)
        o = rng.uniform(0.3, 0.85)
        c = rng.choice(STAR_COLOURS)
        emit(x, y, r, lambda px, py: f'  <circle cx="{px:.1f}" cy="{py:.1f}" r="{r:.2f}" '
             f'fill="{c}" fill-opacity="{o:.2f}"/>')
    for _ in range(medium):
        x, y = rng.uniform(0, size), rng.uniform(0, size)
        r = rng.uniform(0.9, 1.4)
        g = r * rng.uniform(3.5, 5.0)
        c = rng.choice(STAR_COLOURS[2:])
        emit(x, y, g, lambda px, py: f'  <circle cx="{px:.1f}" cy="{py:.1f}" r="{g:.1f}" '
             f'fill="url(#glow)"/>\n  <circle cx="{px:.1f}" cy="{py:.1f}" r="{r:.2f}" fill="{c}"/>')
    for _ in range(sparkles):
        x, y = rng.uniform(20, size - 20), rng.uniform(20, size - 20)
        a = rng.uniform(4.5, 7.0)
        w = 0.55
        emit(x, y, a * 1.5, lambda px, py: (
            f'  <circle cx="{px:.1f}" cy="{py:.1f}" r="{a * 1.1:.1f}" fill="url(#glow)"/>\n'
            f'  <path d="M{px:.1f},{py - a:.1f} L{px + w:.2f},{py - w:.2f} L{px + a:.1f},{py:.1f} '
            f'L{px + w:.2f},{py + w:.2f} L{px:.1f},{py + a:.1f} L{px - w:.2f},{py + w:.2f} '
            f'L{px - a:.1f},{py:.1f} L{px - w:.2f},{py - w:.2f} Z" fill="#eef4ff" '
            f'fill-opacity="0.9"/>\n'
            f'  <circle cx="{px:.1f}" cy="{py:.1f}" r="1.1" fill="#ffffff"/>'))

    body = "\n".join(out)
    svg = f"""<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 256">
  <!-- Star-field tile {index}: transparent, wraps in both directions.
       Made by tools/art/make_art.py. -->
  <defs>
    <radialGradient id="glow">
      <stop offset="0" stop-color="#bcd2ff" stop-opacity="0.55"/>
      <stop offset="0.35" stop-color="#8fb0ff" stop-opacity="0.16"/>
      <stop offset="1" stop-color="#8fb0ff" stop-opacity="0"/>
    </radialGradient>
  </defs>
{body}
</svg>
"""
    (ART / f"stars_{index}.svg").write_text(svg)


def main():
    for i, (k, c1, c2) in enumerate(ROSES):
        write_rose(i, k, c1, c2)
    write_stars(0, seed=7, tiny=90, medium=6, sparkles=0)   # far layer: many faint dots
    write_stars(1, seed=23, tiny=28, medium=7, sparkles=2)  # near layer: fewer, brighter


if __name__ == "__main__":
    main()
