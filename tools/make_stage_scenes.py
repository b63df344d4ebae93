#!/usr/bin/env python3
"""Writes the stage scenes from one layout, so that play, view mode and the tutorial never drift
apart: SampleScene and ViewModeStage differ only in their name, the Tutorial in its name and in
its enemies (every slot plays the tutorial pattern, whatever stage index is selected).

Run from the repository root: tools/make_stage_scenes.py"""
import json
import pathlib

STAGES = 25
ROOT = pathlib.Path(__file__).resolve().parent.parent / "assets" / "scenes"


def button(name, label, y):
    return {
        "name": name,
        "rect": {"anchor": [0.5, 0.5], "position": [0, y], "size": [420, 110]},
        "components": [
            {"type": "Image", "sprite": {"sprite": "button"}},
            # Wired by the menus.
            {"type": "Button", "onClick": []},
        ],
        "children": [{
            "name": "Label",
            "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
            "components": [{"type": "Text", "text": label, "fontSize": 44,
                            "color": [0.1, 0.12, 0.2, 1]}],
        }],
    }


def stage_scene(name, enemies):
    return {
        "name": name,
        "objects": [
            {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
             "components": [{"type": "Camera", "orthographicSize": 5}]},
            {"name": "Ship", "tag": "Player", "position": [0, -3],
             "components": [
                 {"type": "SpriteRenderer", "sprite": {"sprite": "ship"}, "sortingOrder": 10},
                 {"type": "Player"},
             ],
             # Child 0 is the hit effect; the hit reaction fills it.
             "children": [{"name": "HitEffect", "active": False}]},
            {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
                {"name": "Countdown",
                 "rect": {"anchor": [0.5, 1], "position": [0, -90], "size": [300, 120]},
                 "components": [
                     {"type": "Text", "text": "30", "fontSize": 96},
                     {"type": "Timer", "clearView": {"object": "Canvas/ClearView"}},
                 ]},
                {"name": "TimerBar",
                 "rect": {"anchor": [0.5, 1], "position": [0, -165], "size": [650, 10]},
                 "components": [
                     {"type": "Image", "color": [1, 1, 1, 0.8]},
                     {"type": "TimerBar", "timerObj": {"object": "Canvas/Countdown"}},
                 ]},
                {"name": "ClearView", "active": False,
                 "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
                 "components": [{"type": "Image", "sprite": {"sprite": "panel"},
                                 "color": [0, 0, 0, 0.6]}],
                 "children": [
                     {"name": "Caption",
                      "rect": {"anchor": [0.5, 0.5], "position": [0, 260], "size": [640, 140]},
                      "components": [{"type": "Text", "text": "Stage clear", "fontSize": 80}]},
                     button("NextButton", "Next stage", 40),
                     button("RetryButton", "Retry", -100),
                     button("SelectButton", "Stage select", -240),
                 ]},
            ]},
            {"name": "EnemyManager",
             "components": [{"type": "EnemyManager", "enemies": enemies}]},
        ],
    }


def write(scene):
    path = ROOT / (scene["name"] + ".json")
    path.write_text(json.dumps(scene, indent=1, ensure_ascii=False) + "\n")


def main():
    # A stage not built yet is null: it logs its warning and plays no enemy.
    stages = [None] * STAGES
    write(stage_scene("SampleScene", stages))
    write(stage_scene("ViewModeStage", stages))
    write(stage_scene("Tutorial", [{"prefab": "stages/tutorial"}] * STAGES))


if __name__ == "__main__":
    main()
