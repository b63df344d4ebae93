// Every pattern's tuning checks, one row per broken field: the row names the field the
// validator must report, or none for tuning that is fine. Dropping or weakening a check fails
// its row.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bullets/bullet_pool.h"
#include "bullets/modifiers.h"
#include "game_support.h"
#include "patterns/ellipse.h"
#include "patterns/parabola.h"
#include "patterns/rose.h"
#include "patterns/pattern_fixture.h"
#include "patterns/sine.h"
#include "patterns/spiral.h"
#include "patterns/trochoid.h"
#include "patterns/tutorial.h"
#include "platform/components/trail_renderer.h"
#include "platform/core/scene_loader.h"
#include "stage/enemy.h"

namespace cf {
namespace {

// Checks pattern tuning by building a throwaway emitter, letting a row's set-up fill it in, and
// comparing the field names its validator reports with the row's list. Control runs from a test's
// table through check to problems, which calls back into the row; the row in turn calls shot and
// beside for templates and sibling components. A sibling has to be added during that set-up, since
// validation follows straight after it. The last test takes the other road: it writes a prefab and
// component JSON and expects the scene loader to refuse it with the same fields named.
class Validators : public testing::PatternLoadTest {
public:
    // A template that a row's set-up may take; `bends` gives it the sine bend of SinAim's rows.
    GameObject* shot(bool vertical = false, bool bends = true) {
        GameObject* t = makeTemplate("shot");
        // The default template carries a SinAimBullet with isVertical false, which is what
        // SinAim's fine row needs. The other patterns' fine rows pass with the same template, so
        // only SinAim's rows use the two parameters.
        if (bends) addTo<SinAimBullet>(*t)->isVertical = vertical;
        return t;
    }
    // A sibling behaviour on the pattern's object.
    template <class S>
    S* beside(Behaviour& pattern) {
        // The new component joins the pattern's own object, so the validator can find it there.
        // The pointer comes back so that a row can go on to set the sibling, as DaenEvolute's rows
        // do with speed.
        return addTo<S>(pattern.gameObject());
    }

protected:
    // The fields the validator of a fresh P reports once `tune` has set it up.
    template <class P>
    std::vector<std::string> problems(const std::function<void(P&)>& tune, bool withRose = true) {
        GameObject* t = makeTemplate("Emitter");
        addTo<Enemy>(*t);
        addTo<BulletPool>(*t);
        // Added whatever P is, so the tables never show what happens without a RoseMove. Only the
        // direct call in the Rose1 test turns it off.
        if (withRose) addTo<RoseMove>(*t);
        P* p = addTo<P>(*t);
        // Runs once P is attached, because set-ups reach the object through the pattern, and
        // before the validation, which has to see the finished tuning.
        tune(*p);
        // A new Validator for each call keeps the problems of one row out of the next.
        Validator v;
        // Bounds and every rule, as a load checks them.
        static_cast<Behaviour*>(p)->type().validate(*p, v);
        // Only field names are kept, in the order reported and with repeats. One field reported
        // twice gives two entries and fails a row that lists it once; the wording of the messages
        // is not compared.
        std::vector<std::string> fields;
        for (const Validator::Problem& problem : v.problems()) fields.push_back(problem.field);
        return fields;
    }
    template <class P>
    struct Row {
        const char* what;
        // The fixture is passed in so that a row can be a plain lambda with no captures. This is
        // also why shot and beside are public: a call through a Validators reference from inside a
        // test's derived class could not reach protected members.
        std::function<void(P&, Validators&)> tune;
        // The exact list expected, not a subset: an empty one means that nothing may be reported,
        // and an extra report fails the row as surely as a missing one.
        std::vector<std::string> fields;
    };
    template <class P>
    void check(const std::vector<Row<P>>& rows) {
        for (const Row<P>& row : rows) {
            // The inner lambda binds the fixture, turning the row's two-argument set-up into the
            // one-argument form problems takes. EXPECT rather than ASSERT lets the remaining rows
            // run after a mismatch, and row.what tells which one failed.
            EXPECT_EQ(problems<P>([&](P& p) { row.tune(p, *this); }), row.fields) << row.what;
        }
    }
    using Fields = std::vector<std::string>;
};

TEST_F(Validators, Rose1) {
    check<Rose1>({
        {"fine", [](Rose1& p, Validators& t) { p.bullet = t.shot(); }, {}},
        {"no template", [](Rose1&, Validators&) {}, {"bullet"}},
    });
    // Outside the table because check leaves withRose at true, which would add the very component
    // this case needs absent.
    EXPECT_EQ(problems<Rose1>([&](Rose1& p) { p.bullet = shot(); }, false), Fields{"RM"})
        << "no RoseMove beside it";
}

TEST_F(Validators, ChangeableRose) {
    check<ChangeableRose>({
        {"fine",
         [](ChangeableRose& p, Validators& t) {
             p.bullet = {t.shot(), t.shot()};
         },
         {}},
        {"one template",
         [](ChangeableRose& p, Validators& t) { p.bullet = {t.shot()}; },
         {"bullet"}},
        {"three templates",
         [](ChangeableRose& p, Validators& t) {
             p.bullet = {t.shot(), t.shot(), t.shot()};
         },
         {"bullet"}},
        {"an empty element",
         [](ChangeableRose& p, Validators& t) {
             // The count is right here, two as in the fine row, so this fails only if the elements
             // are looked at as well as the size.
             p.bullet = {t.shot(), nullptr};
         },
         {"bullet"}},
        {"no wait",
         [](ChangeableRose& p, Validators& t) {
             p.bullet = {t.shot(), t.shot()};
             p.shotDelay = 0;
         },
         {"shotDelay"}},
    });
}

TEST_F(Validators, SinWave) {
    check<SinWave>({
        {"fine, every frame",
         [](SinWave& p, Validators& t) {
             p.bullet = t.shot();
             // Zero is accepted here, while ChangeableRose refuses it. Together with the -0.1 row
             // below, this pins the limit at or just under zero.
             p.shotDelay = 0;
         },
         {}},
        {"no template", [](SinWave&, Validators&) {}, {"bullet"}},
        {"negative wait",
         [](SinWave& p, Validators& t) {
             p.bullet = t.shot();
             p.shotDelay = -0.1f;
         },
         {"shotDelay"}},
    });
}

TEST_F(Validators, SinWall) {
    // The valid base for the rows below: each calls it first and then spoils one field, so a
    // report about anything else shows up as a mismatch.
    auto two = [](SinWall& p, Validators& t) { p.bullet = {t.shot(), t.shot()}; };
    check<SinWall>({
        {"fine", two, {}},
        {"one template", [](SinWall& p, Validators& t) { p.bullet = {t.shot()}; }, {"bullet"}},
        {"negative wait",
         [&](SinWall& p, Validators& t) {
             two(p, t);
             p.shotDelay = -1;
         },
         {"shotDelay"}},
        {"negative blank",
         [&](SinWall& p, Validators& t) {
             two(p, t);
             p.shotBlank = -1;
         },
         {"shotBlank"}},
        {"no burst lengths",
         [&](SinWall& p, Validators& t) {
             two(p, t);
             p.randomRange = 0;
         },
         {"randomRange"}},
    });
}

// A template that merely exists is not enough for this pattern. One without a SinAimBullet and one
// whose isVertical is true are both refused, and both are reported under the pattern's own bullet
// field, not under the template's.
TEST_F(Validators, SinAim) {
    check<SinAim>({
        {"fine", [](SinAim& p, Validators& t) { p.bullet = t.shot(); }, {}},
        {"no template", [](SinAim&, Validators&) {}, {"bullet"}},
        {"a template that cannot bend",
         [](SinAim& p, Validators& t) { p.bullet = t.shot(false, false); },
         {"bullet"}},
        {"bending the other way",
         [](SinAim& p, Validators& t) { p.bullet = t.shot(true); },
         {"bullet"}},
        {"standing still",
         [](SinAim& p, Validators& t) {
             p.bullet = t.shot();
             p.speed = 0;
         },
         {"speed"}},
        {"no wait",
         [](SinAim& p, Validators& t) {
             p.bullet = t.shot();
             p.shotDelay = 0;
         },
         {"shotDelay"}},
        {"a first wait before the start",
         [](SinAim& p, Validators& t) {
             p.bullet = t.shot();
             p.firstWait = -1;
         },
         {"firstWait"}},
        {"negative blank",
         [](SinAim& p, Validators& t) {
             p.bullet = t.shot();
             p.shotBlank = -1;
         },
         {"shotBlank"}},
    });
}

TEST_F(Validators, SinCrossDnmk) {
    auto fine = [](SinCrossDnmk& p, Validators& t) {
        p.bullet = t.shot();
        // A negative speed is deliberate: it shows that the rule refuses zero, as the row for
        // standing still does, and not every value below some positive limit.
        p.speed = -0.1f;
        p.shotDelay = 0.1f;
    };
    check<SinCrossDnmk>({
        {"fine", fine, {}},
        {"no template",
         [&](SinCrossDnmk& p, Validators& t) {
             fine(p, t);
             p.bullet = nullptr;
         },
         {"bullet"}},
        {"standing still",
         [&](SinCrossDnmk& p, Validators& t) {
             fine(p, t);
             p.speed = 0;
         },
         {"speed"}},
        {"no wait",
         [&](SinCrossDnmk& p, Validators& t) {
             fine(p, t);
             p.shotDelay = 0;
         },
         {"shotDelay"}},
        {"negative blank",
         [&](SinCrossDnmk& p, Validators& t) {
             fine(p, t);
             p.shotBlank = -1;
         },
         {"shotBlank"}},
    });
}

TEST_F(Validators, TutorialDnmk) {
    check<TutorialDnmk>({
        {"fine, several kinds",
         [](TutorialDnmk& p, Validators& t) {
             p.bullet = {t.shot(), t.shot(), t.shot()};
         },
         {}},
        {"no template", [](TutorialDnmk&, Validators&) {}, {"bullet"}},
        {"an empty element",
         [](TutorialDnmk& p, Validators& t) {
             // The ring tests show that with two kinds only the last is fired, yet an empty first
             // element is still refused. The valid template at the end must not hide it.
             p.bullet = {nullptr, t.shot()};
         },
         {"bullet"}},
        {"negative wait",
         [](TutorialDnmk& p, Validators& t) {
             p.bullet = {t.shot()};
             p.shotDelay = -1;
         },
         {"shotDelay"}},
        {"negative ring",
         [](TutorialDnmk& p, Validators& t) {
             p.bullet = {t.shot()};
             // A ring of 0 is played by the ring tests as an empty first ring, so the value to
             // refuse is a negative one.
             p.num = -4;
         },
         {"num"}},
    });
}

TEST_F(Validators, TrochoidMove) {
    check<TrochoidMove>({
        {"fine", [](TrochoidMove& p, Validators&) { p.douen = 0.5f; }, {}},
        {"no rolling radius", [](TrochoidMove& p, Validators&) { p.douen = 0; }, {"douen"}},
    });
}

TEST_F(Validators, Trochoid3Dnmk) {
    auto fine = [](Trochoid3Dnmk& p, Validators& t) {
        p.bullet = t.shot();
        p.shotDelay = 0.1f;
    };
    check<Trochoid3Dnmk>({
        {"fine", fine, {}},
        {"no template",
         [&](Trochoid3Dnmk& p, Validators& t) {
             fine(p, t);
             p.bullet = nullptr;
         },
         {"bullet"}},
        {"no wait",
         [&](Trochoid3Dnmk& p, Validators& t) {
             fine(p, t);
             p.shotDelay = 0;
         },
         {"shotDelay"}},
    });
}

TEST_F(Validators, TrochoidBorder) {
    auto fine = [](TrochoidBorder& p, Validators& t) {
        // The mover has to be present but switched off. Left enabled, it is reported under
        // TrochoidMove, the same name as when it is absent.
        t.beside<TrochoidMove>(p)->setEnabled(false);
        p.bullet = {t.shot(), t.shot()};
        p.outShotDelay = 0.1f;
        p.inShotDelay = 0.05f;
        p.inShotBlank = 0.5f;
        p.shotTime = 3;
    };
    // The returned closure copies fine and change. A capture by reference would dangle, since
    // change is a parameter that is gone once this helper returns, long before check runs the row.
    auto with = [&](std::function<void(TrochoidBorder&)> change) {
        return [=](TrochoidBorder& p, Validators& t) {
            fine(p, t);
            change(p);
        };
    };
    check<TrochoidBorder>({
        {"fine", fine, {}},
        {"fine: empty bursts with a pause", with([](TrochoidBorder& p) { p.shotTime = 0; }), {}},
        {"one template", with([](TrochoidBorder& p) { p.bullet.pop_back(); }), {"bullet"}},
        {"no outward wait", with([](TrochoidBorder& p) { p.outShotDelay = 0; }), {"outShotDelay"}},
        {"empty bursts, no pause",
         with([](TrochoidBorder& p) {
             // Two fields are judged together. With shotTime 0 and the base's inShotBlank of 0.5
             // the tuning passes, as the second row shows; with both at 0 it is refused, and the
             // report names inShotBlank, not shotTime.
             p.shotTime = 0;
             p.inShotBlank = 0;
         }),
         {"inShotBlank"}},
        {"instant bursts, no pause",
         with([](TrochoidBorder& p) {
             // The other way to the same report: shotTime stays at 3, but inShotDelay is 0. The
             // expected list has inShotBlank alone, so a zero inShotDelay must not be reported for
             // itself.
             p.inShotDelay = 0;
             p.inShotBlank = 0;
         }),
         {"inShotBlank"}},
        {"negative burst", with([](TrochoidBorder& p) { p.shotTime = -1; }), {"shotTime"}},
        {"its mover enabled in the data",
         with([](TrochoidBorder& p) { p.getComponent<TrochoidMove>()->setEnabled(true); }),
         {"TrochoidMove"}},
        {"no mover",
         [](TrochoidBorder& p, Validators& t) {
             // The base set-up would add the mover, so this row fills in the fields itself.
             // inShotBlank gets 0.1 to keep the pause rule satisfied and leave the absent mover as
             // the only problem.
             p.bullet = {t.shot(), t.shot()};
             p.outShotDelay = p.inShotBlank = 0.1f;
         },
         {"TrochoidMove"}},
    });
}

TEST_F(Validators, StarAimer) {
    auto fine = [](StarAimer& p, Validators& t) {
        // Unlike in TrochoidBorder's base, the mover is left as it was added, and that is
        // accepted.
        t.beside<TrochoidMove>(p);
        p.bullet = t.shot();
        p.shotDelay = 0.1f;
    };
    check<StarAimer>({
        {"fine", fine, {}},
        {"no wait",
         [&](StarAimer& p, Validators& t) {
             fine(p, t);
             p.shotDelay = -0.1f;
         },
         {"shotDelay"}},
        {"no mover",
         [](StarAimer& p, Validators& t) {
             p.bullet = t.shot();
             p.shotDelay = 0.1f;
         },
         {"TM"}},
    });
}

TEST_F(Validators, Parabolas) {
    check<Parabola>({
        {"fine", [](Parabola& p, Validators&) { p.XRange = 3; }, {}},
        {"an empty range", [](Parabola& p, Validators&) { p.XRange = -1; }, {"XRange"}},
    });
    check<ParabolaEvolute>({
        {"fine, no wait beyond the chord's",
         [](ParabolaEvolute& p, Validators& t) {
             t.beside<Parabola>(p);
             // shotDelay keeps its default, which this pattern must accept. The same default is
             // refused for ParabolaVol below, so changing either default can break a row.
             p.bullet = t.shot();
         },
         {}},
        {"negative wait",
         [](ParabolaEvolute& p, Validators& t) {
             t.beside<Parabola>(p);
             p.bullet = t.shot();
             p.shotDelay = -1;
         },
         {"shotDelay"}},
        {"no parabola",
         [](ParabolaEvolute& p, Validators& t) { p.bullet = t.shot(); },
         {"Parabola"}},
    });
    check<ParabolaVol>({
        {"fine",
         [](ParabolaVol& p, Validators& t) {
             t.beside<Parabola>(p);
             p.bullet = t.shot();
             p.shotDelay = 0.1f;
         },
         {}},
        {"no wait: every frame while in view",
         [](ParabolaVol& p, Validators& t) {
             t.beside<Parabola>(p);
             // No shotDelay is set, so the row relies on the default being refused; the fine row
             // differs from it only by the 0.1.
             p.bullet = t.shot();
         },
         {"shotDelay"}},
    });
}

TEST_F(Validators, Spirals) {
    auto fermat = [](FermatVortex& p, Validators& t) {
        t.beside<TrailRenderer>(p);
        p.bullet = t.shot();
        p.shotDelay = 0.1f;
        p.angleKeisu = 2;
    };
    check<FermatVortex>({
        {"fine", fermat, {}},
        {"negative angle rate",
         [&](FermatVortex& p, Validators& t) {
             fermat(p, t);
             p.angleKeisu = -1;
         },
         {"angleKeisu"}},
        {"no wait",
         [&](FermatVortex& p, Validators& t) {
             fermat(p, t);
             p.shotDelay = 0;
         },
         {"shotDelay"}},
        {"no trail",
         [](FermatVortex& p, Validators& t) {
             // angleKeisu is left at its default, which therefore has to pass, or a second field
             // would join the expected one.
             p.bullet = t.shot();
             p.shotDelay = 0.1f;
         },
         {"TR"}},
    });
    // As with ParabolaVol, the row with no wait leaves shotDelay untouched and counts on the
    // default being refused.
    check<logarithmicVortex>({
        {"fine",
         [](logarithmicVortex& p, Validators& t) {
             p.bullet = t.shot();
             p.shotDelay = 0.1f;
         },
         {}},
        {"no wait",
         [](logarithmicVortex& p, Validators& t) { p.bullet = t.shot(); },
         {"shotDelay"}},
        {"negative first wait",
         [](logarithmicVortex& p, Validators& t) {
             p.bullet = t.shot();
             p.shotDelay = 0.1f;
             p.firstWait = -1;
         },
         {"firstWait"}},
    });
}

TEST_F(Validators, DaenEvolute) {
    auto fine = [](DaenEvolute& p, Validators& t) {
        // The speed is set because a DaenMove at speed 0 is refused further down, reported under
        // the same field as a DaenMove that is absent.
        t.beside<DaenMove>(p)->speed = 2;
        p.bullet = {t.shot()};
        // Seven waits, one for each lap. The rows below drop one, leaving six, and set the fourth
        // to 0, so both the length and the single elements are covered.
        p.shotDelay = std::vector<float>(7, 0.1f);
    };
    auto with = [&](std::function<void(DaenEvolute&, Validators&)> change) {
        return [=](DaenEvolute& p, Validators& t) {
            fine(p, t);
            change(p, t);
        };
    };
    check<DaenEvolute>({
        {"fine", fine, {}},
        {"fine, two routines",
         with([](DaenEvolute& p, Validators& t) {
             // Setting isShotBulet brings in two more demands, a second template and a shotDelay2
             // above its default. The base meets neither and still passes with the flag off; the
             // two rows further down each leave one of them out.
             p.isShotBulet = true;
             p.bullet.push_back(t.shot());
             p.shotDelay2 = 0.5f;
         }),
         {}},
        {"six laps",
         with([](DaenEvolute& p, Validators&) { p.shotDelay.pop_back(); }),
         {"shotDelay"}},
        {"a lap with no wait",
         with([](DaenEvolute& p, Validators&) { p.shotDelay[3] = 0; }),
         {"shotDelay"}},
        {"two routines, one template",
         with([](DaenEvolute& p, Validators&) {
             p.isShotBulet = true;
             p.shotDelay2 = 0.5f;
         }),
         {"bullet"}},
        {"rings with no wait",
         with([](DaenEvolute& p, Validators& t) {
             p.isShotBulet = true;
             p.bullet.push_back(t.shot());
         }),
         {"shotDelay2"}},
        {"an ellipse that never comes round",
         with([](DaenEvolute& p, Validators&) { p.getComponent<DaenMove>()->speed = 0; }),
         {"DM"}},
        {"no ellipse",
         [](DaenEvolute& p, Validators& t) {
             p.bullet = {t.shot()};
             p.shotDelay = std::vector<float>(7, 0.1f);
         },
         {"DM"}},
    });
}

// Through the loader: the message names the file, the object and the field.
TEST_F(Validators, CurveTuningThatBreaksItsRulesFailsTheSceneLoad) {
    // Written before any case is loaded, since most of them refer to this prefab; without it they
    // could fail over the reference and not over the tuning.
    writeAsset("prefabs/bullets/dot.json", R"({"name": "dot", "components": [
        {"type": "BulletMove"}]})");
    struct Case {
        const char* components;
        const char* field;
    };
    // Each case breaks one rule and keeps the rest valid. The fourth, for example, has its seven
    // waits and a shotDelay2 of 1, so only the single template is wrong. Parabola's own type value
    // sits in a nested fields object because the outer type key already names the component.
    const Case cases[] = {
        {R"({"type": "TrochoidMove", "teien": 1, "douen": 0},
            {"type": "StarAimer", "bullet": {"prefab": "bullets/dot"}, "shotDelay": 0.1})",
         "TrochoidMove.douen"},
        {R"({"type": "TrailRenderer"}, {"type": "FermatVortex", "angleKeisu": -1,
            "bullet": {"prefab": "bullets/dot"}, "shotDelay": 0.1})",
         "FermatVortex.angleKeisu"},
        {R"({"type": "DaenMove", "speed": 2}, {"type": "DaenEvolute",
            "bullet": [{"prefab": "bullets/dot"}], "shotDelay": [0.1, 0.1, 0.1, 0.1, 0.1, 0.1]})",
         "DaenEvolute.shotDelay"},
        {R"({"type": "DaenMove", "speed": 2}, {"type": "DaenEvolute", "isShotBulet": true,
            "bullet": [{"prefab": "bullets/dot"}], "shotDelay2": 1,
            "shotDelay": [0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1]})",
         "DaenEvolute.bullet"},
        {R"({"type": "logarithmicVortex", "bullet": {"prefab": "bullets/dot"}, "shotDelay": 0})",
         "logarithmicVortex.shotDelay"},
        {R"({"type": "Parabola", "fields": {"type": 1}, "XRange": -2})", "Parabola.XRange"},
    };
    for (const Case& c : cases) expectRejected(c.components, c.field);
}

}  // namespace
}  // namespace cf
