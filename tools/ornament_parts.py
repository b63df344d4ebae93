"""Pieces for the music, the smaller menu controls and the decoration, shared by the scene
generators: the music object, the sound button, the settings pop-up with its volumes, language,
switches, credits, data deletion and link, the star field, the falling roses and the mode's
screen effect.

Sizes are canvas reference units (720 × 1280); world sizes are units of the play field."""
import json
import pathlib

from scene_parts import LIGHT, button, centred, text

STAGE_TRACKS = ["stage1", "stage2", "stage3", "stage4", "stage5"]
FULL = {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}
# Opaque: nothing of the title shows through the pop-up or its dialogs.
DIM = [0.03, 0.045, 0.12, 1]
SOFT = [0.62, 0.72, 0.92, 1]
# The page the link button opens (assets/settings/links.json, "website"): empty, no button.
LINKS = pathlib.Path(__file__).resolve().parent.parent / "assets" / "settings" / "links.json"
LINK_URL = json.loads(LINKS.read_text())["website"]

# A star tile is 11.5 units square (512 pixels at 88.8 a unit, times 2); four of them stacked
# from y = -11.5 to 23 cover the 46 units between the wrap line (-23) and the jump-back line (23).
TILE_SCALE = 1.996
TILE_STEP = 11.5


def music_object():
    """The one music object: made on the title, kept across scene loads. Its source starts the
    menu track when the title opens; the behaviour takes over from the first scene change."""
    return {"name": "Music", "tag": "Audio", "components": [
        {"type": "StageSelectAudio", "selectBgm": "menu", "bgm": STAGE_TRACKS},
        {"type": "AudioSource", "clip": "menu", "loop": True, "playOnAwake": True,
         "music": True},
    ]}


def screen_effect():
    """Camera components: the image filter, switched by the mode each frame."""
    return [{"type": "ImageFilter", "effect": "normal", "intensity": 0.8},
            {"type": "ImageEffect", "material": ["hard", "normal"]}]


def star_field(order=-20):
    """Two layers of tiles scrolling down at different paces, all twinkling together. A child of
    the camera, so that it stays behind whatever the camera looks at."""
    layers = []
    for layer, (picture, pace) in enumerate([("stars_0", 0.004), ("stars_1", 0.01)]):
        tiles = []
        for i in range(4):
            # The layers start half a tile apart so their seams never line up.
            y = -TILE_STEP + TILE_STEP * i + (TILE_STEP / 2 if layer else 0)
            tiles.append({
                "name": f"Tile{i}", "position": [0, round(y, 3), 10],
                "scale": [TILE_SCALE, TILE_SCALE, 1],
                "components": [
                    {"type": "SpriteRenderer", "sprite": {"sprite": picture},
                     "sortingOrder": order + layer},
                    # Any tile reaching the wrap line has the other three 11.5, 23 and 34.5
                    # above it: it jumps back in above the highest.
                    {"type": "StarBackMove", "speed": [0, pace, 0], "posi": [0, 23, 10]}]})
        layers.append({"name": f"Layer{layer}", "children": tiles})
    return {"name": "StarField", "children": layers}


def rose_emitter(order=3, delay=0.7):
    """Roses falling from a point that sweeps the top edge, reused through the emitter's pool."""
    rose = {"name": "FallingRose", "components": [
        {"type": "SpriteRenderer", "sprite": {"sprite": "rose_0"}, "sortingOrder": order,
         "color": [1, 1, 1, 0.85]},
        {"type": "BackRoseMove", "roses": [{"sprite": f"rose_{k}"} for k in range(5)]}]}
    return {"name": "RoseEmitter", "components": [
        {"type": "EffectPool"},
        {"type": "RoseEmitter", "rose": {"prefab": rose}, "shotDelay": delay}]}


def growing_rose(order=2):
    """A large rose behind the title that spins in and grows to full size over 2.5 seconds, with
    a faint hand along its right direction."""
    return [
        {"name": "BigRose", "scale": [0.25, 0.25, 0.25], "components": [
            {"type": "SpriteRenderer", "sprite": {"sprite": "rose_1"}, "sortingOrder": order,
             "color": [1, 1, 1, 0.3]},
            {"type": "RandomRotateXYZ", "torque": 4}]},
        {"name": "RoseHand", "components": [
            {"type": "LineRenderer", "startWidth": 0.03, "endWidth": 0.0,
             "startColor": [0.62, 0.72, 0.92, 0.5], "endColor": [0.62, 0.72, 0.92, 0],
             "sortingOrder": order},
            {"type": "ssss", "ss": {"object": "Decoration/BigRose"}}]},
    ]


def wing(order=2):
    """A small light fluttering along a closed curve behind the story's frame."""
    return {"name": "Wing", "components": [
        {"type": "SpriteRenderer", "sprite": {"sprite": "particle"}, "sortingOrder": order,
         "color": [0.75, 0.85, 1, 0.8]},
        {"type": "wingDrop", "speed": 0.12},
        {"type": "sss"}]}


