// Scene and template files: every kind of data error names file, object path and field; references
// by path and by template resolve; copies remap references inside the copied subtree; bindings
// call the named operation; and fields load, copy and dump through the one declaration.

#include <gtest/gtest.h>

#include "platform/engine_support.h"
#include "platform/core/scene_loader.h"

namespace cf {
namespace {

using testing::EngineTest;

// Feeds small JSON scenes and templates to the engine and checks the objects, or the error text,
// that come back. Gun declares nearly every kind of field the loader handles, plus bindable
// methods, while Spawner holds the template slots that the loader checks for endless copying. The
// SceneFiles fixture registers both types and writes shared template files before each test body
// runs; a test then writes its scene, opens it by file name and looks objects up by path.
// DataErrors runs one check over a table of faulty scenes, each paired with the text its error
// must contain.
struct Gun : Behaviour {
    float speed = 1;
    int count = 0;
    bool armed = false;
    std::string label;
    Vec3 offset{0, 0, 0};
    Color tint;
    SpriteRef look;
    std::vector<float> pattern;
    // These three are plain fields, so they are outside the endless-copy check made for template
    // slots. A Gun may therefore point at an object above it, or at its own object as home does in
    // the Fields scene.
    GameObject* bullet = nullptr;
    GameObject* target = nullptr;
    GameObject* home = nullptr;
    std::vector<Binding> onFire;
    // Declared as working: a component that gives it directly is refused, one that gives it under
    // "fields" loads but the value is dropped, and a copy starts again from 0. The dump still
    // lists it.
    int hits = 0;  // set by code only

    // Neither counter is declared, so they never appear in a dump and cannot be given in a file.
    // Starting lastArg at -1 keeps "FireN was never called" apart from a call with 0.
    int fired = 0;
    int lastArg = -1;
    // Shared by every Gun and not put back between tests, so a test must compare against a value
    // read beforehand, not against a fixed number.
    static inline int resets = 0;

