// The orders between types that the game relies on. The registry's order is the order in which
// the types' per-frame reactions run (every fixedUpdate, then every update, then every
// lateUpdate); most types do not care, and these are the ones that do.

#include <gtest/gtest.h>

#include "app/registry.h"
#include "platform/core/type_registry.h"

namespace cf {
namespace {

TEST(FrameOrder, TheTypesThatReadAnotherRunAfterIt) {
    registerAllTypes();
    struct Case {
        const char* first;
        const char* then;
        const char* why;
    } cases[] = {
        // Each physics step moves the bullet, then its modifier turns or speeds it for the next
        // one; the other way round, stages 1, 7 and 19 play differently.
        {"BulletMove", "AimingBullet", "a modifier acts on the step its bullet has just made"},
        {"BulletMove", "AsteroidBullet", "a modifier acts on the step its bullet has just made"},
        {"BulletMove", "DownRef", "a modifier acts on the step its bullet has just made"},
        {"BulletMove", "RandomDownRef", "a modifier acts on the step its bullet has just made"},
        {"BulletMove", "TriggerSpeed", "a modifier acts on the step its bullet has just made"},
        {"BulletMove", "SinAimBullet", "a modifier acts on the step its bullet has just made"},
        // The ship publishes where it stands in its update; a laser tests it in its own.
        {"Player", "LaserMove", "a laser tests the ship where it stands in this frame"},
    };
    const TypeRegistry& r = TypeRegistry::instance();
    for (const Case& c : cases) {
        const TypeInfo* first = r.find(c.first);
        const TypeInfo* then = r.find(c.then);
        ASSERT_TRUE(first && then) << c.first << ", " << c.then;
        EXPECT_LT(first->index, then->index)
            << c.then << " runs before " << c.first << ": " << c.why;
    }
}

}  // namespace
}  // namespace cf
