#!/usr/bin/env python3
"""Writes the menu scenes: the title ("StartMenu"), the story ("prologue", its lines read from
assets/text/story.*.txt) and the stage select ("StageSelect").

Run from anywhere: tools/make_menu_scenes.py"""
import math
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from scene_parts import (FADE, LIGHT, STAGES, button, camera, centred, fade,  # noqa: E402
                         finish_check, reserved, scene_button, text, write_scene)
from stage_tuning import fill, stage_prefab_names  # noqa: E402
from ornament_parts import (confirm_delete, growing_rose, language_pair, menu_buttons,  # noqa: E402
                            music_object, mute_button, rose_emitter, screen_effect, settings_popup,
                            star_field, waiting_mark, wing)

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


def read_table(name, language):
    """assets/text/NAME.LANG.txt: {stage index: [its " | "-separated parts]}; a written \\n
    breaks a line."""
    rows = {}
    for line in (ASSETS / "text" / f"{name}.{language}.txt").read_text().splitlines():
        if line.startswith("#") or not line.strip():
            continue
        index, *parts = [p.strip().replace("\\n", "\n") for p in line.split(" | ")]
        rows[int(index)] = parts
    return rows


# The stages with a hint (H in the content plan): a stage's position here numbers its stored bit.
HINT_STAGES = [9, 13, 14, 16, 17, 18, 20, 22, 23, 24]
COEFFICIENT_STAGES = [9, 16]
# Bottom strip kept free for the banner (the banner template's band is this tall).
BANNER_HEIGHT = 110
# Opaque: the badges pass behind the top column.
PANEL = [0.03, 0.045, 0.12, 1]
# The stage select's bottom row, just above the banner.
BAR_Y = BANNER_HEIGHT + 64


def per_stage(table):
    return [table.get(k, [""]) for k in range(STAGES)]


def formula_texts(language):
    """Each stage's formula with its plain words on the line under it, the numbers taken from the
    stage's own tuning."""
    return ["\n".join(fill(part, stage) for part in parts)
            for stage, parts in enumerate(per_stage(read_table("formulas", language)))]


# The left column starts under the stage select's way back to the title.
COLUMN_TOP = 112


def top_left(y, h, w=280):
    """A box of the left column under the top edge, clear of the path's middle."""
    return {"anchor": [0.5, 1], "position": [-350 + w / 2, -COLUMN_TOP - y - h / 2],
            "size": [w, h]}


# The formula's box reaches towards the curve plot, so that a formula breaks only between terms
# (where its text writes \n), never inside one.
FORMULA_WIDTH = 372
# The left column's boxes: framed, so that the path's items are seen to go under them.
PANEL_LOOK = {"type": "Image", "sprite": {"sprite": "panel"}, "color": PANEL}