    // The names given here are the ones scene files, bindings and error messages use; a member
    // left out of this list is unknown to the loader. The braces after speed and count are the
    // lowest and highest values accepted.
    static void declare(Declare<Gun>& d) {
        // Below 0 as well, so that the type's own rule is the one to refuse a negative speed.
        d.field("speed", &Gun::speed, {-100, 100})
            .field("count", &Gun::count, {-1000, 1000})
            .field("armed", &Gun::armed)
            .field("label", &Gun::label)
            .field("offset", &Gun::offset)
            .field("tint", &Gun::tint)
            .field("look", &Gun::look)
            .field("pattern", &Gun::pattern)
            .field("bullet", &Gun::bullet)
            .field("target", &Gun::target)
            .field("home", &Gun::home)
            .field("onFire", &Gun::onFire)
            .working("hits", &Gun::hits)
            .method("Fire", &Gun::Fire)
            .method("FireN", &Gun::FireN)
            .method("Reset", &Gun::Reset);
    }
    // The defaults have to pass these rules, because a component such as {"type": "Gun"} gives no
    // speed and is still validated with speed 1. Zero is refused along with negative speeds; a
    // pattern of 4 steps passes and one of 5 does not. Guns inside templates go through the same
    // check, so an inline template with speed 0 fails too.
    void validate(Validator& v) const {
        if (speed <= 0) v.error("speed", "must be positive");
        if (pattern.size() > 4) v.error("pattern", "at most 4 steps");
    }
    void Fire() { ++fired; }
    // Adds n where Fire adds 1, so the counter alone shows which method a binding reached, and
    // lastArg shows that the argument arrived intact. A binding to it without "arg" is a data
    // error, as is an argument that does not fit an int.
    void FireN(int n) {
        fired += n;
        lastArg = n;
    }
    // Static, to cover bindings to operations that need no instance. The binding still names an
    // object in the file, just like the others.
    static void Reset() { ++resets; }
};

// Makes copies of what its slots name, as a pattern does of its bullets.
struct Spawner : Behaviour {
    // One slot for a single reference and one for a list, since the endless-copy check has to
    // follow both. An element of the list may be null.
    GameObject* shot = nullptr;
    std::vector<GameObject*> shots;
    static void declare(Declare<Spawner>& d) {
        // Declaring with templateSlot instead of field is what makes the loader follow these
        // references and refuse a chain that leads back to the slot's own object or one above it.
        d.templateSlot("shot", &Spawner::shot).templateSlot("shots", &Spawner::shots);
    }
};

class SceneFiles : public EngineTest {
protected:
    // The base fixture is constructed first, so engine already exists here. This runs again for
    // every test, parameterised ones included, so the types are registered and the files written
    // each time.
    SceneFiles() {
        TypeRegistry::instance().add<Gun>("Gun");
        TypeRegistry::instance().add<Spawner>("Spawner");
        // The only two pictures the atlas knows in these tests. "rose_9" is left out on purpose by
        // the table's unknown sprite case, and "rose_2" is the one the field test loads.
        engine->setSpriteNames({"rose_2", "ship"});
        // A template name is the path below prefabs/ without the extension, so this file is
        // "shots/round". Glow's target is written as a path starting at the template's own root,
        // which lets the tests see whether it is resolved inside the template and then remapped in
        // each copy.
        writeAsset("prefabs/shots/round.json", R"({"name": "Round",
            "components": [{"type": "Gun", "speed": 3}],
            "children": [{"name": "Glow", "components": [{"type": "Gun",
                          "target": {"object": "Round"}}]}]})");
        // Its two children make copies of each other.
        writeAsset("prefabs/shots/loop.json", R"({"name": "Loop", "children": [
            {"name": "a", "components": [{"type": "Spawner", "shot": {"object": "Loop/b"}}]},
            {"name": "b", "components": [{"type": "Spawner", "shot": {"object": "Loop/a"}}]}]})");
        // Ping and Pong each hold a slot naming the other's file, one through the single slot and
        // one through the list. Loading starts at ping, so the circle closes while pong is being
        // read, and the error is expected to carry pong's file name.
        writeAsset("prefabs/shots/ping.json", R"({"name": "Ping",
            "components": [{"type": "Spawner", "shot": {"prefab": "shots/pong"}}]})");
        writeAsset("prefabs/shots/pong.json", R"({"name": "Pong",
            "components": [{"type": "Spawner", "shots": [{"prefab": "shots/ping"}]}]})");
        // The fault sits in a child, so the error has to give the path inside the template,
        // Shot/Trail, and this file's name instead of the scene's. The root is called Shot, not
        // broken, which shows that the path uses object names.
        writeAsset("prefabs/shots/broken.json", R"({"name": "Shot",
            "children": [{"name": "Trail", "components": [{"type": "Gun", "sped": 1}]}]})");
    }
    // Gives null both when no object has that path and when the object has no Gun, so callers
    // assert on the result before using it.
    Gun* gunAt(const std::string& path) {
        GameObject* o = engine->find(path);
        return o ? o->getComponent<Gun>() : nullptr;
    }
    // Builds one JSON object from the type's field list, keyed by declared name, with each
    // descriptor saving its own value. The list includes working fields, which is why the expected
    // dumps contain "hits". Taking a Behaviour reference makes type() the base class function even
    // for a class with a member of that name.
    static Json dump(const Behaviour& b) {
        Json out = Json::object();
        for (const FieldDesc& f : b.type().fields) out[f.name] = f.save(b);
        return out;
    }
};

// --- errors ----------------------------------------------------------------------------------

struct ErrorCase {
    // Doubles as the last part of the test's name, so it must be unique within the table and use
    // only letters, digits and underscores, as GoogleTest requires.
    const char* label;
    std::string scene;
    // Each fragment is searched for separately: all must occur, but their order and the text
    // between them are not checked.
    std::vector<std::string> mustName;
};

// Test output names the case rather than dumping its bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.label; }