def mute_button(path, rect):
    """The speaker with its sound-wave mark, shown while the sound is on."""
    return {"name": path.rsplit("/", 1)[-1], "rect": rect, "components": [
        {"type": "Image", "sprite": {"sprite": "button"}},
        {"type": "Button", "onClick": [{"object": path, "call": "MuteButton.OnButton"}]},
        {"type": "MuteButton", "soundWave": {"object": path + "/Speaker/SoundWave"}}],
        "children": [{"name": "Speaker", "rect": centred(-8, 0, 84, 84),
                      "components": [{"type": "Image", "sprite": {"sprite": "speaker"}}],
                      "children": [{"name": "SoundWave", "rect": FULL, "components": [
                          {"type": "Image", "sprite": {"sprite": "sound_wave"}}]}]}]}


def menu_buttons(rect):
    """The title's row of small controls: sound, and the settings pop-up."""
    row = "Canvas/MenuButtons"
    return {"name": "MenuButtons", "rect": rect, "children": [
        mute_button(row + "/Sound", centred(-150, 0, 120, 104)),
        button("Settings", "Settings", 0, "設定", x=90, size=(300, 104), font=40,
               on_click=[{"object": "Canvas/Settings", "call": "OutsideOfPopup.OnButtonClick"}]),
    ]}


def language_button(name, label, language, row, x, y, size, font):
    """A language button whose bar under the label shows while its language is in force."""
    b = button(name, label, y, x=x, size=size, font=font,
               on_click=[{"object": row, "call": "LanguageChanger.OnClick", "arg": language}],
               extra=[{"type": "LanguageMark", "language": language,
                       "mark": {"object": f"{row}/{name}/Mark"}}])
    b["children"].append({"name": "Mark", "rect": {"anchorMin": [0.2, 0], "anchorMax": [0.8, 0],
                                                   "position": [0, 14], "size": [0, 6]},
                          "components": [{"type": "Image", "color": [1, 0.86, 0.45, 1]}]})
    return b


def language_pair(row, y, size=(270, 100), font=40, gap=150):
    """English and Japanese, each marked while in force; every text on screen follows at once."""
    return [language_button("English", "English", 0, row, -gap, y, size, font),
            language_button("Japanese", "日本語", 1, row, gap, y, size, font)]


def volume_row(name, english, japanese, y, music, path):
    """A label with the value at its right, and the slider under them."""
    slider = f"{path}/{name}Slider"
    return [
        text(name + "Label", english, japanese, centred(-80, y, 400, 48), 34,
             align="middleLeft"),
        text(name + "Value", "", None, centred(200, y, 160, 48), 34, color=SOFT,
             align="middleRight"),
        {"name": name + "Slider", "rect": centred(0, y - 58, 560, 56),
         "components": [{"type": "Image", "color": [1, 1, 1, 0.14]},
                        {"type": "Slider", "minValue": 0, "maxValue": 100, "value": 100,
                         "fill": {"object": slider + "/Fill"},
                         "handle": {"object": slider + "/Handle"},
                         "onValueChanged": [{"object": slider, "call": "VolumeSlider.Changed"}]},
                        {"type": "VolumeSlider", "music": music,
                         "label": {"object": f"{path}/{name}Value"}}],
         "children": [
             {"name": "Fill", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
              "components": [{"type": "Image", "color": [0.3, 0.55, 1, 0.9]}]},
             {"name": "Handle", "rect": {"anchorMin": [1, 0.5], "anchorMax": [1, 0.5],
                                         "size": [36, 72]},
              "components": [{"type": "Image", "sprite": {"sprite": "button"}}]}]},
    ]


def setting_switch(name, key, y, english, japanese, path, fullscreen=False):
    """A button that turns a stored setting on and off, its label saying which."""
    b = button(name, english[1], y, size=(560, 90), font=36,
               on_click=[{"object": f"{path}/{name}", "call": "SettingSwitch.OnClick"}],
               extra=[{"type": "SettingSwitch", "key": key, "fullscreen": fullscreen,
                       "label": {"object": f"{path}/{name}/Label"},
                       "EOn": english[0], "EOff": english[1],
                       "JOn": japanese[0], "JOff": japanese[1]}])
    return b


CREDITS_EN = ("Curvefire: bullets drawn from mathematical curves. Code, pictures and music were "
              "made for this game; the music is played by its own synthesiser.")
CREDITS_JA = ("Curvefire: 数学の曲線でえがく弾幕。プログラム、絵、音楽はすべてこのゲームのために作られ、"
              "音楽はゲーム自身のシンセサイザーで鳴らしている。")


def credits_page(popup):
    """The credits on a page of their own, over the settings until Back."""
    page = popup + "/Credits"
    return {"name": "Credits", "active": False, "rect": FULL,
            "components": [{"type": "Image", "color": DIM},
                           {"type": "Button", "onClick": [], "pressedColor": [1, 1, 1, 1]},
                           {"type": "ActiveSwitch"}],
            "children": [
                text("Heading", "Credits", "クレジット", centred(0, 440, 560, 80), 56),
                text("Body", CREDITS_EN, CREDITS_JA, centred(0, 180, 560, 420), 32,
                     align="upperLeft"),
                button("BackButton", "Back", -440, "戻る", size=(300, 96), font=40,
                       on_click=[{"object": page, "call": "ActiveSwitch.Hide"}])]}


