#!/usr/bin/env python3
"""Contrast of every bullet against the field behind it on a screenshot (WCAG ratio): the
background is the commonest colour of the play field; each bullet is a connected blob of pixels
away from it, judged by its brightest pixel. Usage: contrast.py PNG [TOP BOTTOM]."""
import subprocess, sys
from collections import Counter

def lum(rgb):
    def ch(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (ch(x) for x in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b

png = sys.argv[1]
top, bottom = (int(sys.argv[2]), int(sys.argv[3])) if len(sys.argv) > 3 else (220, 888)
out = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], capture_output=True).stdout
W, H = 500, 888
px = lambda x, y: tuple(out[3 * (y * W + x): 3 * (y * W + x) + 3])
field = [(x, y) for y in range(top, bottom) for x in range(W)]
bg = Counter(px(x, y) for x, y in field).most_common(1)[0][0]
Lbg = lum(bg)
away = {(x, y) for x, y in field if lum(px(x, y)) > 2 * Lbg + 0.01}
seen, ratios = set(), []
for p in away:
    if p in seen:
        continue
    stack, peak, size = [p], 0.0, 0
    seen.add(p)
    while stack:
        x, y = stack.pop()
        size += 1
        peak = max(peak, lum(px(x, y)))
        for q in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
            if q in away and q not in seen:
                seen.add(q)
                stack.append(q)
    if size >= 12:  # a bullet, not a stray anti-aliased pixel
        ratios.append((peak + 0.05) / (Lbg + 0.05))
ratios.sort()
print(f"{png}: background {bg}, {len(ratios)} blobs, weakest {ratios[0]:.2f}:1, "
      f"median {ratios[len(ratios)//2]:.2f}:1, brightest {ratios[-1]:.2f}:1")