// Wraps one component in a full scene, on the object Stage/Turret that kTurret refers to. The line
// break before Turret puts the component on the second line of the file, which is why the overflow
// case for 1e999 expects "Bad.json:2:".
std::string withComponent(const std::string& component) {
    return R"({"name": "Bad", "objects": [{"name": "Stage", "children": [
        {"name": "Turret", "components": [)" +
           component + "]}]}]}";
}

// Inherits the fixture's registered types and template files, so table entries can refer to
// shots/broken, shots/loop and shots/ping without writing them.
class DataErrors : public SceneFiles, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(DataErrors, NameFileObjectAndField) {
    const ErrorCase& c = GetParam();
    writeAsset("scenes/Bad.json", c.scene);
    try {
        engine->openScene("Bad");
        // FAIL returns from the test at once, so a scene that loads by mistake is reported here
        // and the check on roots below is not reached.
        FAIL() << "loaded without an error";
    } catch (const DataError& e) {
        const std::string message = e.what();
        for (const std::string& part : c.mustName) {
            EXPECT_NE(message.find(part), std::string::npos)
                << "no \"" << part << "\" in: " << message;
        }
    }
    // A refused scene must leave nothing behind, even when the fault lies deep inside it and
    // objects above it were already read.
    EXPECT_TRUE(engine->roots().empty());
}

// The start of an error about the turret: file, then object path. Cases append the type and field,
// giving for example "Bad.json: Stage/Turret: Gun.speed".
const std::string kTurret = "Bad.json: Stage/Turret: ";

// A chain of objects, each the only child of the one before.
std::string nestedObjects(int depth) {
    std::string scene = R"({"name": "Bad", "objects": [)";
    // Each pass opens two levels, an object and its children list, on top of the two opened by the
    // scene and its object list. A depth of 70 gives 2 + 140 = 142 levels, well over the limit of
    // 128; the innermost list stays empty.
    for (int i = 0; i < depth; ++i) scene += R"({"name": "o", "children": [)";
    for (int i = 0; i < depth; ++i) scene += "]}";
    return scene + "]}";
}

INSTANTIATE_TEST_SUITE_P(
    Table, DataErrors,
    ::testing::Values(
        ErrorCase{"UnknownType",
                  withComponent(R"({"type": "Cannon"})"),
                  {kTurret + "Cannon", "unknown component type"}},
        ErrorCase{"UnknownField",
                  withComponent(R"({"type": "Gun", "sped": 2})"),
                  {kTurret + "Gun.sped", "unknown field"}},
        ErrorCase{"WrongType",
                  withComponent(R"({"type": "Gun", "speed": "fast"})"),
                  {kTurret + "Gun.speed", "number"}},
        ErrorCase{"FractionForInteger",
                  withComponent(R"({"type": "Gun", "count": 1.5})"),
                  {kTurret + "Gun.count", "integer"}},
        ErrorCase{"WrongElement",
                  withComponent(R"({"type": "Gun", "pattern": [1, "x"]})"),
                  {kTurret + "Gun.pattern", "[1]"}},
        ErrorCase{"SetByCodeOnly",
                  withComponent(R"({"type": "Gun", "hits": 3})"),
                  {kTurret + "Gun.hits"}},
        ErrorCase{"BrokenObjectReference",
                  withComponent(R"({"type": "Gun", "target": {"object": "Stage/Nowhere"}})"),
                  {kTurret + "Gun.target", "Stage/Nowhere"}},
        ErrorCase{"ReferenceNotAnObject",
                  withComponent(R"({"type": "Gun", "target": "Stage"})"),
                  {kTurret + "Gun.target"}},
        ErrorCase{"TemplateNameTooLongForTheSystem",
                  withComponent(R"({"type": "Gun", "bullet": {"prefab": "shots/)" +
                                std::string(300, 'x') + R"("}})"),
                  {kTurret + "Gun.bullet: broken reference: no template \"shots/xxx"}},
        // Names stay inside prefabs/: this one would read the scene itself as a template.
        ErrorCase{"TemplateNameLeavingItsFolder",
                  withComponent(R"({"type": "Gun", "bullet": {"prefab": "../scenes/Bad"}})"),
                  {kTurret + "Gun.bullet", "bad template name \"../scenes/Bad\""}},
        ErrorCase{"MissingTemplate",
                  withComponent(R"({"type": "Gun", "bullet": {"prefab": "shots/none"}})"),
                  {kTurret + "Gun.bullet", "shots/none"}},
        ErrorCase{"Validator",
                  withComponent(R"({"type": "Gun", "speed": -1})"),
                  {kTurret + "Gun.speed", "must be positive"}},
        ErrorCase{"BindingToMissingClass",
                  withComponent(R"({"type": "Gun", "onFire": [
                      {"object": "Stage/Turret", "call": "Cannon.Fire"}]})"),
                  {kTurret + "Gun.onFire", "Cannon"}},
        ErrorCase{"BindingToMissingMethod",
                  withComponent(R"({"type": "Gun", "onFire": [
                      {"object": "Stage/Turret", "call": "Gun.Reload"}]})"),
                  {kTurret + "Gun.onFire", "Reload"}},
        ErrorCase{"BindingToMissingComponent",
                  withComponent(R"({"type": "Gun", "onFire": [
                      {"object": "Stage", "call": "Gun.Fire"}]})"),
                  {kTurret + "Gun.onFire", "\"Stage\" has no Gun"}},
        ErrorCase{"BindingWithoutItsArgument",
                  withComponent(R"({"type": "Gun", "onFire": [
                      {"object": "Stage/Turret", "call": "Gun.FireN"}]})"),
                  {kTurret + "Gun.onFire", "arg"}},
        ErrorCase{"BindingToMissingObject",
                  withComponent(R"({"type": "Gun", "onFire": [
                      {"object": "Stage/Gone", "call": "Gun.Fire"}]})"),
                  {kTurret + "Gun.onFire", "Stage/Gone"}},
        ErrorCase{"ErrorInsideATemplateFile",
                  withComponent(R"({"type": "Gun", "bullet": {"prefab": "shots/broken"}})"),
                  {"shots/broken.json: Shot/Trail: Gun.sped", "unknown field"}},
        ErrorCase{"ErrorInsideAnInlineTemplate",
                  withComponent(R"({"type": "Gun", "bullet": {"prefab":
                      {"name": "Shot", "components": [{"type": "Gun", "speed": 0}]}}})"),
                  {"Bad.json", "Shot: Gun.speed", "must be positive"}},
        ErrorCase{"GivenTwice",
                  withComponent(R"({"type": "Gun", "speed": 2, "fields": {"speed": 3}})"),
                  {kTurret + "Gun.speed", "twice"}},
        ErrorCase{"FieldsNotAnObject",
                  withComponent(R"({"type": "Gun", "fields": [1]})"),
                  {kTurret + "Gun.fields"}},
        ErrorCase{"UnknownFieldUnderFields",
                  withComponent(R"({"type": "Gun", "fields": {"sped": 2}})"),
                  {kTurret + "Gun.sped", "unknown field"}},
        ErrorCase{"UnknownObjectKey",
                  R"({"name": "Bad", "objects": [{"name": "Stage", "colour": 1}]})",
                  {"Bad.json: Stage: colour"}},
        ErrorCase{"ObjectWithoutName",
                  R"({"name": "Bad", "objects": [{"active": true}]})",
                  {"Bad.json", "needs a \"name\""}},
        ErrorCase{"NameNotAString",
                  R"({"name": "Bad", "objects": [{"name": "Stage", "children": [{"name": 5}]}]})",
                  {"Bad.json: Stage/", "needs a \"name\""}},
        ErrorCase{
            "MalformedJson",
            "{\n  \"name\": \"Bad\",\n  \"objects\": [{\"name\": ,}]\n}",
            {"Bad.json:3:24: malformed JSON: syntax error while parsing value - unexpected ','"}},
        ErrorCase{"NumberBeyondDouble",
                  withComponent(R"({"type": "Gun", "speed": 1e999})"),
                  {"Bad.json:2:", "malformed JSON: number overflow parsing '1e999'"}},
        ErrorCase{"NumberBeyondFloat",
                  withComponent(R"({"type": "Gun", "speed": -4e38})"),
                  {kTurret + "Gun.speed: number out of range for a float"}},
        ErrorCase{"VectorElementBeyondFloat",
                  withComponent(R"({"type": "Gun", "offset": [0, 1e300, 0]})"),
                  {kTurret + "Gun.offset: number out of range for a float"}},
        ErrorCase{"RotationBeyondFloat",
                  R"({"name": "Bad", "objects": [{"name": "Stage", "rotation": 1e39}]})",
                  {"Bad.json: Stage: rotation: number out of range for a float"}},
        ErrorCase{"ScaleBeyondFloat",
                  R"({"name": "Bad", "objects": [{"name": "Stage", "scale": 1e39}]})",
                  {"Bad.json: Stage: scale: number out of range for a float"}},
        ErrorCase{"IntegerBeyondSigned64Bits",
                  withComponent(R"({"type": "Gun", "count": 18446744073709551615})"),
                  {kTurret + "Gun.count: integer out of range"}},
        ErrorCase{"BindingArgumentOutOfRange",
                  withComponent(R"({"type": "Gun", "onFire": [
                      {"object": "Stage/Turret", "call": "Gun.FireN", "arg": 4294967296}]})"),
                  {kTurret + "Gun.onFire: [0]: binding \"arg\": integer out of range"}},
        ErrorCase{"SceneNameNotAString",
                  R"({"name": ["Bad"], "objects": []})",
                  {"Bad.json: \"name\" must be a string"}},
        ErrorCase{"UnknownSprite",
                  withComponent(R"({"type": "Gun", "look": {"sprite": "rose_9"}})"),
                  {kTurret + "Gun.look: no picture \"rose_9\" in the atlas"}},
        ErrorCase{"NestedTooDeep", nestedObjects(70), {"Bad.json:1:", "nested deeper than 128"}},
        // Template slots whose copies would make copies of themselves, for every kind of slot.
        ErrorCase{"TemplateSlotNamingItsOwnObject",
                  withComponent(R"({"type": "Spawner", "shot": {"object": "Stage/Turret"}})"),
                  {kTurret + "Spawner.shot", "\"Stage/Turret\"", "copies of themselves"}},
        ErrorCase{"TemplateSlotNamingAnObjectAbove",
                  withComponent(R"({"type": "Spawner", "shot": {"object": "Stage"}})"),
                  {kTurret + "Spawner.shot", "\"Stage\"", "copies of themselves"}},
        ErrorCase{"TemplateListElementNamingAnObjectAbove",
                  withComponent(R"({"type": "Spawner", "shots": [null, {"object": "Stage"}]})"),
                  {kTurret + "Spawner.shots", "copies of themselves"}},
        ErrorCase{
            "TemplateSlotsLeadingBackThroughEachOther",
            R"({"name": "Bad", "objects": [{"name": "Stage", "children": [
                      {"name": "Turret", "components": [
                          {"type": "Spawner", "shots": [{"object": "Stage/Other"}]}]},
                      {"name": "Other", "components": [
                          {"type": "Spawner", "shot": {"object": "Stage/Turret"}}]}]}]})",
            {kTurret + "Spawner.shots", "\"Stage/Other\" -> \"Stage/Turret\"", "without end"}},
        ErrorCase{"TemplateSlotsLeadingBackInsideATemplateFile",
                  withComponent(R"({"type": "Spawner", "shot": {"prefab": "shots/loop"}})"),
                  {"shots/loop.json: Loop/a: Spawner.shot", "\"Loop/b\" -> \"Loop/a\""}},
        ErrorCase{"TemplateSlotNamingItsOwnInlineTemplate",
                  withComponent(R"({"type": "Spawner", "shot": {"prefab": {"name": "Shot",
                      "components": [{"type": "Spawner", "shot": {"object": "Shot"}}]}}})"),
                  {"(inline template): Shot: Spawner.shot", "copies of themselves"}},
        ErrorCase{"TemplatesNamingEachOther",
                  withComponent(R"({"type": "Spawner", "shot": {"prefab": "shots/ping"}})"),
                  {"shots/pong.json: Pong: Spawner.shots", "\"shots/ping\" refers to itself"}}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.label); });

