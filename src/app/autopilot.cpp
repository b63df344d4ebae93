#include "app/autopilot.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "bullets/bullet_move.h"
#include "bullets/laser.h"
#include "platform/base/portable_math.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "stage/hit_reaction.h"
#include "stage/timer.h"

namespace cf {

namespace {

// Look-ahead instants (seconds): dense at first, where a hit is decided step by step.
constexpr std::array<float, 14> kAhead{0.02f, 0.04f, 0.06f, 0.08f, 0.10f, 0.12f, 0.16f,
                                       0.20f, 0.24f, 0.30f, 0.36f, 0.44f, 0.52f, 0.60f};
// Clearance beyond this is plenty: past it the ship drifts home and away from the walls.
constexpr float kEnough = 1.0f;
// A threat further in the future counts for less (there will be time to answer it later).
constexpr float kLeanPerSecond = 0.8f;

float length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

Vec2 clampTo(Vec2 p, Vec2 low, Vec2 high) {
    return {std::clamp(p.x, low.x, high.x), std::clamp(p.y, low.y, high.y)};
}

// Standing still first, so that a tie keeps the ship where it is; then two rings of 16.
std::vector<Vec2> candidateVelocities(float speed) {
    std::vector<Vec2> v{{0, 0}};
    for (float ring : {1.0f, 0.4f}) {
        for (int i = 0; i < 16; ++i) {
            const float a = static_cast<float>(i) * (2 * 3.14159265f / 16);
            v.push_back({portable::cos(a) * speed * ring, portable::sin(a) * speed * ring});
        }
    }
    return v;
}

}  // namespace

// The default skill is a careful player's finger, the ship crossing the screen's width in about
// a second, reacting 0.15 s late (a quarter of a second is a quick human reaction; this is a
// well-practised one) to what it saw, carried forward along the motion it saw then.
Autopilot::Autopilot(Engine& engine, PilotSkill skill)
    : engine_(engine),
      skill_(skill),
      candidates_(candidateVelocities(skill.speed)),
      memory_(static_cast<size_t>(std::max(skill.reactionFrames, 0)) + 1) {
    // Room for the busiest stage's screen (about 4,000 bullets), so that a frame with more
    // threats than any before it allocates nothing either.
    constexpr size_t kRoom = 8192;
    for (std::vector<Threat>* v : {&threats_, &stale_}) v->reserve(kRoom);
    for (std::vector<Threat>& v : memory_) v.reserve(kRoom);
    seen_.reserve(kRoom);
    seenBefore_.reserve(kRoom);
    near_.reserve(kRoom);
    hitTimes_.reserve(64);
}

void Autopilot::look(std::vector<Threat>& out) {
    out.clear();
    seen_.clear();
    const float dt = engine_.deltaTime();
    engine_.forEach<BulletMove>([&](BulletMove& b) {
        if (!b.gameObject().activeInHierarchy()) return;
        const Vec3 p3 = b.transform().position();
        const Vec2 p{p3.x, p3.y};
        Vec2 v;
        auto before = std::lower_bound(
            seenBefore_.begin(), seenBefore_.end(), static_cast<const void*>(&b),
            [](const Seen& s, const void* key) { return std::less<const void*>()(s.bullet, key); });
        const bool tracked = before != seenBefore_.end() && before->bullet == &b && dt > 0 &&
                             length(p - before->position) < 1.0f;
        if (tracked) {
            v = (p - before->position) * (1.0f / dt);
        } else {
            // Just appeared (or the clock stands): its heading and speed show where it goes.
            const Vec3 up = b.transform().up();
            v = Vec2{up.x, up.y} * b.element[0];
        }
        out.push_back({p, v, b.reach()});
        seen_.push_back({&b, p});
    });
    // A beam, warning or live, is a row of still threats along its axis on the screen: a
    // warning is where the beam goes live, as a player reads it.
    engine_.forEach<LaserMove>([&](LaserMove& l) {
        if (!l.warning() && !l.live()) return;
        const LaserMove::Beam b = l.beam();
        const float reach = std::max(b.halfWidth, 0.02f);
        const float half = std::min(b.halfLength, 12.0f);
        const float step = std::max(reach, 0.06f);
        for (float t = -half; t <= half; t += step) {
            const Vec2 p{b.centre.x + b.along.x * t, b.centre.y + b.along.y * t};
            if (std::fabs(p.x) > 3.2f || std::fabs(p.y) > 5.4f) continue;
            out.push_back({p, Vec2{0, 0}, reach});
        }
    });
    std::sort(seen_.begin(), seen_.end(), [](const Seen& a, const Seen& b) {
        return std::less<const void*>()(a.bullet, b.bullet);
    });
    std::swap(seen_, seenBefore_);
}

Vec2 Autopilot::chooseMove(Vec2 ship, const std::vector<Threat>& threats, Vec2 low, Vec2 high) {
    // Only threats that could come within kEnough of any candidate inside the look-ahead.
    const float horizon = kAhead.back();
    std::vector<const Threat*>& near = near_;
    near.clear();
    for (const Threat& t : threats) {
        const float gap = length(t.position - ship) - t.reach;
        if (gap - (length(t.velocity) + skill_.speed) * horizon < kEnough) near.push_back(&t);
    }
    const Vec2 home{0.5f * (low.x + high.x), low.y + 0.3f * (high.y - low.y)};
    float bestScore = -1e9f;
    Vec2 best{0, 0};
    for (const Vec2& u : candidates_) {
        float clearance = kEnough;
        for (float t : kAhead) {
            const Vec2 s = clampTo(ship + u * t, low, high);
            for (const Threat* th : near) {
                const Vec2 b = th->position + th->velocity * t;
                clearance = std::min(clearance, length(s - b) - th->reach + kLeanPerSecond * t);
            }
            if (clearance < bestScore - 0.5f) break;  // cannot win any more
        }
        const Vec2 end = clampTo(ship + u * horizon, low, high);
        const float wall =
            std::min({end.x - low.x, high.x - end.x, end.y - low.y, high.y - end.y, 1.0f});
        const float score = clearance + 0.15f * wall - 0.03f * length(end - home);
        if (score > bestScore) {
            bestScore = score;
            best = u;
        }
    }
    return best;
}

PointerState Autopilot::poll(uint64_t, const PointerState& previous) {
    PointerState s = previous;
    s.wentDown = s.released = false;
    s.isTouch = false;
    Camera* camera = Camera::main();
    GameObject* shipObject = engine_.findWithTag("Player");
    if (!camera || !shipObject) {
        if (holding_) {
            s.held = false;
            s.released = true;
            holding_ = false;
        }
        return s;
    }
    const Vec3 ship3 = shipObject->transform.position();
    const Vec2 ship{ship3.x, ship3.y};
    const Vec3 low3 = camera->viewportToWorldPoint({0, 0, 0});
    const Vec3 high3 = camera->viewportToWorldPoint({1, 1, 0});
    const Vec2 low{low3.x, low3.y}, high{high3.x, high3.y};
    auto toScreen = [&](Vec2 w) {
        const Vec3 p = camera->worldToScreenPoint({w.x, w.y, ship3.z});
        return Vec2{p.x, p.y};
    };

    look(threats_);
    if (Timer::gameState == GameState::Playing) {
        float gap = 1e9f;
        for (const Threat& t : threats_) gap = std::min(gap, length(t.position - ship) - t.reach);
        minClearance_ = std::min(minClearance_, gap);
        if (gap < kClose) closeSeconds_ += engine_.deltaTime();
    }
    int hits = 0;
    engine_.forEach<EffectEmitter>([&](EffectEmitter& e) { hits += e.hits(); });
    for (; hitsSeen_ < hits; ++hitsSeen_) hitTimes_.push_back(static_cast<float>(engine_.time()));

    // Something else moved the ship (a new scene): lift the finger and put it down again.
    if (holding_ && length(ship - expectedShip_) > 0.02f) regrip_ = true;
    if (holding_ && regrip_) {
        s.held = false;
        s.released = true;
        holding_ = regrip_ = false;
        return s;
    }
    if (!holding_) {
        s.position = toScreen(ship);
        s.held = s.wentDown = true;
        holding_ = true;
        expectedShip_ = ship;
        return s;
    }
    float dt = engine_.unscaledDeltaTime();
    if (!(dt > 0)) dt = 1.0f / 60;
    // The oldest of the remembered sights, carried forward along the motion it showed then:
    // what a bullet did since (turned, sped up) is not seen yet.
    memory_[memoryAt_] = threats_;
    memoryAt_ = (memoryAt_ + 1) % memory_.size();
    stale_ = memory_[memoryAt_];
    const float late = static_cast<float>(skill_.reactionFrames) * dt;
    for (Threat& t : stale_) t.position = t.position + t.velocity * late;
    const Vec2 target = clampTo(ship + chooseMove(ship, stale_, low, high) * dt, low, high);
    s.position = toScreen(target);
    s.held = true;
    expectedShip_ = target;
    return s;
}

}  // namespace cf