def formula_area():
    """The formula of the selected stage, its hint under a cover that an advert lifts, and the
    coefficient panel of the stages that use A and B; the left column of the top."""
    hints_en, hints_ja = read_table("hints", "en"), read_table("hints", "ja")
    cover_label = text("Label", "Hint: watch an advert to see it",
                       "ヒント: 広告を見ると開きます", FULL, 28)
    field = {"type": "InputField", "digitsOnly": True, "characterLimit": 3, "fontSize": 40,
             "alignment": "middleCenter"}
    coefficients = "Canvas/Coefficients"
    captions = {9: ("Petal ratio k = A / B", "花びらの比 k = A / B"),
                16: ("Rolling radius from A and B", "A と B で転がる円の半径")}

    def input_box(name, x, call):
        # Each key shows the value in force (the clamp to 1-10 visible); the end of the edit
        # fills an emptied field back in.
        return {"name": name, "rect": centred(x, -4, 100, 84),
                "components": [{"type": "Image", "sprite": {"sprite": "button"}},
                               dict(field, onValueChanged=[{"object": coefficients,
                                                            "call": call}],
                                    onEndEdit=[{"object": coefficients,
                                                "call": "ChangeableCoefficient.ShowKeisu"}])]}
    return [
        {"name": "FormulaArea", "rect": top_left(10, 240, FORMULA_WIDTH),
         "components": [PANEL_LOOK],
         "children": [
             {"name": "Formula", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1],
                                          "size": [-28, -24]},
              "components": [{"type": "LineBreakText", "fontSize": 28, "lineSpacing": 1.1},
                             {"type": "FormulaController", "formulas": formula_texts("ja"),
                              "EFormulas": formula_texts("en"),
                              "activatedObj": {"object": "Canvas/HintBox"},
                              "ActivatorNum": HINT_STAGES}]}]},
        {"name": "HintBox", "rect": top_left(260, 170),
         "components": [PANEL_LOOK],
         "children": [
             {"name": "HintText", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1],
                                           "size": [-28, -24]},
              "components": [{"type": "LineBreakText", "fontSize": 26, "lineSpacing": 1.1,
                              "color": [1, 0.86, 0.45, 1]},
                             {"type": "FormulaController",
                              "formulas": [h[0] for h in per_stage(hints_ja)],
                              "EFormulas": [h[0] for h in per_stage(hints_en)],
                              "ActivatorNum": HINT_STAGES}]},
             # Opaque, so a covered hint cannot be read through it.
             {"name": "HintCover", "rect": FULL,
              "components": [{"type": "Image", "color": [0.09, 0.13, 0.32, 1]},
                             {"type": "Button", "onClick": [
                                 {"object": "Canvas/Hints", "call": "RewardAdsSC.ShowRewardAd"}]}],
              "children": [cover_label]}]},
        {"name": "Hints", "components": [
            {"type": "hintController", "hintText": {"object": "Canvas/HintBox/HintText"},
             "hintCover": {"object": "Canvas/HintBox/HintCover"}},
            {"type": "RewardAdsSC",
             "rewardEvent": [{"object": "Canvas/Hints", "call": "hintController.Reward"}]}]},
        # The two fields are the first two children: the coefficient reads them by position.
        {"name": "Coefficients", "rect": top_left(440, 160),
         "components": [PANEL_LOOK, {"type": "ChangeableCoefficient"}],
         "children": [
             input_box("InputA", -50, "ChangeableCoefficient.ChangeKeisuA"),
             input_box("InputB", 90, "ChangeableCoefficient.ChangeKeisuB"),
             text("LabelA", "A", None, centred(-120, -4, 36, 60), 40),
             text("LabelB", "B", None, centred(20, -4, 36, 60), 40),
             text("Range", "A, B: 1 to 10", "A, B: 1〜10", centred(0, -58, 260, 36), 28,
                  color=[0.62, 0.72, 0.92, 1])]},
        # Over the panel's top, and shown alone on the stages that use A and B.
        {"name": "CoefficientCaption", "rect": top_left(445, 50),
         "components": [{"type": "Text", "fontSize": 28, "color": [0.62, 0.72, 0.92, 1]},
                        {"type": "FormulaController",
                         "formulas": [captions.get(k, ("", ""))[1] for k in range(STAGES)],
                         "EFormulas": [captions.get(k, ("", ""))[0] for k in range(STAGES)],
                         "activatedObj": {"object": coefficients},
                         "ActivatorNum": COEFFICIENT_STAGES}]},
    ]


def curve_plot():
    """The selected stage's curve under its formula's right, carried by the camera so that it
    stays put while the path scrolls; a dark square keeps the badges behind it out of the way."""
    # The stages' own templates: the plot reads its constants from their tuning.
    names = stage_prefab_names()
    stages = [{"prefab": names[k]} if k in names else None for k in range(STAGES)]
    return {"name": "CurvePlot", "position": [1.68, 3.05, 10],
            "components": [{"type": "CurvePlot", "segments": 360, "size": 0.72,
                            "stages": stages}],
            "children": [{"name": "Backdrop", "scale": [20, 20],
                          "components": [{"type": "SpriteRenderer", "sprite": {"sprite": "white"},
                                          "color": [0.02, 0.03, 0.09, 0.92],
                                          "sortingOrder": 7}]}]}