// A slot may name a child (its copies hold no copy of the slot), one template from several
// places, or a template that makes copies of others; a plain reference may name anything.
TEST_F(SceneFiles, TemplateSlotsThatLeadNowhereBackLoad) {
    // In order: a slot naming a child; one template used by both slots next to that child; an
    // inline template that itself makes copies of another; and a Gun whose plain target is the
    // object above it. That last reference would be refused in a Spawner slot.
    for (const char* components :
         {R"({"type": "Spawner", "shot": {"object": "Stage/Turret/Spark"}})",
          R"({"type": "Spawner", "shot": {"prefab": "shots/round"},
              "shots": [{"prefab": "shots/round"}, {"object": "Stage/Turret/Spark"}]})",
          R"({"type": "Spawner", "shot": {"prefab": {"name": "Outer", "components": [
              {"type": "Spawner", "shots": [{"prefab": "shots/round"}]}]}}})",
          R"({"type": "Gun", "target": {"object": "Stage"}})"}) {
        // All passes share one test and one file name, so a failure is only traceable if the
        // message shows which component was in use.
        SCOPED_TRACE(components);
        // Rewritten on each pass, so opening Fine has to read the file again. The Spark child is
        // always there, as two of the components name it.
        writeAsset("scenes/Fine.json",
                   R"({"name": "Fine", "objects": [{"name": "Stage", "children": [
                       {"name": "Turret", "components": [)" +
                       std::string(components) + R"(], "children": [{"name": "Spark"}]}]}]})");
        EXPECT_NO_THROW(engine->openScene("Fine"));
    }
}

