#!/usr/bin/env python3
"""Writes the stage scenes from one layout, so that play, view mode and the tutorial never drift
apart: SampleScene and ViewModeStage differ only in their name; the Tutorial also in its enemies
(every slot plays the tutorial pattern, whatever stage index is selected), in its captions on how
to play, and in its buttons (the clear view's one button goes on with the story).

Run from the repository root: tools/make_stage_scenes.py"""
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from scene_parts import (STAGES, button, centred, fade, finish_check, scene_button,  # noqa: E402
                         text, write_scene)
from ornament_parts import screen_effect, star_field  # noqa: E402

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


def game_over(scene, tutorial):
    """The stopped-game panel: revealed by the cover, child 1 is the continue (hard mode only)
    and its child 0 the label that the continue greys out."""
    panel = "Canvas/GameOver/"
    continue_button = button("ContinueButton", "Continue", -20, "コンティニュー", on_click=[
        {"object": "RewardAds", "call": "RewardAdsSC.ShowRewardAd"}])
    continue_button["children"].append(text(
        "Note", "Watch an advert to play on", "広告を見ると続きから遊べます",
        {"anchor": [0.5, 0], "position": [0, -30], "size": [520, 40]}, 28,
        color=[0.62, 0.72, 0.92, 1]))
    buttons = [continue_button,
               scene_button(panel + "RetryButton", "Retry", -190, scene, "リトライ")]
    if tutorial:
        buttons.append(scene_button(panel + "TitleButton", "Title", -330, "StartMenu",
                                    "タイトルへ"))
    else:
        buttons.append(scene_button(panel + "SelectButton", "Stage select", -330,
                                    "StageSelect", "ステージ選択"))
    return {
        "name": "GameOver", "active": False,
        "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
        "components": [{"type": "Image", "sprite": {"sprite": "panel"},
                        "color": [0, 0, 0, 0.6]},
                       {"type": "GameStateLimitter",
                        "clearView": {"object": "Canvas/ClearView"},
                        "AdButton": {"object": "Canvas/GameOver/ContinueButton"},
                        "backCover": {"object": "Cover"}}],
        "children": [
            text("Caption", "Game over", "ゲームオーバー", centred(0, 260, 640, 140), 88),
        ] + buttons,
    }


def clear_view(scene, tutorial):
    """Shown when the countdown ends; plays the clear sound as it opens."""
    view = "Canvas/ClearView/"
    if tutorial:
        # Storing the progress at the press: the story's second part comes next.
        buttons = [scene_button(view + "FinishButton", "On with the story", 40, "prologue",
                                "物語の続きへ", flags=["isTutorial"])]
    else:
        buttons = [
            scene_button(view + "NextButton", "Next stage", 40, scene, "次のステージ",
                         flags=["isNextStage"]),
            scene_button(view + "RetryButton", "Retry", -100, scene, "リトライ"),
            scene_button(view + "SelectButton", "Stage select", -240, "StageSelect",
                         "ステージ選択"),
        ]
    # A view that has run its course is no clear; after a real clear of the last stage the
    # next-stage button leads to the story's ending, and says so.
    words = {"type": "ClearViewWords", "caption": {"object": view + "Caption"},
             "viewEText": "View ended", "viewJText": "ビュー終了"}
    if not tutorial:
        words.update({"nextLabel": {"object": view + "NextButton/Label"},
                      "endingEText": "On with the story", "endingJText": "物語の続きへ"})
    return {"name": "ClearView", "active": False,
            "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
            "components": [{"type": "Image", "sprite": {"sprite": "panel"},
                            "color": [0, 0, 0, 0.6]},
                           {"type": "AudioSource", "clip": "se_clear", "playOnAwake": True},
                           words],
            "children": [
                text("Caption", "Stage clear", "ステージクリア", centred(0, 260, 640, 140), 80),
            ] + ([] if tutorial else [
                # Shown by the record keeper when this clear beat the stage's best.
                dict(text("NewBest", "New best!", "自己ベスト更新！", centred(0, 150, 640, 64), 44,
                          color=[1, 0.86, 0.45, 1]), active=False)]) + buttons}


