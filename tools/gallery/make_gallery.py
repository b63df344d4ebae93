#!/usr/bin/env python3
"""Writes assets/scenes/Gallery.json: every picture of the atlas, the line-breaking text in
Japanese and English, a button, an input field and the two image filters side by side.

The scene is data like any other; this script only saves placing ninety pictures by hand.
Run it from the repository root after changing assets/art/atlas.json."""

import json
import math
import pathlib

ROOT = pathlib.Path(__file__).resolve().parents[2]
PX = 88.8  # screen pixels per world unit
COLOURS = ["red", "orange", "yellow", "green", "cyan", "blue", "purple", "white"]


def world_y(screen_from_top):
    return round((444 - screen_from_top) / PX, 3)


def world_x(screen_from_left):
    return round((screen_from_left - 250) / PX, 3)


def sprite(name, x, y, picture, rotation=0, scale=1, order=0, color=None):
    comp = {"type": "SpriteRenderer", "sprite": {"sprite": picture}, "sortingOrder": order}
    if color:
        comp["color"] = color
    o = {"name": name, "position": [x, y], "components": [comp]}
    if rotation:
        o["rotation"] = rotation
    if scale != 1:
        o["scale"] = scale
    return o


def pictures():
    objs = []
    # Star field behind everything, native size, both tiles alternating.
    for row in range(4):
        for col in range(2):
            tile = "stars_%d" % ((row + col) % 2)
            objs.append(sprite("Stars%d%d" % (row, col), world_x(128 + 256 * col) - 0.3,
                               world_y(128 + 256 * row) + 0.2, tile, order=-100))
    # Bullets: one row per shape, one column per colour; shapes with turned frames turn across
    # the row so the pre-rotated frames show.
    shapes = ["bullet_round", "bullet_rice", "bullet_star", "bullet_square", "bullet_ring",
              "bullet_orb"]
    for r, shape in enumerate(shapes):
        for c, colour in enumerate(COLOURS):
            turn = 0 if shape in ("bullet_round", "bullet_ring", "bullet_orb") else c * 22.5
            objs.append(sprite("%s_%s" % (shape, colour), world_x(82 + 48 * c),
                               world_y(78 + 38 * r + (5 if r == 5 else 0)),
                               "%s_%s" % (shape, colour), rotation=turn))
    # Particles, lasers and their warnings: the plain picture, then each colour.
    for r, base in enumerate(["particle", "laser", "laser_warning"]):
        names = [base] + ["%s_%s" % (base, c) for c in COLOURS]
        for c, name in enumerate(names):
            objs.append(sprite(name, world_x(58 + 48 * c), world_y(308 + 30 * r), name))
    # Interface pictures and the ship.
    misc = [("ship", 1), ("badge_cleared", 0.5), ("badge_playable", 0.5), ("badge_locked", 0.5),
            ("panel", 0.5), ("button", 0.5), ("button_pressed", 0.5), ("white", 2)]
    for c, (name, s) in enumerate(misc):
        objs.append(sprite(name, world_x(62 + 54 * c), world_y(410), name, scale=s))
    big = ["rose_0", "rose_1", "rose_2", "rose_3", "rose_4", "stars_0", "stars_1"]
    for c, name in enumerate(big):
        objs.append(sprite(name + "_small", world_x(70 + 60 * c), world_y(464), name,
                           scale=0.21))
    return objs