TEST_F(SceneFiles, NestingUpToTheLimitLoads) {
    // The scene, its list and 63 objects with their lists: 128 levels, the most allowed.
    writeAsset("scenes/Deep.json", nestedObjects(63));
    engine->openScene("Deep");
    // The path needs 63 names: the first is set here and the loop, starting at 1, adds the other
    // 62. Finding the innermost object shows that nothing was cut off at the limit.
    std::string deepest = "o";
    for (int i = 1; i < 63; ++i) deepest += "/o";
    EXPECT_NE(engine->find(deepest), nullptr);
}

TEST_F(SceneFiles, AFolderIsNotASceneFile) {
    // Writing a file below it turns Folder.json into a directory, so the path the loader looks for
    // exists but cannot be read as a scene.
    writeAsset("scenes/Folder.json/inside.json", "{}");
    try {
        engine->openScene("Folder");
        FAIL() << "loaded a folder";
    } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find("Folder.json: is a folder, not a file"),
                  std::string::npos)
            << e.what();
    }
}

// --- references, copies and bindings ---------------------------------------------------------

TEST_F(SceneFiles, ReferencesResolveAndCopiesRemapTheirOwnSubtree) {
    // Base comes first in the file and refers to objects listed after it, both in target and in a
    // binding, so references can only be resolved once all objects exist. Base and Turret name the
    // same template, to show that it is shared. Turret holds references into its own subtree
    // (Barrel) and out of it (Base), which the copy below must treat differently.
    writeAsset("scenes/Refs.json", R"({"name": "Refs", "objects": [
        {"name": "Base", "components": [{"type": "Gun",
            "target": {"object": "Field/Turret/Barrel"},
            "bullet": {"prefab": "shots/round"},
            "onFire": [{"object": "Field/Turret", "call": "Gun.FireN", "arg": 3},
                       {"object": "Base", "call": "Gun.Fire"},
                       {"object": "Base", "call": "Gun.Reset"}]}]},
        {"name": "Field", "children": [
            {"name": "Turret", "components": [{"type": "Gun",
                "target": {"object": "Field/Turret/Barrel"},
                "home": {"object": "Base"},
                "bullet": {"prefab": "shots/round"},
                "onFire": [{"object": "Field/Turret/Barrel", "call": "Gun.Fire"}]}],
             "children": [{"name": "Barrel", "components": [{"type": "Gun"}]}]}]},
        {"name": "Spare", "components": [{"type": "Gun", "bullet": {"prefab":
            {"name": "Spark", "components": [{"type": "Gun", "speed": 9}]}}}]}]})");
    engine->openScene("Refs");

    Gun* base = gunAt("Base");
    Gun* turret = gunAt("Field/Turret");
    GameObject* barrel = engine->find("Field/Turret/Barrel");
    ASSERT_TRUE(base && turret && barrel);
    EXPECT_EQ(base->target, barrel);  // written before the object it names
    EXPECT_EQ(turret->home, &base->gameObject());

    // A named template is loaded once, kept out of the scene, and its own references resolve.
    GameObject* round = base->bullet;
    ASSERT_NE(round, nullptr);
    EXPECT_EQ(turret->bullet, round);
    EXPECT_TRUE(round->isTemplate());
    EXPECT_EQ(round->templateName(), "shots/round");
    EXPECT_FALSE(round->activeInHierarchy());
    EXPECT_EQ(round->getComponent<Gun>()->speed, 3.0f);
    EXPECT_EQ(round->find("Glow")->getComponent<Gun>()->target, round);
    EXPECT_EQ(engine->find("Round"), nullptr);

    // A template written in place has no file of its own, yet it must be marked as a template and
    // carry its own field values just like a named one.
    GameObject* spark = gunAt("Spare")->bullet;
    ASSERT_NE(spark, nullptr);
    EXPECT_TRUE(spark->isTemplate());
    EXPECT_EQ(spark->name, "Spark");
    EXPECT_EQ(spark->getComponent<Gun>()->speed, 9.0f);

    // Bindings call the operation on the named object's behaviour, with the argument.
    const int resetsBefore = Gun::resets;
    // The three bindings reach Turret with 3, then Base, then the static Reset. That gives turret
    // fired 0 + 3 = 3, base fired 1 and one more reset, so a call sent to the wrong object would
    // show up in the counts.
    for (const Binding& b : base->onFire) b.invoke();
    EXPECT_EQ(turret->fired, 3);
    EXPECT_EQ(turret->lastArg, 3);
    EXPECT_EQ(base->fired, 1);
    EXPECT_EQ(Gun::resets, resetsBefore + 1);

    // A copy of a scene subtree: references into it go to the copies, the rest stay.
    GameObject* copy = engine->instantiate(turret->gameObject());
    Gun* copied = copy->getComponent<Gun>();
    GameObject* copiedBarrel = copy->find("Barrel");
    ASSERT_TRUE(copied && copiedBarrel);
    EXPECT_NE(copiedBarrel, barrel);
    EXPECT_EQ(copied->target, copiedBarrel);
    EXPECT_EQ(copied->home, &base->gameObject());
    // The template lies outside the copied subtree, so original and copy go on sharing the one
    // bullet template.
    EXPECT_EQ(copied->bullet, round);
    ASSERT_EQ(copied->onFire.size(), 1u);
    // The object inside a binding is remapped like any other reference. Without that, firing the
    // copy would act on the original's barrel, which the two counts below rule out.
    EXPECT_EQ(copied->onFire[0].object, copiedBarrel);
    copied->onFire[0].invoke();
    EXPECT_EQ(copiedBarrel->getComponent<Gun>()->fired, 1);
    EXPECT_EQ(barrel->getComponent<Gun>()->fired, 0);
    // Remapping must write to the copy only; the source keeps pointing at its own barrel.
    EXPECT_EQ(turret->target, barrel);

    // A copy of a template: a live object whose inner reference points at the copy's root.
    GameObject* shot = engine->instantiate(*round);
    EXPECT_FALSE(shot->isTemplate());
    EXPECT_TRUE(shot->activeInHierarchy());
    EXPECT_EQ(shot->find("Glow")->getComponent<Gun>()->target, shot);
    // The template has to stay unchanged as well, or later copies would start from a reference
    // into an earlier copy.
    EXPECT_EQ(round->find("Glow")->getComponent<Gun>()->target, round);
}

