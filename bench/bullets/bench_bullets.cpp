// Bullet costs: one physics step over 100,000 active bullets (default motion, circle hit test)
// through the engine, against the same work as heap objects with a virtual step; pool requests
// with short and long lists; the population doubling of the exponential stage.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "app/allocation_count.h"
#include "app/registry.h"
#include "bullets/bullet_move.h"
#include "bullets/bullet_pool.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/components/sprite_renderer.h"
#include "platform/core/type_registry.h"
#include "stage/player.h"

namespace cf {
namespace {

constexpr int kBullets = 100'000;

struct World {
    World() {
        registerAllTypes();
        Log::setEchoToStderr(false);
        engine = std::make_unique<Engine>();
        owner = engine->createObject("Pool");
        pool = owner->addComponent<BulletPool>();
        pool->poolBulletList.resize(1);
        pool->poolObj.resize(1);
    }
    ~World() { engine.reset(); }
    GameObject* plainTemplate() {
        GameObject* t = engine->newObject(true);
        t->name = "plain";
        templates.push_back(t);
        return t;
    }
    // A bullet as the stages make them: a picture and the default programme, with bounds and a
    // phase far enough away that nothing ends mid-run.
    GameObject* bulletTemplate() {
        GameObject* t = engine->newObject(true);
        t->name = "shot";
        engine->newBehaviour(*t, *TypeRegistry::infoOf<SpriteRenderer>());
        auto* move =
            static_cast<BulletMove*>(engine->newBehaviour(*t, *TypeRegistry::infoOf<BulletMove>()));
        move->leftdown = {-1e6f, -1e6f};
        move->rightup = {1e6f, 1e6f};
        move->time = {1e7f};
        move->colliderY = 0.05f;
        templates.push_back(t);
        return t;
    }
    void freeTemplates() {
        for (GameObject* t : templates) engine->freeTemplate(t);
        templates.clear();
    }
    std::unique_ptr<Engine> engine;
    GameObject* owner = nullptr;
    BulletPool* pool = nullptr;
    std::vector<GameObject*> templates;
};

void BM_EngineStep(benchmark::State& state) {
    World w;
    w.pool->ResetPool(w.bulletTemplate(), 0);
    Random r(3);
    for (int i = 0; i < kBullets; ++i) {
        w.pool->GetObject(0, {r.range(-3.0f, 3.0f), r.range(-5.0f, 5.0f), 0},
                          quatFromZ(static_cast<float>(r.range(0, 360))));
    }
    Player::staPosition = {0, 0, 0};
    w.engine->frame(0.02);  // starts
    for (auto _ : state) w.engine->frame(0.02);
    state.SetItemsProcessed(state.iterations() * kBullets);
    w.freeTemplates();
}
BENCHMARK(BM_EngineStep)->Unit(benchmark::kMicrosecond);

// The baseline: each bullet its own heap object, stepped through a virtual call, doing what
// BulletMove::step does (a turn only when there is one, the move along the rotation's up, the
// window, the bounds, the circle test). Objects of one concrete type would let the compiler
// devirtualise and inline the call, so the array mixes several derived types in shuffled order
// (as a scene mixes behaviours): every step is a true indirect call.
struct HeapShot {
    virtual ~HeapShot() = default;
    virtual void step(const Vec3& ship, int& hits) = 0;