def settings_popup():
    """Slides in from the right: the two volumes, the language, reduced effects, fullscreen, the
    credits, the data deletion (behind a confirmation) and, when one is configured, the link.
    Opaque; its picture takes the taps that miss its buttons."""
    popup = "Canvas/Settings"
    confirm = "Canvas/ConfirmDelete"
    link = [] if not LINK_URL else [
        button("LinkButton", "Open the website", -375, "ウェブサイトを開く", size=(560, 90),
               font=36, on_click=[{"object": popup + "/LinkButton",
                                   "call": "URLOpener.OnClickOpenLink"}],
               extra=[{"type": "URLOpener", "URL": LINK_URL,
                       "status": {"object": popup + "/LinkStatus"}}]),
        text("LinkStatus", "", None, centred(0, -432, 560, 36), 28, color=SOFT)]
    # 1040 high: centred, it ends above the banner's strip (110 at the bottom of 1280).
    return {
        "name": "Settings", "rect": centred(1000, 0, 660, 1040),
        "components": [{"type": "Image", "color": DIM},
                       {"type": "Button", "onClick": [], "pressedColor": [1, 1, 1, 1]},
                       {"type": "LanguageChanger"},
                       # Nine frames, ending 0.04 % short of the centre.
                       {"type": "OutsideOfPopup", "speed": 0.1}],
        "children": [
            text("Heading", "Settings", "設定", centred(0, 465, 560, 70), 56),
        ] + volume_row("Music", "Music", "音楽", 395, True, popup)
          + volume_row("Effects", "Sound effects", "効果音", 280, False, popup)
          + language_pair(popup, 125, size=(270, 90), font=36, gap=145) + [
            setting_switch("ReducedEffects", "ReducedEffects", 25,
                           ("Reduced effects: on", "Reduced effects: off"),
                           ("演出をひかえめに: オン", "演出をひかえめに: オフ"), popup),
            setting_switch("Fullscreen", "", -75,
                           ("Fullscreen: on", "Fullscreen: off"),
                           ("フルスクリーン: オン", "フルスクリーン: オフ"), popup, fullscreen=True),
            button("CreditsButton", "Credits", -175, "クレジット", size=(560, 90), font=36,
                   on_click=[{"object": popup + "/Credits", "call": "ActiveSwitch.Show"}]),
            button("DeleteButton", "Delete saved data", -275, "データを消す", size=(560, 90),
                   font=36, on_click=[{"object": confirm, "call": "ActiveSwitch.Show"}]),
        ] + link + [
            button("CloseButton", "Close", -478, "閉じる", size=(300, 80), font=40,
                   on_click=[{"object": popup, "call": "OutsideOfPopup.OnClick"}]),
            credits_page(popup),
        ]}


def confirm_delete():
    """The second step of the deletion: nothing is erased until Delete is pressed here. It says
    what goes and what stays."""
    confirm = "Canvas/ConfirmDelete"
    return {
        "name": "ConfirmDelete", "active": False, "rect": FULL,
        "components": [{"type": "Image", "color": DIM},
                       {"type": "Button", "onClick": [], "pressedColor": [1, 1, 1, 1]},
                       {"type": "ActiveSwitch"},
                       {"type": "DeleteData", "dataName": "ClearedStage"}],
        "children": [
            text("Question", "Delete all saved progress?", "保存データを消しますか？",
                 centred(0, 300, 640, 90), 48),
            text("Detail",
                 "Erased: cleared stages, records, the story's progress and the settings "
                 "(sound, volumes, language, effects).\n"
                 "Kept: the hints you have unlocked, the replays of your runs and the log.",
                 "消えるもの: クリアしたステージ、記録、物語の進み、設定（音、音量、言語、演出）。\n"
                 "残るもの: 開いたヒント、プレイのリプレイ、ログ。",
                 centred(0, 90, 620, 300), 32, color=LIGHT, align="upperLeft"),
            button("YesButton", "Delete", -140, "消す", x=-160, size=(280, 104), font=40,
                   on_click=[{"object": confirm, "call": "DeleteData.OnClick"}]),
            button("NoButton", "Keep", -140, "残す", x=160, size=(280, 104), font=40,
                   on_click=[{"object": confirm, "call": "ActiveSwitch.Hide"}]),
        ]}


def waiting_mark(rect):
    """A mark that turns while the scene waits for the player's tap."""
    return {"name": "WaitingMark", "rect": rect, "components": [
        {"type": "Image", "sprite": {"sprite": "spinner"}, "color": [0.62, 0.72, 0.92, 0.9]},
        {"type": "SimpleRotate", "speed": -3}]}
