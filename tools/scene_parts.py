"""Pieces the scene generators share: buttons with light labels, texts in both languages, scene
buttons and the fade that precedes every button-driven load.

Sizes are canvas reference units (720 × 1280): texts are at least 28 high, buttons at least 96."""

import json
import pathlib
import re
import sys

LIGHT = [1, 1, 1, 1]


def _stage_count():
    """The number of stages, read from the game's progress rules (src/stage/progress.h), which
    hold it once for the game and the generators alike."""
    rules = pathlib.Path(__file__).resolve().parent.parent / "src" / "stage" / "progress.h"
    found = re.search(r"inline constexpr int kStages = (\d+);", rules.read_text())
    if not found:
        raise SystemExit(f"{rules}: no kStages")
    return int(found.group(1))


STAGES = _stage_count()
FADE = "Canvas/Fade"


def translated(english, japanese):
    """A Translator for the Text on the same object."""
    return {"type": "Translator", "EText": english, "JText": japanese}


def text(name, english, japanese, rect, size, color=LIGHT, align="middleCenter", extra=()):
    components = [{"type": "Text", "text": english, "fontSize": size, "color": color,
                   "alignment": align}]
    if japanese is not None:
        components.append(translated(english, japanese))
    return {"name": name, "rect": rect, "components": components + list(extra)}


def centred(x, y, w, h, anchor=(0.5, 0.5)):
    return {"anchor": list(anchor), "position": [x, y], "size": [w, h]}


def button(name, label, y, japanese=None, x=0, size=(420, 110), on_click=(), extra=(),
           font=44):
    """A dark button with a light label (child 0, so that a lock can grey it)."""
    return {
        "name": name,
        "rect": centred(x, y, size[0], size[1]),
        "components": [
            {"type": "Image", "sprite": {"sprite": "button"}},
            {"type": "Button", "onClick": list(on_click)},
        ] + list(extra),
        "children": [text("Label", label, japanese,
                          {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}, font)],
    }


def scene_button(path, label, y, scene, japanese=None, flags=(), before=(), **kw):
    """A button that fades to another scene; `before` are bindings run ahead of the move."""
    mover = {"type": "SceneMoveButton", "sceneName": scene, "sme": {"object": FADE}}
    for flag in flags:
        mover[flag] = True
    name = path.rsplit("/", 1)[-1]
    return button(name, label, y, japanese,
                  on_click=list(before) + [{"object": path, "call": "SceneMoveButton.Onclick"}],
                  extra=[mover] + list(kw.pop("extra", [])), **kw)


def fade():
    """The full-screen fade: parked off screen, clear, until a scene button moves it over the
    screen and darkens it; its child shows once it is dark, just before the load."""
    return {
        "name": "Fade",
        "rect": centred(0, 2000, 760, 1320),
        "components": [
            {"type": "Image", "color": [0.01, 0.015, 0.05, 0]},
            # About a third of a second at 60 frames a second.
            {"type": "SceneMoveEffect", "fadeSpeed": 0.05},
        ],
        "children": [dict(text("Loading", "...", None, centred(0, 0, 400, 80), 40,
                               color=[0.62, 0.72, 0.92, 1]), active=False)],
    }


def camera(y=0, extra=()):
    return {"name": "Main Camera", "tag": "MainCamera", "position": [0, y, -10],
            "components": [{"type": "Camera", "orthographicSize": 5}] + list(extra)}


def reserved(name, rect):
    """An empty place in a layout that a later control fills."""
    return {"name": name, "rect": rect}


def write_scene(folder, scene):
    """Writes assets/scenes/NAME.json; with --check on the command line, only says whether the
    file on disk is what the generator makes (and exits 1 at the end if one is not)."""
    path = folder / (scene["name"] + ".json")
    made = json.dumps(scene, indent=1, ensure_ascii=False) + "\n"
    if "--check" not in sys.argv:
        path.write_text(made)
    elif not path.exists() or path.read_text() != made:
        print(f"{path.name} is stale: run {sys.argv[0]}", file=sys.stderr)
        write_scene.stale = True


def finish_check():
    if getattr(write_scene, "stale", False):
        sys.exit(1)