def pause_panel(scene, tutorial):
    """Shown while the game is paused (the pause key, the window going to the background, or the
    pause button): resume, retry, and the way back to the menus."""
    panel = "Canvas/PausePanel/"
    buttons = [
        button("ResumeButton", "Resume", 40, "再開",
               on_click=[{"object": "Canvas/Hud", "call": "PausePanel.Resume"}]),
        scene_button(panel + "RetryButton", "Retry", -100, scene, "リトライ"),
    ]
    if tutorial:
        buttons.append(scene_button(panel + "TitleButton", "Title", -240, "StartMenu",
                                    "タイトルへ"))
    else:
        buttons.append(scene_button(panel + "SelectButton", "Stage select", -240,
                                    "StageSelect", "ステージ選択"))
    return {"name": "PausePanel", "active": False,
            "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
            "components": [{"type": "Image", "sprite": {"sprite": "panel"},
                            "color": [0, 0, 0, 0.7]}],
            "children": [
                text("Caption", "Paused", "ポーズ", centred(0, 260, 640, 140), 80),
                # The keys, for a player at a keyboard or with a controller.
                text("Keys", "Arrows or WASD: move · Shift: slowly\nEsc: resume · R: retry",
                     "矢印キー・WASD で移動、Shift でゆっくり\nEsc で再開・R でリトライ",
                     centred(0, -365, 660, 90), 28, color=[0.62, 0.72, 0.92, 1]),
            ] + buttons}


def hud(tutorial):
    """The stage's own display, above the play field and under the panels: which stage and mode
    (top left), one mark per hit still allowed in normal play (top right), the pause button, and
    the border that only hard mode shows. The Hud object also carries the pause."""
    marks = [{"name": f"Mark{i}", "rect": centred(-34 * i, 0, 30, 30, anchor=(1, 0.5)),
              "components": [{"type": "Image", "sprite": {"sprite": "hit_mark"}}]}
             for i in range(5)]
    label = {"type": "StageHud", "label": {"object": "Canvas/Hud/Label"},
             "hitMarks": [{"object": f"Canvas/Hud/Marks/Mark{i}"} for i in range(5)],
             "hitEffect": {"object": "Ship/HitEffect"},
             "hardFrame": {"object": "Canvas/Hud/HardFrame"}}
    if tutorial:
        label.update({"JText": "チュートリアル", "EText": "Tutorial"})
    # Right of the countdown, in the corner a thumb reaches.
    pause_button = button("PauseButton", "II", 0, size=(90, 90), font=36,
                          on_click=[{"object": "Canvas/Hud", "call": "PausePanel.Pause"}])
    pause_button["rect"] = centred(-75, -80, 90, 90, anchor=(1, 1))
    return {
        "name": "Hud", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
        "components": [label, {"type": "PausePanel", "panel": {"object": "Canvas/PausePanel"}}]
        + ([] if tutorial else [
            # The stage's best result; the tutorial keeps none.
            {"type": "StageRecord", "timerObj": {"object": "Canvas/Countdown"},
             "hitEffect": {"object": "Ship/HitEffect"},
             "newBest": {"object": "Canvas/ClearView/NewBest"}}]),
        "children": [
            {"name": "HardFrame", "active": False,
             "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
             "components": [{"type": "Image", "sprite": {"sprite": "frame_hard"}}]},
            # Under the countdown's bar: the label on the left, the marks on the right, on a dark
            # band so that bright bullets passing beneath never wash them out.
            {"name": "Band", "rect": centred(0, -200, 720, 50, anchor=(0.5, 1)),
             "components": [{"type": "Image", "sprite": {"sprite": "panel"},
                             "color": [0.01, 0.015, 0.05, 0.72]}]},
            {"name": "Label", "rect": centred(200, -200, 340, 40, anchor=(0, 1)),
             "components": [{"type": "Text", "text": "", "fontSize": 28,
                             "color": [0.85, 0.9, 1, 0.95], "alignment": "middleLeft"}]},
            {"name": "Marks", "rect": centred(-45, -200, 30, 30, anchor=(1, 1)),
             "children": marks},
            pause_button,
        ],
    }


def after_next():
    """Waits off screen; after the next-stage button it starts on screen, names the stage and
    fades out."""
    return {"name": "AfterNext", "rect": centred(2000, 120, 640, 140),
            "components": [{"type": "Text", "text": "", "fontSize": 80},
                           {"type": "StageSelectText", "additionalText": ""},
                           {"type": "AfterNEXT"}, {"type": "ThanksFade"}]}


