"""Pieces for the music, the smaller menu controls and the decoration, shared by the scene
generators: the music object, the sound button, the settings pop-up with the data deletion and
the link, the star field, the falling roses and the mode's screen effect.

Sizes are canvas reference units (720 × 1280); world sizes are units of the play field."""
from scene_parts import LIGHT, button, centred, text

STAGE_TRACKS = ["stage1", "stage2", "stage3", "stage4", "stage5"]
FULL = {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}
# Flat and nearly opaque: the panel picture lets the title's words show through.
DIM = [0.03, 0.045, 0.12, 0.97]
# The page the link button opens; only http and https addresses are ever opened.
LINK_URL = "https://example.com/curvefire"

# A star tile is 11.5 units square (512 pixels at 88.8 a unit, times 2); four of them stacked
# from y = -11.5 to 23 cover the 46 units between the wrap line (-23) and the jump-back line (23).
TILE_SCALE = 1.996
TILE_STEP = 11.5


def music_object():
    """The one music object: made on the title, kept across scene loads. Its source starts the
    menu track when the title opens; the behaviour takes over from the first scene change."""
    return {"name": "Music", "tag": "Audio", "components": [
        {"type": "StageSelectAudio", "selectBgm": "menu", "bgm": STAGE_TRACKS},
        {"type": "AudioSource", "clip": "menu", "loop": True, "playOnAwake": True},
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


def settings_popup():
    """Slides in from the right: credits, the data deletion (behind a confirmation) and the
    link. Its picture takes the taps that miss its buttons."""
    popup = "Canvas/Settings"
    confirm = "Canvas/ConfirmDelete"
    return {
        "name": "Settings", "rect": centred(1000, 0, 640, 900),
        "components": [{"type": "Image", "color": DIM},
                       {"type": "Button", "onClick": [], "pressedColor": [1, 1, 1, 1]},
                       # Nine frames, ending 0.04 % short of the centre.
                       {"type": "OutsideOfPopup", "speed": 0.1}],
        "children": [
            text("Heading", "Settings", "設定", centred(0, 370, 560, 80), 56),
            text("Credits",
                 "Curvefire: bullets drawn from mathematical curves. Code, pictures and music "
                 "were made for this game; the music is rendered by its own synthesiser.",
                 "Curvefire: 数学の曲線でえがく弾幕。プログラム、絵、音楽はすべてこのゲームのために"
                 "作られ、音楽はゲーム自身のシンセサイザーで鳴らしている。",
                 centred(0, 170, 560, 260), 30, align="upperLeft"),
            button("DeleteButton", "Delete saved data", -60, "データを消す", size=(480, 104),
                   font=40, on_click=[{"object": confirm, "call": "ActiveSwitch.Show"}]),
            button("LinkButton", "Open the website", -190, "ウェブサイトを開く", size=(480, 104),
                   font=40, on_click=[{"object": popup + "/LinkButton",
                                       "call": "URLOpener.OnClickOpenLink"}],
                   extra=[{"type": "URLOpener", "URL": LINK_URL}]),
            button("CloseButton", "Close", -340, "閉じる", size=(300, 104), font=40,
                   on_click=[{"object": popup, "call": "OutsideOfPopup.OnClick"}]),
        ]}


def confirm_delete():
    """The second step of the deletion: nothing is erased until Delete is pressed here."""
    confirm = "Canvas/ConfirmDelete"
    return {
        "name": "ConfirmDelete", "active": False, "rect": FULL,
        "components": [{"type": "Image", "color": DIM},
                       {"type": "Button", "onClick": [], "pressedColor": [1, 1, 1, 1]},
                       {"type": "ActiveSwitch"},
                       {"type": "DeleteData", "dataName": "ClearedStage"}],
        "children": [
            text("Question", "Delete all saved progress?", "保存データを消しますか？",
                 centred(0, 240, 640, 90), 48),
            text("Detail",
                 "Cleared stages, the story and the settings are erased. Hints you have "
                 "unlocked are kept.",
                 "クリアしたステージ、物語の進み、設定が消えます。開いたヒントは残ります。",
                 centred(0, 90, 600, 160), 32, color=LIGHT),
            button("YesButton", "Delete", -80, "消す", x=-160, size=(280, 104), font=40,
                   on_click=[{"object": confirm, "call": "DeleteData.OnClick"}]),
            button("NoButton", "Keep", -80, "残す", x=160, size=(280, 104), font=40,
                   on_click=[{"object": confirm, "call": "ActiveSwitch.Hide"}]),
        ]}


def waiting_mark(rect):
    """A mark that turns while the scene waits for the player's tap."""
    return {"name": "WaitingMark", "rect": rect, "components": [
        {"type": "Image", "sprite": {"sprite": "spinner"}, "color": [0.62, 0.72, 0.92, 0.9]},
        {"type": "SimpleRotate", "speed": -3}]}
