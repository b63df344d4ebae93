// The dump lists the process-wide variables that game modules declare, without the runner
// knowing them.
#include <gtest/gtest.h>

#include "app/dump.h"
#include "app/startup.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/scratch_dir.h"

namespace cf {
namespace {

// Builds engines in the test process and checks the JSON made from them, once straight from
// `dumpState` and once read back from the file that `writeDump` leaves. `Scoreboard` is a
// component made for the test, whose `declare` names one instance field and two static variables.
// Globals and log lines are shared by the whole process, so the tests reset or clear them when
// done.
struct Scoreboard : Behaviour {
    static inline int bestCombo = 3;
    static inline bool unlocked = false;
    float shown = 1.5f;
    static void declare(Declare<Scoreboard>& d) {
        d.field("shown", &Scoreboard::shown, tuning::kSeconds)
            .global("bestCombo", &Scoreboard::bestCombo)
            .global("unlocked", &Scoreboard::unlocked);
    }
};

TEST(Dump, ListsDeclaredGlobalsAndComponentFields) {
    TypeRegistry::instance().add<Scoreboard>("Scoreboard");
    Engine engine;
    GameObject* o = engine.createObject("Board");
    o->addComponent<Scoreboard>();
    // 9 differs from the initial 3, so the dump must show the live value, and the reset at the end
    // can be seen to work.
    Scoreboard::bestCombo = 9;

    nlohmann::json d = dumpState(engine);
    EXPECT_EQ(d["globals"]["bestCombo"], 9);
    EXPECT_EQ(d["globals"]["unlocked"], false);
    EXPECT_EQ(d["objects"][0]["components"][0]["type"], "Scoreboard");
    EXPECT_EQ(d["objects"][0]["components"][0]["fields"]["shown"], 1.5);

    GlobalRegistry::instance().resetAll();
    EXPECT_EQ(Scoreboard::bestCombo, 3);
}

TEST(Dump, BytesThatAreNotUtf8AreWrittenAsReplacementCharacters) {
    Log::setEchoToStderr(false);
    Log::clearLines();
    Engine engine;
    // 0xff can occur nowhere in UTF-8. The 0xc3 in the warning below opens a two-byte character
    // that '/' cannot complete, so it alone is replaced and the slash stays.
    engine.createObject("Boss\xff");
    GameObject* deep = engine.createObject("a");
    for (int i = 0; i < 200; ++i) deep = engine.createObject("b", deep);
    Log::warning("store: /home/\xc3/store.txt is damaged");

    testing::ScratchDir scratch;
    writeDump(engine, scratch.path() / "dump.json");
    const nlohmann::json d = nlohmann::json::parse(testing::readFile(scratch.path() / "dump.json"));
    EXPECT_EQ(d["objects"][0]["name"], "Boss\uFFFD");
    EXPECT_EQ(d["log"].back(), "warning: store: /home/\uFFFD/store.txt is damaged");
    std::string deepest = "a";
    for (int i = 0; i < 200; ++i) deepest += "/b";
    EXPECT_EQ(d["objects"].back()["path"], deepest);
    Log::clearLines();
}

}  // namespace
}  // namespace cf