def curve_showcase(cx, cy):
    """A rose r = sin 2θ in bullets along glowing line segments, with a ship and a laser; the
    two filtered cameras look at it."""
    objs = []
    n = 72
    radius = 1.35
    pts = []
    for i in range(n + 1):
        t = 2 * math.pi * i / n
        r = radius * math.sin(2 * t)
        pts.append((cx + r * math.cos(t), cy + r * math.sin(t)))
    for i in range(n):
        (x0, y0), (x1, y1) = pts[i], pts[i + 1]
        hue = i / n
        col = [0.35 + 0.65 * abs(math.cos(math.pi * hue)), 0.45, 1.0, 0.55]
        objs.append({"name": "Seg%d" % i, "position": [0, 0], "components": [{
            "type": "LineRenderer", "useWorldSpace": True,
            "positions": [[round(x0, 3), round(y0, 3)], [round(x1, 3), round(y1, 3)]],
            "startWidth": 0.05, "endWidth": 0.05, "startColor": col, "endColor": col,
            "sortingOrder": -1}]})
    for i in range(0, n, 3):
        x, y = pts[i]
        colour = COLOURS[(i // 3) % 7]
        heading = math.degrees(math.atan2(pts[i + 1][1] - y, pts[i + 1][0] - x)) - 90
        shape = "bullet_rice" if i % 2 == 0 else "bullet_round"
        objs.append(sprite("Curve%d" % i, round(x, 3), round(y, 3), "%s_%s" % (shape, colour),
                           rotation=round(heading % 360, 1)))
    objs.append(sprite("ShowShip", cx - 1.95, cy - 0.85, "ship"))
    objs.append({"name": "ShowLaser", "position": [cx + 1.9, cy], "components": [{
        "type": "LineRenderer", "positions": [[0, -2.2], [0, 2.2]], "startWidth": 0.09,
        "endWidth": 0.09, "startColor": [1, 0.35, 0.5, 0.9], "endColor": [1, 0.35, 0.5, 0.9]}]})
    objs.append({"name": "ShowPulse", "position": [cx, cy], "components": [
        {"type": "SpriteRenderer", "sprite": {"sprite": "bullet_ring_cyan"}},
        {"type": "Animation", "length": 1.2, "fromScale": 0.6, "toScale": 1.6, "fromAlpha": 1,
         "toAlpha": 0, "loop": True}]})
    for row in range(2):
        for col in range(2):
            objs.append(sprite("ShowStars%d%d" % (row, col), cx - 1.45 + 2.9 * col,
                               cy - 1.45 + 2.9 * row, "stars_%d" % ((row + col) % 2),
                               order=-100))
    return objs


def rect(anchor_min, anchor_max, position=(0, 0), size=(0, 0), pivot=(0.5, 0.5)):
    return {"anchorMin": list(anchor_min), "anchorMax": list(anchor_max),
            "position": list(position), "size": list(size), "pivot": list(pivot)}


def canvas_y(screen_from_top):
    return round((888 - screen_from_top) * 1280 / 888, 1)


def ui():
    def text(name, y, h, value, size, color=(0.85, 0.9, 1, 1), align="upperLeft", x=36, w=648):
        return {"name": name, "rect": rect((0, 0), (0, 0), (x, y), (w, h), (0, 1)),
                "components": [{"type": "Text", "text": value, "fontSize": size,
                                "color": list(color), "alignment": align}]}

    ja = ("数式が描く曲線にそって、弾は静かに咲いていく。バラ曲線、トロコイド、リサージュ──"
          "「美しい」と感じたその形こそが、いちばん避けにくい。指をすべらせて、"
          "三十秒のあいだ生きのびよう。ちょっとした油断が、命とりになる。")
    en = ("Bullets bloom along curves drawn by formulas: roses, trochoids, Lissajous figures. "
          "The shapes you find most beautiful are the hardest to dodge. Slide your finger and "
          "stay alive for thirty seconds.")
    children = [
        text("Title", canvas_y(6), 60, "Curvefire  ギャラリー", 40, (0.92, 0.95, 1, 1),
             "upperCenter"),
        text("NormalLabel", canvas_y(502), 36, "normal", 22, (0.75, 0.9, 1, 1), "upperLeft",
             x=30, w=300),
        text("HardLabel", canvas_y(502), 36, "hard", 22, (1, 0.75, 0.75, 1), "upperRight",
             x=390, w=300),
        {"name": "JapanesePanel", "rect": rect((0, 0), (0, 0), (18, canvas_y(660)), (684, 152),
                                               (0, 1)),
         "components": [{"type": "Image", "sprite": {"sprite": "panel"},
                         "color": [0.35, 0.45, 0.8, 0.55]}],
         "children": [{"name": "Japanese",
                       "rect": rect((0, 0), (1, 1), (0, 0), (-36, -24)),
                       "components": [{"type": "LineBreakText", "text": ja, "fontSize": 25,
                                       "color": [0.93, 0.95, 1, 1], "lineSpacing": 1.05}]}]},
        {"name": "EnglishPanel", "rect": rect((0, 0), (0, 0), (18, canvas_y(770)), (684, 104),
                                              (0, 1)),
         "components": [{"type": "Image", "sprite": {"sprite": "panel"},
                         "color": [0.35, 0.45, 0.8, 0.55]}],
         "children": [{"name": "English",
                       "rect": rect((0, 0), (1, 1), (0, 0), (-36, -20)),
                       "components": [{"type": "LineBreakText", "text": en, "fontSize": 20,
                                       "color": [0.85, 0.9, 1, 1]}]}]},
        {"name": "PlayButton", "rect": rect((0, 0), (0, 0), (190, canvas_y(864)), (300, 56)),
         "components": [
             {"type": "Image", "sprite": {"sprite": "button"}, "color": [1, 1, 1, 1]},
             {"type": "Button", "onClick": [{"object": "Canvas/PlayButton",
                                            "call": "AudioSource.play"}]},
             {"type": "AudioSource", "clip": "se_button", "volume": 0.8}],
         "children": [{"name": "Label", "rect": rect((0, 0), (1, 1)),
                       "components": [{"type": "Text", "text": "スタート", "fontSize": 28,
                                       "color": [1, 1, 1, 1]}]}]},
        {"name": "StageField", "rect": rect((0, 0), (0, 0), (530, canvas_y(864)), (300, 56)),
         "components": [
             {"type": "Image", "sprite": {"sprite": "panel"}, "color": [0.3, 0.4, 0.7, 0.8]},
             {"type": "InputField", "placeholder": "ステージ 0–24", "fontSize": 26,
              "digitsOnly": True, "characterLimit": 2}]},
    ]
    return {"name": "Canvas", "components": [{"type": "Canvas"}], "children": children}


def main():
    show_x, show_y = 20.0, 0.0
    view_top, view_h = 498, 152  # screen pixels
    vy = round((888 - view_top - view_h) / 888, 4)
    vh = round(view_h / 888, 4)
    objects = [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
         "components": [{"type": "Camera", "orthographicSize": 5,
                         "backgroundColor": [0.016, 0.02, 0.07, 1]}]},
        {"name": "Normal Camera", "position": [show_x, show_y, -10],
         "components": [{"type": "Camera", "orthographicSize": 1.6, "depth": 1,
                         "viewportRect": [0.03, vy, 0.465, vh],
                         "backgroundColor": [0.02, 0.03, 0.1, 1]},
                        {"type": "ImageFilter", "effect": "normal"}]},
        {"name": "Hard Camera", "position": [show_x, show_y, -10],
         "components": [{"type": "Camera", "orthographicSize": 1.6, "depth": 1,
                         "viewportRect": [0.505, vy, 0.465, vh],
                         "backgroundColor": [0.02, 0.03, 0.1, 1]},
                        {"type": "ImageFilter", "effect": "hard"}]},
        {"name": "Pictures", "children": pictures()},
        {"name": "Showcase", "children": curve_showcase(show_x, show_y)},
        ui(),
    ]
    scene = {"name": "Gallery", "objects": objects}
    out = ROOT / "assets" / "scenes" / "Gallery.json"
    out.write_text(json.dumps(scene, ensure_ascii=False, indent=1) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
