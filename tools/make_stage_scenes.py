#!/usr/bin/env python3
"""Writes the stage scenes from one layout, so that play, view mode and the tutorial never drift
apart: SampleScene and ViewModeStage differ only in their name, the Tutorial in its name and in
its enemies (every slot plays the tutorial pattern, whatever stage index is selected).

Run from the repository root: tools/make_stage_scenes.py"""
import json
import pathlib
import re

STAGES = 25
ASSETS = pathlib.Path(__file__).resolve().parent.parent / "assets"
ROOT = ASSETS / "scenes"


def built_stages():
    """The enemy prefab of each stage built so far: assets/prefabs/stages/NN_name.json is the
    enemy of stage NN, so adding a stage is adding its prefab."""
    built = {}
    for path in sorted((ASSETS / "prefabs" / "stages").glob("*.json")):
        match = re.fullmatch(r"(\d\d)_\w+", path.stem)
        if not match:
            continue
        index = int(match.group(1))
        if index >= STAGES:
            raise SystemExit(f"{path.name}: there are only {STAGES} stages")
        if index in built:
            raise SystemExit(f"{path.name}: stage {index} already has {built[index]}")
        built[index] = path.stem
    return built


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


def hit_effect():
    return {
        "name": "HitEffect",
        "components": [
            # alphaV[k] is the cover after hit k (mod 5): darker with each hit, and past 0.95 on
            # the fifth so that the stopped-game panel shows.
            {"type": "EffectEmitter", "shotCount": 14, "alphaV": [0.97, 0.25, 0.4, 0.52, 0.64],
             "effectObj": {"prefab": "effects/hit_spark"}},
            {"type": "EffectPool"},
            {"type": "AudioSource", "clip": "se_hit"},
        ],
    }


def game_over():
    """The stopped-game panel: revealed by the cover, child 1 is the continue (hard mode only)
    and its child 0 the label that the continue greys out."""
    continue_button = button("ContinueButton", "Continue", -20)
    continue_button["components"][1]["onClick"] = [
        {"object": "RewardAds", "call": "RewardAdsSC.ShowRewardAd"}]
    continue_button["children"].append({
        "name": "Note",
        "rect": {"anchor": [0.5, 0], "position": [0, -30], "size": [520, 40]},
        "components": [{"type": "Text", "text": "Watch an advert to play on", "fontSize": 28,
                        "color": [0.62, 0.72, 0.92, 1]}],
    })
    buttons = [continue_button, button("RetryButton", "Retry", -190),
               button("SelectButton", "Stage select", -330)]
    for b in buttons:
        b["children"][0]["components"][0]["color"] = [1, 1, 1, 1]
    return {
        "name": "GameOver", "active": False,
        "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
        "components": [{"type": "GameStateLimitter",
                        "clearView": {"object": "Canvas/ClearView"},
                        "AdButton": {"object": "Canvas/GameOver/ContinueButton"},
                        "backCover": {"object": "Cover"}}],
        "children": [
            {"name": "Caption",
             "rect": {"anchor": [0.5, 0.5], "position": [0, 260], "size": [640, 140]},
             "components": [{"type": "Text", "text": "Game over", "fontSize": 88}]},
        ] + buttons,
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
             # Child 0 is the hit effect. It is active while the stage loads so that the hit
             # reaction can make its particles; the reaction then switches it off until a hit.
             "children": [hit_effect()]},
            # The cover darkens the play field after each hit and hides it when play stops. It
            # sits above the bullets and the ship; the interface draws above it.
            {"name": "Cover", "tag": "Back", "scale": [80, 130],
             "components": [
                 {"type": "SpriteRenderer", "sprite": {"sprite": "cover"},
                  "color": [1, 1, 1, 0], "sortingOrder": 50},
                 {"type": "Back", "a": 0, "text": {"object": "Canvas/GameOver"},
                  "syncUI": [{"object": "Canvas/TimerBar"}],
                  "timerBackObj": {"object": "Canvas/TimerBack"}},
             ]},
            # Keeps one rewarded advert loaded for the continue.
            {"name": "RewardAds",
             "components": [{"type": "RewardAdsSC", "adId_android": "",
                             "rewardEvent": [{"object": "Canvas/GameOver",
                                              "call": "GameStateLimitter.Reward"}]}]},
            {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
                # Black while the cover is clear, lit as the cover closes.
                {"name": "TimerBack",
                 "rect": {"anchor": [0.5, 1], "position": [0, -90], "size": [260, 130]},
                 "components": [{"type": "Image", "sprite": {"sprite": "panel"},
                                 "color": [0, 0, 0, 1]}]},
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
                game_over(),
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
    for index, prefab in built_stages().items():
        stages[index] = {"prefab": "stages/" + prefab}
    write(stage_scene("SampleScene", stages))
    write(stage_scene("ViewModeStage", stages))
    write(stage_scene("Tutorial", [{"prefab": "stages/tutorial"}] * STAGES))


if __name__ == "__main__":
    main()
