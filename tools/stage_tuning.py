"""The stages' own tuning for the texts that show it: a formula written with {…} fields takes its
numbers from the stage's prefab, so that the text cannot say one thing while the bullets fly
another.

A field is a Python expression over the prefab's components, each named by its type (the first
one found, the enemy's own before its children's): {SinMove.keisu}, {Parabola.choten[1]}. A
template reference reads as that template's components: {SinWave.bullet.BulletMove.speed[0]}.
rad(d) turns degrees into radians, listed(values) writes a list, pi and sqrt are at hand. After a colon, a format:
{Rose.size:.1f}; without one a number is written with at most three significant figures and a
true minus sign."""
import json
import math
import pathlib
import re
import types

ASSETS = pathlib.Path(__file__).resolve().parent.parent / "assets"
PREFABS = ASSETS / "prefabs"
FIELD = re.compile(r"\{([^{}:]+)(?::([^{}]+))?\}")


def stage_prefab_names():
    """{stage index: the prefab name of its enemy} for every assets/prefabs/stages/NN_*.json."""
    found = {}
    for f in sorted((PREFABS / "stages").glob("[0-9][0-9]_*.json")):
        found[int(f.name[:2])] = "stages/" + f.stem
    return found


def _value(v):
    if isinstance(v, dict) and set(v) == {"prefab"} and isinstance(v["prefab"], str):
        return components(json.loads((PREFABS / (v["prefab"] + ".json")).read_text()))
    if isinstance(v, list):
        return [_value(x) for x in v]
    return v


def components(obj):
    """The components of a prefab object and its children by type, the object's own first."""
    found = {}

    def walk(o):
        for c in o.get("components", []):
            fields = {k: _value(v) for k, v in c.items() if k != "type"}
            found.setdefault(c["type"], types.SimpleNamespace(**fields))
        for child in o.get("children", []):
            walk(child)
    walk(obj)
    return types.SimpleNamespace(**found)


def number(v, fmt=None):
    if isinstance(v, str):
        return v
    text = format(v, fmt) if fmt else format(v, ".3g")
    return text.replace("-", "−")


def fill(text, stage):
    """`text` with each {field} replaced by its value from stage `stage`'s prefab."""
    if "{" not in text:
        return text
    prefab = json.loads((PREFABS / (stage_prefab_names()[stage] + ".json")).read_text())
    names = dict(vars(components(prefab)), rad=math.radians, pi=math.pi, sqrt=math.sqrt,
                 listed=lambda values: ", ".join(number(v) for v in values))

    def one(m):
        try:
            v = eval(m.group(1), {"__builtins__": {}}, names)  # our own asset files
        except Exception as e:
            raise SystemExit(f"stage {stage}: the field {{{m.group(0)}}} cannot be read: {e}")
        return number(v, m.group(2))
    return FIELD.sub(one, text)