    Vec3 position;
    Quat rotation;
    float element[5] = {1, 0, 0, 0, 0};
    float turnCos = 1, turnSin = 0;
    Vec2 leftdown{-1e6f, -1e6f}, rightup{1e6f, 1e6f};
    float radius = 0.088f;
    bool active = true;

protected:
    void advance(const Vec3& ship, int& hits) {
        if (!active) return;
        Quat& q = rotation;
        if (element[1] != 0) {
            q = Quat(q.w * turnCos - q.z * turnSin, 0, 0, q.w * turnSin + q.z * turnCos);
        }
        const Vec3 p0 = position;
        const float step = element[0] / 50;
        position.x += 2 * (q.x * q.y - q.w * q.z) * step;
        position.y += (1 - 2 * (q.x * q.x + q.z * q.z)) * step;
        if (element[4] < element[0] && element[0] < element[3]) element[0] += element[2];
        if (p0.x < leftdown.x || p0.x > rightup.x || p0.y < leftdown.y || p0.y > rightup.y) {
            active = false;
        }
        float xsa = std::fabs(position.x - ship.x), ysa = std::fabs(position.y - ship.y);
        if (xsa <= radius && ysa <= radius && std::sqrt(xsa * xsa + ysa * ysa) <= radius) ++hits;
    }
};
// The kinds differ only in their type; each keeps its own out-of-line copy of the step (not
// folded into one, which would leave a single call target).
template <int Kind>
struct HeapBullet final : HeapShot {
    [[gnu::noipa]] void step(const Vec3& ship, int& hits) override { advance(ship, hits); }
};

std::unique_ptr<HeapShot> makeHeapBullet(int kind) {
    switch (kind) {
        case 0:
            return std::make_unique<HeapBullet<0>>();
        case 1:
            return std::make_unique<HeapBullet<1>>();
        case 2:
            return std::make_unique<HeapBullet<2>>();
        default:
            return std::make_unique<HeapBullet<3>>();
    }
}

void BM_HeapVirtualStep(benchmark::State& state) {
    std::vector<std::unique_ptr<HeapShot>> shots;
    Random r(3);
    for (int i = 0; i < kBullets; ++i) {
        // Made in array order, so the memory is walked as allocated; only the kinds are shuffled.
        auto b = makeHeapBullet(r.range(0, 4));
        b->position = {r.range(-3.0f, 3.0f), r.range(-5.0f, 5.0f), 0};
        b->rotation = quatFromZ(static_cast<float>(r.range(0, 360)));
        shots.push_back(std::move(b));
    }
    Vec3 ship{0, 0, 0};
    int hits = 0;
    for (auto _ : state) {
        for (auto& s : shots) s->step(ship, hits);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kBullets);
}
BENCHMARK(BM_HeapVirtualStep)->Unit(benchmark::kMicrosecond);

// One request when the only free copy is the last of n: a scan would walk the whole list.
void BM_PoolRequest(benchmark::State& state) {
    World w;
    GameObject* plain = w.plainTemplate();
    const auto n = static_cast<int>(state.range(0));
    w.pool->CreatePool(plain, 0, n);
    for (int i = 0; i < n - 1; ++i) w.pool->GetObject(0, {}, Quat(1, 0, 0, 0));
    for (auto _ : state) {
        GameObject* o = w.pool->GetObject(0, {1, 2, 0}, Quat(1, 0, 0, 0));
        o->setActive(false);
    }
    w.freeTemplates();
}
BENCHMARK(BM_PoolRequest)->Arg(1000)->Arg(32768)->Unit(benchmark::kNanosecond);

// Every active copy asks for one more, generation after generation, from 1 to 65,536, from a
// pool filled beforehand with copies of the template.
void doubleFromOne(World& w) {
    w.pool->GetObject(0, {}, Quat(1, 0, 0, 0));
    for (int active = 1; active < 65536; active *= 2) {
        for (int i = 0; i < active; ++i) w.pool->GetObject(0, {}, Quat(1, 0, 0, 0));
    }
}

// The memory floor under the doubling: only writing one or two cache lines of each of the
// 65,536 copies, in creation order, from the same pool state (handing out a copy reads its
// hierarchy and writes its flags and its pose, all in the first line of its slot).
void touchEveryCopy(World& w, size_t lines) {
    for (GameObject* o : w.pool->poolBulletList[0]) {
        auto* bytes = reinterpret_cast<volatile unsigned char*>(o);
        for (size_t line = 0; line < lines; ++line) bytes[line * 64] = bytes[line * 64];
    }
}

// Writes twice the last-level cache's worth of other memory, so that timed work finds none of
// its own in the caches, whatever ran before it.
void evictCaches() {
    static std::vector<unsigned char> other(64u << 20);
    auto* bytes = reinterpret_cast<volatile unsigned char*>(other.data());
    for (size_t i = 0; i < other.size(); i += 64)
        bytes[i] = static_cast<unsigned char>(bytes[i] + 1);
}

// Seconds that `work` takes on a fresh world whose pool holds 65,536 copies of the template,
// none of them in the caches; making and freeing the world are not timed.
template <class Work>
double onFreshPool(GameObject* (World::*makeTemplate)(), Work work) {
    auto w = std::make_unique<World>();
    w->pool->CreatePool(((*w).*makeTemplate)(), 0, 65536);
    evictCaches();
    const auto start = std::chrono::steady_clock::now();
    work(*w);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    w->freeTemplates();
    return spent.count();
}

// Fresh pools timed in one iteration: one round lasts well under a millisecond, too short on its
// own to time steadily on a shared machine.
constexpr int kRounds = 16;

// Each iteration's time is the mean of its rounds.
template <class Work>
void timedRounds(benchmark::State& state, GameObject* (World::*makeTemplate)(), Work work) {
    for (auto _ : state) {
        double spent = 0;
        for (int r = 0; r < kRounds; ++r) spent += onFreshPool(makeTemplate, work);
        state.SetIterationTime(spent / kRounds);
    }
}

// Copies with no behaviours: the pool and the activation alone.
void BM_PoolDoubling(benchmark::State& state) {
    timedRounds(state, &World::plainTemplate, doubleFromOne);
}
BENCHMARK(BM_PoolDoubling)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
// Bullets as the stages make them: each activation also starts the bullet's motion routine.
void BM_PoolDoublingBullets(benchmark::State& state) {
    timedRounds(state, &World::bulletTemplate, doubleFromOne);
}
BENCHMARK(BM_PoolDoublingBullets)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TouchEveryCopy(benchmark::State& state) {
    const auto lines = static_cast<size_t>(state.range(0));
    timedRounds(state, &World::plainTemplate, [lines](World& w) { touchEveryCopy(w, lines); });
}
BENCHMARK(BM_TouchEveryCopy)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The doubling over its one-line floor, round against round on fresh pools, so that what the
// machine is doing meanwhile weighs on both alike: the median of the rounds' ratios.
void BM_PoolDoublingOverOneLineFloor(benchmark::State& state) {
    std::vector<double> ratios;
    for (auto _ : state) {
        double spent = 0;
        for (int r = 0; r < kRounds; ++r) {
            const double floor =
                onFreshPool(&World::plainTemplate, [](World& w) { touchEveryCopy(w, 1); });
            const double doubling = onFreshPool(&World::plainTemplate, doubleFromOne);
            ratios.push_back(doubling / floor);
            spent += doubling;
        }
        state.SetIterationTime(spent / kRounds);
    }
    auto mid = ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2);
    std::nth_element(ratios.begin(), mid, ratios.end());
    state.counters["ratio"] = *mid;
}
BENCHMARK(BM_PoolDoublingOverOneLineFloor)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// A pool growing one copy at a time, as a stage's does mid-frame: copies of a bullet named and
// pictured as the stages' are (names longer than a string keeps in place, two phases), with
// what each copy takes from the heap.
void BM_InstantiateBullet(benchmark::State& state) {
    World w;
    GameObject* t = w.bulletTemplate();
    t->name = "road_orb_orange_narrow";
    t->getComponent<SpriteRenderer>()->sprite.name = "round_orange_narrow";
    auto* move = t->getComponent<BulletMove>();
    move->speed = {1, 2};
    move->rotate = {0, 0};
    move->kasokudo = {0, 0};
    move->MaxSpeed = {0, 0};
    move->MinSpeed = {0, 0};
    move->time = {1e7f, 1e7f};
    constexpr int kCopies = 1000;
    std::vector<GameObject*> made;
    made.reserve(kCopies);
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = allocationsSoFar();
        for (int i = 0; i < kCopies; ++i) made.push_back(w.engine->instantiate(*t));
        allocations += allocationsSoFar() - before;
        state.PauseTiming();
        for (GameObject* o : made) w.engine->destroy(o);
        made.clear();
        w.engine->frame(1.0 / 60);
        state.ResumeTiming();
    }
    state.counters["time_per_copy"] =
        benchmark::Counter(static_cast<double>(kCopies) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocations_per_copy"] =
        static_cast<double>(allocations) / (kCopies * static_cast<double>(state.iterations()));
    w.freeTemplates();
}
BENCHMARK(BM_InstantiateBullet)->Unit(benchmark::kMicrosecond);

// The same doubling in the pool's free-copy bookkeeping alone (finding the first free copy and
// marking it taken), without placing and activating the copies.
void BM_FreeSetDoubling(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        FirstFreeSet free;
        for (int i = 0; i < 65536; ++i) free.push(true);
        state.ResumeTiming();
        benchmark::DoNotOptimize(free.take());
        for (int active = 1; active < 65536; active *= 2) {
            for (int i = 0; i < active; ++i) benchmark::DoNotOptimize(free.take());
        }
        benchmark::DoNotOptimize(free.first());
    }
}
BENCHMARK(BM_FreeSetDoubling)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace cf

BENCHMARK_MAIN();