def banner():
    """The banner advert's strip along the bottom edge; the layouts keep it free of buttons."""
    return {"name": "Banner", "rect": {"anchor": [0.5, 0], "position": [0, BANNER_HEIGHT / 2],
                                       "size": [720, BANNER_HEIGHT]},
            "components": [{"type": "BannerAdController"}]}


def language_buttons():
    """English and Japanese, the one in force marked; every text on screen follows at once."""
    return {"name": "LanguageButtons", "rect": centred(0, -130, 600, 110),
            "components": [{"type": "LanguageChanger"}],
            "children": language_pair("Canvas/LanguageButtons", 0)}


def start_menu():
    return {"name": "StartMenu", "objects": [
        music_object(),
        # The stars show once the picture has turned dark.
        dict(camera(extra=screen_effect()), children=[star_field(order=1)]),
        # White until the touch, then dark under the brightening invitation.
        {"name": "Backdrop", "scale": [80, 130],
         "components": [{"type": "SpriteRenderer", "sprite": {"sprite": "white"}},
                        {"type": "Sleep", "speed": 1}]},
        {"name": "Decoration", "children": growing_rose(order=3) + [rose_emitter(order=4)]},
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Title", "rect": centred(0, 300, 680, 180),
             "components": [{"type": "Text", "text": "Curvefire", "fontSize": 120,
                             "color": TITLE_COLOR},
                            {"type": "FadeIn", "startColor": TITLE_COLOR[:3] + [0],
                             "endColor": TITLE_COLOR}]},
            text("Subtitle", "Thread the curves", "曲線のすきまをくぐり抜けろ",
                 centred(0, 180, 680, 70), 40, color=[0.3, 0.42, 0.9, 1]),
            # Black on the white picture; it brightens as the picture darkens. Alone in the
            # middle, clear of the two rows of buttons under it.
            text("TouchToStart", "Tap to start", "タップしてスタート",
                 centred(0, 30, 680, 90), 52, color=[0, 0, 0, 1],
                 extra=[{"type": "SleepText", "speed": 1}]),
            language_buttons(),
            # Mute, settings; above the banner.
            menu_buttons(centred(0, -400, 600, 110)),
            banner(),
            settings_popup(),
            confirm_delete(),
        ]},
    ]}


def prologue():
    en, ja = read_story("en"), read_story("ja")
    return {"name": "prologue", "objects": [
        dict(camera(extra=screen_effect()), children=[star_field()]),
        {"name": "Decoration", "children": [wing()]},
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            # Dark enough that a star drifting behind the text cannot pass for a mark beside
            # it (a bright one beside a 、 reads as 、、 on a phone's screen).
            {"name": "Frame", "rect": centred(0, -40, 680, 640),
             "components": [{"type": "Image", "sprite": {"sprite": "panel"},
                             "color": [0.55, 0.62, 0.85, 0.8]}]},
            {"name": "Line", "rect": centred(0, -40, 600, 560),
             "components": [{"type": "LineBreakText", "fontSize": 40, "lineSpacing": 1.35,
                             "alignment": "upperLeft"}]},
            # The same glass under the hint: the fluttering light crosses it every few seconds.
            {"name": "HintPlate", "rect": centred(40, -420, 400, 72),
             "components": [{"type": "Image", "sprite": {"sprite": "panel"},
                             "color": [0.55, 0.62, 0.85, 0.8]}]},
            text("TapHint", "Tap to go on", "タップで次へ", centred(0, -420, 600, 60), 30,
                 color=[0.62, 0.72, 0.92, 1]),
            waiting_mark(centred(190, -420, 52, 52)),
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
# The stage select's panels that the path runs under; its items fade there.
OVER_PATH = ("FormulaArea", "HintBox", "Coefficients")
# What slides out of the path's way while it is dragged: the panels and their captions.
FOLDING = OVER_PATH + ("CoefficientCaption",)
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
            {"type": "UnderPanels", "panels": [{"object": f"Canvas/{p}"} for p in OVER_PATH]},
        ],
        "children": [{"name": "Number", "position": [0, 0.04],
                      "components": [{"type": "StageNumber", "spacing": 0.2}],
                      "children": [{"name": "Tens", "components": [dict(digit)]},
                                   {"name": "Ones", "components": [dict(digit)]}]}],
    }


