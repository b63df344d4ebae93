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
#include "patterns/rose.h"
#include "patterns/sine.h"
#include "patterns/tutorial.h"
#include "stage/enemy.h"

namespace cf {
namespace {

class Validators : public testing::GameTest {
public:
    // A template that a row's set-up may take; `bends` gives it the sine bend of SinAim's rows.
    GameObject* shot(bool vertical = false, bool bends = true) {
        GameObject* t = makeTemplate("shot");
        if (bends) addTo<SinAimBullet>(*t)->isVertical = vertical;
        return t;
    }

protected:
    // The fields the validator of a fresh P reports once `tune` has set it up.
    template <class P>
    std::vector<std::string> problems(const std::function<void(P&)>& tune, bool withRose = true) {
        GameObject* t = makeTemplate("Emitter");
        addTo<Enemy>(*t);
        addTo<BulletPool>(*t);
        if (withRose) addTo<RoseMove>(*t);
        P* p = addTo<P>(*t);
        tune(*p);
        Validator v;
        p->validate(v);
        std::vector<std::string> fields;
        for (const Validator::Problem& problem : v.problems()) fields.push_back(problem.field);
        return fields;
    }
    template <class P>
    struct Row {
        const char* what;
        std::function<void(P&, Validators&)> tune;
        std::vector<std::string> fields;
    };
    template <class P>
    void check(const std::vector<Row<P>>& rows) {
        for (const Row<P>& row : rows) {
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
             p.num = -4;
         },
         {"num"}},
    });
}

}  // namespace
}  // namespace cf
