#!/usr/bin/env python3
"""Writes the menu scenes: the title ("StartMenu"), the story ("prologue", its lines read from
assets/text/story.*.txt) and the stage select ("StageSelect").

Run from anywhere: tools/make_menu_scenes.py"""
import json
import math
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from scene_parts import (FADE, LIGHT, button, camera, centred, fade, reserved,  # noqa: E402
                         scene_button, text)

ASSETS = pathlib.Path(__file__).resolve().parent.parent / "assets"
FULL = {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}
# Readable on the title's white picture and on the black it turns into.
TITLE_COLOR = [0.86, 0.2, 0.46, 1]


def read_story(language):
    """The parts of assets/text/story.LANG.txt: [opening], [second], [ending], a line each."""
    parts, current = {}, None
    for line in (ASSETS / "text" / f"story.{language}.txt").read_text().splitlines():
        if line.startswith("#") or not line.strip():
            continue
        if line.startswith("[") and line.endswith("]"):
            current = parts.setdefault(line[1:-1], [])
        else:
            current.append(line)
    return parts


def start_menu():
    return {"name": "StartMenu", "objects": [
        camera(),
        # White until the touch, then dark under the brightening invitation.
        {"name": "Backdrop", "scale": [80, 130],
         "components": [{"type": "SpriteRenderer", "sprite": {"sprite": "white"}},
                        {"type": "Sleep", "speed": 1}]},
        {"name": "Decoration"},  # the title's ornaments come later
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Title", "rect": centred(0, 300, 680, 180),
             "components": [{"type": "Text", "text": "Curvefire", "fontSize": 120,
                             "color": TITLE_COLOR},
                            {"type": "FadeIn", "startColor": TITLE_COLOR[:3] + [0],
                             "endColor": TITLE_COLOR}]},
            text("Subtitle", "Thread the curves", "曲線のすきまをくぐり抜けろ",
                 centred(0, 180, 680, 70), 40, color=[0.3, 0.42, 0.9, 1]),
            # Black on the white picture; it brightens as the picture darkens.
            text("TouchToStart", "Touch to start", "タッチしてスタート",
                 centred(0, -260, 680, 90), 52, color=[0, 0, 0, 1],
                 extra=[{"type": "SleepText", "speed": 1}]),
            reserved("LanguageButtons", centred(0, -420, 600, 110)),
            reserved("MenuButtons", centred(0, -540, 600, 110)),  # mute, data, link
            reserved("Banner", {"anchor": [0.5, 0], "position": [0, 60], "size": [720, 120]}),
        ]},
    ]}


def prologue():
    en, ja = read_story("en"), read_story("ja")
    return {"name": "prologue", "objects": [
        camera(),
        {"name": "Decoration"},  # the story's background motion comes later
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Frame", "rect": centred(0, -40, 680, 640),
             "components": [{"type": "Image", "sprite": {"sprite": "panel"},
                             "color": [0.55, 0.62, 0.85, 0.35]}]},
            {"name": "Line", "rect": centred(0, -40, 600, 560),
             "components": [{"type": "LineBreakText", "fontSize": 40, "lineSpacing": 1.35,
                             "alignment": "upperLeft"}]},
            text("TapHint", "Tap to go on", "タップで次へ", centred(0, -420, 600, 60), 30,
                 color=[0.62, 0.72, 0.92, 1]),
            {"name": "Story",
             "components": [{
                 "type": "ScenarioDisplayer",
                 # About 1 to 2 seconds a line in either language.
                 "speed": 0.025,
                 "texts": ja["opening"], "texts2": ja["second"], "texts3": ja["ending"],
                 "ETexts": en["opening"], "ETexts2": en["second"], "ETexts3": en["ending"],
                 "text": {"object": "Canvas/Line"},
                 "stageSelect": "StageSelect", "tutorial": "Tutorial", "title": "StartMenu",
                 "sme": {"object": FADE}}]},
            fade(),
        ]},
    ]}


# One page of the path holds twelve stages, 0.9 world units apart; the path is a sine whose
# mirror image is one page on (x(k + 12) = -x(k)), so recycled items stay on it.
ITEMS = 12
STEP = 0.9
FIRST_Y = -3.9
AMPLITUDE = 1.5


def stage_item(k):
    x = AMPLITUDE * math.sin(2 * math.pi * k / 8)
    path = f"Stage{k:02d}"
    digit = {"type": "SpriteRenderer", "sprite": {"sprite": "digit_0"}, "sortingOrder": 6}
    return {
        "name": path, "position": [round(x, 4), round(FIRST_Y + STEP * k, 4)],
        "components": [
            {"type": "SpriteRenderer", "sprite": {"sprite": "badge_locked"}, "sortingOrder": 5},
            {"type": "StageChange", "stageNum": k, "Locked": {"sprite": "badge_locked"},
             "notCleared": {"sprite": "badge_playable"}, "cleared": {"sprite": "badge_cleared"}},
            {"type": "ClickTarget", "size": [1.05, 1.05],
             "onClick": [{"object": path, "call": "StageChange.Select"}]},
        ],
        "children": [{"name": "Number", "position": [0, -0.2],
                      "components": [{"type": "StageNumber", "spacing": 0.2}],
                      "children": [{"name": "Tens", "components": [dict(digit)]},
                                   {"name": "Ones", "components": [dict(digit)]}]}],
    }