def stage_select():
    leave = {"object": "Main Camera", "call": "CameraMove.OnSceneChange"}
    # The caption sits between the two buttons, all of them above the banner's strip.
    start = scene_button("Canvas/StartButton", "Start", BAR_Y, "SampleScene", "スタート",
                         flags=["isStart"], before=[leave], x=-240, size=(220, 100),
                         extra=[{"type": "LimitStart"}])
    view = scene_button("Canvas/ViewButton", "View", BAR_Y, "ViewModeStage", "ビュー",
                        flags=["isViewMode"], before=[leave], x=240, size=(220, 100))
    for b in (start, view):
        b["rect"]["anchor"] = [0.5, 0]
    # Back to the title (its language, settings and saved data), by tap or by Escape.
    title = scene_button("Canvas/TitleButton", "Title", 0, "StartMenu", "タイトルへ",
                         before=[leave], size=(230, 96), font=34, extra=[{"type": "BackKey"}])
    title["rect"] = {"anchor": [0.5, 1], "position": [-350 + 115, -10 - 48], "size": [230, 96]}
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
    fold = {"type": "PanelFold",
            "panels": [{"object": f"Canvas/{p}"} for p in FOLDING],
            "plot": {"object": "Main Camera/CurvePlot"}, "view": {"object": "Main Camera"}}
    return {"name": "StageSelect", "objects": [
        dict(camera(-1.3, [{"type": "CameraMove"}] + screen_effect()),
             children=[star_field(), curve_plot()]),
        {"name": "PanelFold", "components": [fold]},
        # The interval advert's place in the flow: here, never over live play.
        {"name": "IntervalAd", "components": [{"type": "IntervalVideoAd"}]},
        # Ends the selection signal two frames after a tap; it makes no enemy here.
        {"name": "EnemyManager", "components": [{"type": "EnemyManager", "enemies": []}]},
        {"name": "Marker", "components": [
            {"type": "SpriteRenderer", "sprite": {"sprite": "select_ring"}, "sortingOrder": 4},
            {"type": "StageMarker"}]},
    ] + [stage_item(k) for k in range(ITEMS)] + [
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        ] + formula_area() + [
            {"name": "BottomBar", "rect": {"anchor": [0.5, 0], "position": [0, BAR_Y],
                                           "size": [720, 124]},
             "components": [{"type": "Image", "sprite": {"sprite": "panel"},
                             "color": [0.02, 0.03, 0.09, 0.85]}]},
            {"name": "Caption", "rect": {"anchor": [0.5, 0], "position": [0, BAR_Y + 18],
                                         "size": [260, 70]},
             "components": [{"type": "Text", "text": "Stage 0", "fontSize": 44},
                            {"type": "StageSelectText", "additionalText": ""}]},
            # The selected stage's best result in the mode, under its caption.
            {"name": "Record", "rect": {"anchor": [0.5, 0], "position": [0, BAR_Y - 36],
                                        "size": [260, 44]},
             "components": [{"type": "Text", "text": "", "fontSize": 26,
                             "color": [1, 0.86, 0.45, 1]},
                            {"type": "StageRecordText"}]},
            start, view, switch, title, banner(),
            # Right, under the curve plot and clear of the path.
            mute_button("Canvas/Sound", {"anchor": [1, 1], "position": [-70, -420],
                                         "size": [110, 96]}),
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
    write_scene(ASSETS / "scenes", scene)


def main():
    write(start_menu())
    write(prologue())
    write(stage_select())


if __name__ == "__main__":
    main()
    finish_check()