def tutorial_captions():
    """How to play, in short lines across the middle of the field: above the ship's start
    (world y -3) and below the rings' first bullets, clear of the panels' buttons; drawn before
    the panels, which dim them. Until the first drag the play waits and a prompt says so."""
    lines = [
        ("Drag anywhere: the ship keeps its distance.",
         "どこでもドラッグ。船は指との距離を保って動く。"),
        ("Survive until the countdown reaches 0.", "カウントが0になるまで生き残ろう。"),
        ("Five hits end a stage. In hard mode, one does.",
         "5回当たると終了。ハードモードは1回で終了。"),
    ]
    prompt = text("Prompt", "Drag the ship to begin", "船をドラッグして開始",
                  centred(0, 130, 700, 70), 40, color=[1, 0.93, 0.55, 1])
    return {"name": "HowToPlay", "rect": centred(0, -150, 700, 210),
            "components": [{"type": "TutorialWait",
                            "prompt": {"object": "Canvas/HowToPlay/Prompt"}}],
            "children": [text(f"Line{i}", en, ja, centred(0, 65 - 65 * i, 700, 60), 30,
                              color=[0.85, 0.9, 1, 0.9])
                         for i, (en, ja) in enumerate(lines)] + [prompt]}


def stage_scene(name, enemies, tutorial=False):
    return {
        "name": name,
        "objects": [
            # The star field behind everything, and the mode's screen effect.
            {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
             "components": [{"type": "Camera", "orthographicSize": 5}] + screen_effect(),
             "children": [star_field()]},
            # The ship is drawn above every bullet (they are drawn at 15 to 30), so that its
            # body never vanishes in a dense stage.
            {"name": "Ship", "tag": "Player", "position": [0, -3],
             "components": [
                 {"type": "SpriteRenderer", "sprite": {"sprite": "ship"}, "sortingOrder": 50},
                 {"type": "Player"},
                 {"type": "HitFeedback", "flash": {"object": "Canvas/HitFlash"}},
             ],
             # Child 0 is the hit effect. It is active while the stage loads so that the hit
             # reaction can make its particles; the reaction then switches it off until a hit.
             # Child 1 marks the point the bullets test against, above everything in the field.
             "children": [hit_effect(),
                          {"name": "HitDot", "components": [
                              {"type": "SpriteRenderer", "sprite": {"sprite": "hit_dot"},
                               "sortingOrder": 60}]}]},
            # The cover darkens the play field's background after each hit and when play stops.
            # It sits under the emitters, the bullets and the ship, so that they stay bright when
            # they matter most; the stopped-game panel dims the rest itself.
            {"name": "Cover", "tag": "Back", "scale": [80, 130],
             "components": [
                 {"type": "SpriteRenderer", "sprite": {"sprite": "cover"},
                  "color": [1, 1, 1, 0], "sortingOrder": 1},
                 {"type": "Back", "a": 0, "text": {"object": "Canvas/GameOver"},
                  "syncUI": [], "timerBackObj": {"object": "Canvas/TimerBack"}},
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
                # The screen's flash at a hit, over the field and under the stage's own display.
                {"name": "HitFlash",
                 "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
                 "components": [{"type": "Image", "color": [1, 0.92, 0.95, 0]}]},
            ] + ([tutorial_captions()] if tutorial else []) + [
                hud(tutorial),
                clear_view(name, tutorial),
                game_over(name, tutorial),
                pause_panel(name, tutorial),
            ] + ([] if tutorial else [after_next()]) + [fade()]},
            {"name": "EnemyManager",
             "components": [{"type": "EnemyManager", "enemies": enemies}]},
        ],
    }


def write(scene):
    write_scene(ROOT, scene)


def main():
    # A stage not built yet is null: it logs its warning and plays no enemy.
    stages = [None] * STAGES
    for index, prefab in built_stages().items():
        stages[index] = {"prefab": "stages/" + prefab}
    write(stage_scene("SampleScene", stages))
    write(stage_scene("ViewModeStage", stages))
    write(stage_scene("Tutorial", [{"prefab": "stages/tutorial"}] * STAGES, tutorial=True))


if __name__ == "__main__":
    main()
    finish_check()