def stage_select():
    leave = {"object": "Main Camera", "call": "CameraMove.OnSceneChange"}
    start = scene_button("Canvas/StartButton", "Start", 80, "SampleScene", "スタート",
                         flags=["isStart"], before=[leave], x=-175, size=(330, 110),
                         extra=[{"type": "LimitStart"}])
    view = scene_button("Canvas/ViewButton", "View", 80, "ViewModeStage", "ビュー",
                        flags=["isViewMode"], before=[leave], x=175, size=(330, 110))
    for b in (start, view):
        b["rect"]["anchor"] = [0.5, 0]
    switch = button("HardSwitch", "Normal mode", 0, size=(250, 96), font=34,
                    on_click=[{"object": "Canvas/HardSwitch", "call": "SwitchButtonSC.OnClick"}],
                    extra=[{"type": "SwitchButtonSC"}])
    switch["rect"] = {"anchor": [1, 1], "position": [-145, -70], "size": [250, 96]}
    switch["children"][0]["components"].append(
        {"type": "ModeLabel", "EText": "Normal mode", "JText": "ノーマル", "EHardText": "Hard mode",
         "JHardText": "ハード"})
    guide = "Canvas/Guide"
    ok = button("OkButton", "OK", -250, size=(300, 110), on_click=[
        {"object": guide, "call": "stageSelectTutorials.Onclick"},
        {"object": guide, "call": "ActiveSwitch.Hide"}])
    return {"name": "StageSelect", "objects": [
        camera(-1.3, [{"type": "CameraMove"}]),
        {"name": "Decoration"},  # the background motion comes later
        # Ends the selection signal two frames after a tap; it makes no enemy here.
        {"name": "EnemyManager", "components": [{"type": "EnemyManager", "enemies": []}]},
        {"name": "Marker", "components": [
            {"type": "SpriteRenderer", "sprite": {"sprite": "select_ring"}, "sortingOrder": 4},
            {"type": "StageMarker"}]},
    ] + [stage_item(k) for k in range(ITEMS)] + [
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            # The formula and hint display of the selected stage comes later.
            reserved("FormulaArea", {"anchor": [0.5, 1], "position": [-120, -90],
                                     "size": [440, 150]}),
            {"name": "BottomBar", "rect": {"anchor": [0.5, 0], "position": [0, 130],
                                           "size": [720, 260]},
             "components": [{"type": "Image", "sprite": {"sprite": "panel"},
                             "color": [0.02, 0.03, 0.09, 0.85]}]},
            {"name": "Caption", "rect": {"anchor": [0.5, 0], "position": [0, 200],
                                         "size": [680, 70]},
             "components": [{"type": "Text", "text": "Stage0", "fontSize": 48},
                            {"type": "StageSelectText", "additionalText": ""}]},
            start, view, switch,
            {"name": "Guide", "rect": FULL,
             "components": [{"type": "Image", "sprite": {"sprite": "panel"},
                             "color": [0.02, 0.03, 0.09, 0.92]},
                            # Taps on the guide go no further while it is shown.
                            {"type": "Button", "onClick": [], "pressedColor": [1, 1, 1, 1]},
                            {"type": "stageSelectTutorials", "dataName": "GuideStageSelect"},
                            {"type": "ActiveSwitch"}],
             "children": [
                 text("Heading", "Choose a figure", "図形を選ぶ", centred(0, 330, 640, 90), 60),
                 text("Body",
                      "Drag up and down to scroll the path. Tap a badge to pick its stage, "
                      "then Start to fly it, or View to watch it without danger. "
                      "Clearing a stage opens the next one.",
                      "上下にドラッグして道をたどり、バッジをタップしてステージを選ぶ。"
                      "スタートで挑戦、ビューなら危険なしで眺められる。"
                      "クリアすると次のステージが開く。",
                      centred(0, 40, 600, 420), 36, align="upperLeft"),
                 ok]},
            fade(),
        ]},
    ]}


def write(scene):
    path = ASSETS / "scenes" / (scene["name"] + ".json")
    path.write_text(json.dumps(scene, indent=1, ensure_ascii=False) + "\n")


def main():
    write(start_menu())
    write(prologue())
    write(stage_select())


if __name__ == "__main__":
    main()