TEST_F(SceneFiles, FieldsLoadCopyAndDumpThroughOneDeclaration) {
    // The fractions are all exact in binary, so passing through float loses nothing and the dump
    // can be compared for equality. A value like 0.1 would come back slightly different. The class
    // key and enabled flag are added separately below because the dump does not contain them.
    const Json gunData = Json::parse(R"({
        "speed": 2.5, "count": 7, "armed": true, "label": "twin", "offset": [1, -2, 0.5],
        "tint": [1, 0.5, 0.25, 1], "look": {"sprite": "rose_2"}, "pattern": [0.5, 1.5],
        "bullet": {"prefab": "shots/round"}, "target": {"object": "Full/Muzzle"},
        "home": {"object": "Full"},
        "onFire": [{"object": "Full", "call": "Gun.FireN", "arg": 2}]})");
    Json component = gunData;
    component["type"] = "Gun";
    component["enabled"] = false;
    // The extra pair of braces around an object makes it a one-element list, as "objects" and
    // "children" need. The transform uses the short forms: two numbers for a position leave z at
    // 0, one number for a rotation is the angle about z, and one number for a scale applies to all
    // three axes. Muzzle uses the three-number rotation instead.
    Json scene = {
        {"name", "Fields"},
        {"objects",
         {{{"name", "Full"},
           {"tag", "Enemy"},
           {"position", {1, 2}},
           {"rotation", 90},
           {"scale", 2},
           {"components", {component}},
           {"children", {{{"name", "Muzzle"}, {"active", false}, {"rotation", {0, 0, 45}}}}}}}}};
    writeAsset("scenes/Fields.json", scene.dump());
    engine->openScene("Fields");

    Gun* gun = gunAt("Full");
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->speed, 2.5f);
    EXPECT_EQ(gun->count, 7);
    EXPECT_TRUE(gun->armed);
    EXPECT_EQ(gun->label, "twin");
    EXPECT_EQ(gun->offset, Vec3(1, -2, 0.5f));
    EXPECT_EQ(gun->tint, (Color{1, 0.5f, 0.25f, 1}));
    EXPECT_EQ(gun->look.name, "rose_2");
    EXPECT_EQ(gun->pattern, (std::vector<float>{0.5f, 1.5f}));
    EXPECT_FALSE(gun->enabled());

    Json expected = gunData;
    // The data never mentions hits, but the dump includes working fields, so the expected text
    // needs its default.
    expected["hits"] = 0;
    EXPECT_EQ(dump(*gun), expected);

    GameObject* full = engine->find("Full");
    EXPECT_EQ(full->tag(), "Enemy");
    EXPECT_EQ(engine->findWithTag("Enemy"), full);
    EXPECT_EQ(full->transform.localPosition(), Vec3(1, 2, 0));
    // Angles are computed back from the stored rotation, so they get a small tolerance, while
    // position and scale are compared exactly.
    EXPECT_NEAR(full->transform.angleZ(), 90.0f, 1e-3f);
    EXPECT_EQ(full->transform.localScale(), Vec3(2, 2, 2));
    GameObject* muzzle = full->find("Muzzle");
    ASSERT_NE(muzzle, nullptr);
    EXPECT_FALSE(muzzle->activeSelf());
    EXPECT_NEAR(eulerZ(muzzle->transform.localRotation()), 45.0f, 1e-3f);

    // The copy carries every data field and the enabled flag, but not what code set.
    gun->hits = 5;
    GameObject* copy = engine->instantiate(*full);
    Gun* copied = copy->getComponent<Gun>();
    EXPECT_FALSE(copied->enabled());
    EXPECT_EQ(copied->hits, 0);
    // The target lies below the copied root and home is that root itself; both must move to the
    // copy.
    EXPECT_EQ(copied->target, copy->find("Muzzle"));
    EXPECT_EQ(copied->home, copy);
    EXPECT_EQ(dump(*copied), expected);  // same paths: the copy is a top-level "Full" too
    EXPECT_FALSE(copy->find("Muzzle")->activeSelf());
}

// A behaviour whose own tuning field is named like the component's class key.
struct Arc : Behaviour {
    // This member hides the type() function inherited from Behaviour, and its JSON key is the one
    // that names a component's class. Only the nested "fields" form can give it a value in a file.
    int type = 0;
    float reach = 1;
    static void declare(Declare<Arc>& d) {
        d.field("type", &Arc::type, {0, 9}).field("reach", &Arc::reach, tuning::kLength);
    }
};

TEST_F(SceneFiles, ComponentFieldsMayComeUnderFieldsAsTheDumpWritesThem) {
    // Registered here and not in the fixture, as no other test uses Arc. It has to happen before
    // the scene is opened, or "Arc" would be an unknown component type.
    TypeRegistry::instance().add<Arc>("Arc");
    // The dump's own shape: class and enabled flag outside, every field inside, working ones
    // (Gun.hits) included and passed over.
    writeAsset("scenes/Dumped.json", R"({"name": "Dumped", "objects": [{"name": "Turret",
        "components": [
            {"type": "Arc", "fields": {"type": 2, "reach": 0.5}},
            {"type": "Gun", "enabled": false, "fields": {"speed": 3, "hits": 9}, "count": 4}]}]})");
    engine->openScene("Dumped");
    GameObject* turret = engine->find("Turret");
    ASSERT_NE(turret, nullptr);
    const Arc* arc = turret->getComponent<Arc>();
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->type, 2);
    EXPECT_EQ(arc->reach, 0.5f);
    // The qualified call is needed because a plain arc->type means the int member. It confirms
    // that the outer "type" still chose the class while the inner one set the field to 2.
    EXPECT_EQ(arc->Behaviour::type().name, "Arc");
    Gun* gun = gunAt("Turret");
    EXPECT_EQ(gun->speed, 3.0f);
    EXPECT_EQ(gun->count, 4);
    EXPECT_EQ(gun->hits, 0) << "set by code";
    EXPECT_FALSE(gun->enabled());
}

TEST_F(SceneFiles, TemplateErrorDoesNotPoisonTheNextLoad) {
    // A template that failed is not kept half-made: fixing the file makes it load.
    writeAsset("scenes/Uses.json", withComponent(R"({"type": "Gun", "bullet":
        {"prefab": "shots/fixable"}})"));
    writeAsset("prefabs/shots/fixable.json", R"({"name": "F", "components": [
        {"type": "Gun", "speed": 0}]})");
    // Speed 0 parses and lies within the declared range, so the failure comes from Gun's validate,
    // after the template has already been partly built.
    EXPECT_THROW(engine->openScene("Uses"), DataError);
    writeAsset("prefabs/shots/fixable.json", R"({"name": "F", "components": [
        {"type": "Gun", "speed": 4}]})");
    // The same engine opens the same scene again, so a remembered failure or a leftover template
    // with speed 0 would show here. Reading 4 proves that the file was loaded afresh.
    engine->openScene("Uses");
    Gun* turret = gunAt("Stage/Turret");
    ASSERT_TRUE(turret && turret->bullet);
    EXPECT_EQ(turret->bullet->getComponent<Gun>()->speed, 4.0f);
}

}  // namespace
}  // namespace cf
