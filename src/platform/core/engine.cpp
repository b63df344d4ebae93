#include "platform/core/engine.h"

#include <algorithm>
#include <cassert>
#include <list>
#include <utility>

#include "platform/base/log.h"
#include "platform/core/scene_loader.h"
#include "platform/core/time.h"

namespace cf {

namespace {
Engine* g_engine = nullptr;
constexpr double kStepSlack = 1e-9;
// More than a busy stage's pools take for their copies' names, component lists and field
// vectors (a bullet's copy takes about 250 bytes, and the busiest stage makes ~2,000 at once).
constexpr size_t kObjectMemoryAhead = size_t{1} << 20;
// Object slots ready when a scene loads, for the same copies (2,048 slots: about 0.5 MB).
constexpr size_t kObjectSlotsAhead = 2048;
// Never destroyed: services that outlive main's objects still unhook themselves at exit.
struct FrameStartHooks {
    // A list: a hook may add one while it runs, and must not be moved meanwhile.
    std::list<std::pair<int, std::function<void()>>> list;
    int running = 0;          // nesting depth of runs under way
    bool hasRemoved = false;  // removed entries (id 0) wait for the end of the run
};
FrameStartHooks& frameStartHooks() {
    static auto* hooks = new FrameStartHooks();
    return *hooks;
}
int g_nextHookId = 1;

// A hook may add or remove hooks: the run covers the hooks there were when it began, skips those
// removed meanwhile, and compacts the list afterwards, so a frame copies nothing.
void runFrameStartHooks() {
    FrameStartHooks& hooks = frameStartHooks();
    ++hooks.running;
    auto it = hooks.list.begin();
    for (size_t left = hooks.list.size(); left > 0; --left, ++it) {
        // A removed hook is kept whole until the run ends, as it may be the one running.
        if (it->first != 0) it->second();
    }
    if (--hooks.running == 0 && hooks.hasRemoved) {
        std::erase_if(hooks.list, [](const auto& h) { return h.first == 0; });
        hooks.hasRemoved = false;
    }
}
}  // namespace

int Engine::addFrameStartHook(std::function<void()> hook) {
    frameStartHooks().list.emplace_back(g_nextHookId, std::move(hook));
    return g_nextHookId++;
}

void Engine::removeFrameStartHook(int id) {
    FrameStartHooks& hooks = frameStartHooks();
    if (hooks.running == 0) {
        std::erase_if(hooks.list, [id](const auto& h) { return h.first == id; });
        return;
    }
    for (auto& entry : hooks.list) {
        if (entry.first == id) entry.first = 0;
    }
    hooks.hasRemoved = true;
}

Engine::Engine() : Engine(Options{}) {}

// GameObjects in 64-byte-aligned slots of fixed chunks: copies made one after another sit one
// after another in memory, and a slot's first cache line holds the transform (object.h). Freed
// slots are reused.
struct Engine::ObjectArena {
    static constexpr size_t kSlot = (sizeof(GameObject) + 63) / 64 * 64;
    static constexpr size_t kPerChunk = 256;
    struct alignas(64) Chunk {
        std::byte bytes[kSlot * kPerChunk];
    };
    std::vector<std::unique_ptr<Chunk>> chunks;
    std::vector<std::unique_ptr<Chunk>> ready;  // made ahead, not yet in use
    size_t used = 0;                            // slots handed out from the last chunk
    std::vector<void*> freed;

    void* allocate() {
        if (!freed.empty()) {
            void* p = freed.back();
            freed.pop_back();
            return p;
        }
        if (chunks.empty() || used == kPerChunk) {
            if (ready.empty()) {
                chunks.push_back(std::make_unique<Chunk>());
            } else {
                chunks.push_back(std::move(ready.back()));
                ready.pop_back();
            }
            // Room to free every slot there is, so that destroying an object never allocates.
            freed.reserve(chunks.size() * kPerChunk);
            used = 0;
        }
        return chunks.back()->bytes + kSlot * used++;
    }
    // At least `slots` more objects find their slots without a heap allocation.
    void reserve(size_t slots) {
        auto spare = [&] {
            return freed.size() + ready.size() * kPerChunk +
                   (chunks.empty() ? 0 : kPerChunk - used);
        };
        while (spare() < slots) ready.push_back(std::make_unique<Chunk>());
        chunks.reserve(chunks.size() + ready.size());
        freed.reserve((chunks.size() + ready.size()) * kPerChunk);
    }
    void release(void* p) { freed.push_back(p); }
};

Engine::Engine(Options options)
    : arena_(std::make_unique<ObjectArena>()),
      options_(std::move(options)),
      loader_(std::make_unique<SceneLoader>(*this)),
      previous_(g_engine) {
    g_engine = this;
}

Engine::~Engine() {
    // Objects first: their routines and reactions still need the scheduler and the stores.
    std::vector<GameObject*> roots;
    roots.swap(roots_);
    for (GameObject* r : roots) destroyNow(r);
    loader_.reset();
    pendingStarts_.clear();
    stores_.clear();
    if (g_engine == this) g_engine = previous_;
}

Engine& Engine::current() {
    assert(g_engine && "no engine is running");
    return *g_engine;
}

Engine* Engine::currentOrNull() { return g_engine; }

TypeStoreBase& Engine::store(const TypeInfo& type) {
    if (stores_.size() <= type.index) stores_.resize(type.index + 1);
    auto& s = stores_[type.index];
    if (!s) s = type.makeStore();
    return *s;
}

size_t Engine::behaviourChunks() const {
    size_t chunks = 0;
    for (const auto& s : stores_) {
        if (s) chunks += s->chunksHeld();
    }
    return chunks;
}

// --- objects -------------------------------------------------------------------------------

GameObject* Engine::newObject(bool asTemplate) {
    ++objectsMade_;
    auto* o = new (arena_->allocate()) GameObject(*this);
    // What a pooled copy's hand-out touches fills the slot's first line: the object's head,
    // then the transform's 32-byte pose (object.h).
    assert(reinterpret_cast<std::byte*>(&o->transform) == reinterpret_cast<std::byte*>(o) + 32);
    o->isTemplate_ = asTemplate;
    return o;
}

Behaviour* Engine::newBehaviour(GameObject& object, const TypeInfo& type) {
    Behaviour* b = store(type).create();
    b->object_ = &object;
    b->engine_ = this;
    object.components_.push_back(b);
    return b;
}

GameObject* Engine::createObject(std::string_view name, GameObject* parent) {
    GameObject* o = newObject(false);
    o->name = name;
    if (parent) {
        o->parent_ = parent;
        parent->children_.push_back(o);
    } else {
        roots_.push_back(o);
    }
    enterScene(*o);
    if (!parent || parent->activeInHierarchy_) activateTree(*o);
    return o;
}

Behaviour* Engine::addComponent(GameObject& object, const TypeInfo& type) {
    Behaviour* b = newBehaviour(object, type);
    if (object.activeInHierarchy_) {
        b->awoken_ = true;
        b->awake();
        if (b->enabled_ && object.activeInHierarchy_) {
            b->enableCalled_ = true;
            b->onEnable();
            queueStart(*b);
        }
    }
    refreshRunnable(*b);
    return b;
}

void Engine::enterScene(GameObject& object) {
    object.inScene_ = true;
    if (!object.tag_.empty()) byTag_[object.tag_].push_back(&object);
    for (GameObject* c : object.children_) enterScene(*c);
}

GameObject* Engine::copyTree(const GameObject& src, GameObject* parent, CopyContext& ctx) {
    GameObject* o = newObject(false);
    ctx.copies.emplace_back(&src, o);
    o->name = src.name;
    o->tag_ = src.tag_;
    o->activeSelf_ = src.activeSelf_;
    o->templateName_ = src.templateName_;
    o->transform.setLocalPosition(src.transform.localPosition());
    o->transform.setLocalRotation(src.transform.localRotation());
    o->transform.setLocalScale(src.transform.localScale());
    o->transform.rect = src.transform.rect;
    o->transform.hasRect = src.transform.hasRect;
    o->parent_ = parent;
    o->children_.reserve(src.children_.size());
    for (GameObject* c : src.children_) o->children_.push_back(copyTree(*c, o, ctx));
    return o;
}

// Each field copies itself through its type's own copy; references into the tree are remapped.
void Engine::copyComponents(const GameObject& src, GameObject& copy, const CopyContext& ctx) {
    copy.components_.reserve(src.components_.size());
    for (Behaviour* from : src.components_) {
        Behaviour* to = newBehaviour(copy, *from->type_);
        to->enabled_ = from->enabled_;
        for (const FieldDesc& f : from->type_->fields) {
            if (f.copy) f.copy(*to, *from, ctx);
        }
    }
    for (size_t i = 0; i < src.children_.size(); ++i) {
        copyComponents(*src.children_[i], *copy.children_[i], ctx);
    }
}

GameObject* Engine::instantiate(const GameObject& original, const Vec3& position,
                                const Quat& rotation) {
    // The pairs' list is kept between copies, so a copy does not build a map of its own.
    CopyContext ctx;
    ctx.copies.swap(copyPairs_);
    ctx.copies.clear();
    GameObject* o = copyTree(original, nullptr, ctx);
    std::sort(ctx.copies.begin(), ctx.copies.end(), [](const auto& a, const auto& b) {
        return std::less<const GameObject*>()(a.first, b.first);
    });
    copyComponents(original, *o, ctx);
    copyPairs_.swap(ctx.copies);
    o->transform.setLocalPosition(position);
    o->transform.setLocalRotation(rotation);
    roots_.push_back(o);
    enterScene(*o);
    if (o->activeSelf_) activateTree(*o);
    return o;
}

GameObject* Engine::instantiate(const GameObject& original) {
    return instantiate(original, original.transform.localPosition(),
                       original.transform.localRotation());
}

void Engine::reserveCopies(const GameObject& original, size_t copies) {
    size_t objects = 0;
    std::vector<std::pair<TypeStoreBase*, size_t>> perStore;
    auto count = [&](auto&& self, const GameObject& o) -> void {
        ++objects;
        for (const Behaviour* b : o.components_) {
            TypeStoreBase* s = &store(*b->type_);
            auto it = std::find_if(perStore.begin(), perStore.end(),
                                   [s](const auto& entry) { return entry.first == s; });
            if (it == perStore.end()) {
                perStore.emplace_back(s, 1);
            } else {
                ++it->second;
            }
        }
        for (const GameObject* c : o.children_) self(self, *c);
    };
    count(count, original);
    arena_->reserve(objects * copies);
    roots_.reserve(roots_.size() + copies);
    for (auto [s, n] : perStore) s->reserve(n * copies);
}

void Engine::destroy(GameObject* object) {
    if (!object || object->destroyPending_) return;
    object->destroyPending_ = true;
    destroyQueue_.push_back(object);
}

void Engine::dontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    object->transform.root().gameObject().survivesLoads_ = true;
}

GameObject* Engine::findWithTag(std::string_view tag) const {
    auto it = byTag_.find(std::string(tag));
    if (it == byTag_.end()) return nullptr;
    for (GameObject* o : it->second) {
        if (o->activeInHierarchy_) return o;
    }
    return nullptr;
}

std::vector<GameObject*> Engine::findGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    auto it = byTag_.find(std::string(tag));
    if (it == byTag_.end()) return out;
    for (GameObject* o : it->second) {
        if (o->activeInHierarchy_) out.push_back(o);
    }
    return out;
}

GameObject* Engine::find(std::string_view path) const { return findByPath(roots_, path); }

void Engine::setSpriteNames(std::vector<std::string> names) {
    spriteNames_.emplace(std::make_move_iterator(names.begin()),
                         std::make_move_iterator(names.end()));
}

bool Engine::knowsSprite(std::string_view name) const {
    return !spriteNames_ || spriteNames_->find(name) != spriteNames_->end();
}

std::vector<GameObject*> Engine::allObjects() const {
    // Depth first without recursion, so that no depth of tree can exhaust the stack.
    std::vector<GameObject*> out;
    std::vector<GameObject*> pending(roots_.rbegin(), roots_.rend());
    while (!pending.empty()) {
        GameObject* o = pending.back();
        pending.pop_back();
        out.push_back(o);
        pending.insert(pending.end(), o->children_.rbegin(), o->children_.rend());
    }
    return out;
}

void Engine::setTag(GameObject& object, std::string tag) {
    if (object.tag_ == tag) return;
    if (object.inScene_ && !object.tag_.empty()) {
        auto& list = byTag_[object.tag_];
        std::erase(list, &object);
    }
    object.tag_ = std::move(tag);
    if (object.inScene_ && !object.tag_.empty()) byTag_[object.tag_].push_back(&object);
}

void Engine::setParent(GameObject& object, GameObject* parent, bool worldPositionStays) {
    if (object.parent_ == parent) return;
    Vec3 worldPos = object.transform.position();
    Quat worldRot = object.transform.rotation();
    bool wasActive = object.activeInHierarchy_;
    if (object.parent_) {
        object.parent_->children_.erase(&object);
    } else {
        std::erase(roots_, &object);
    }
    object.parent_ = parent;
    if (parent) {
        parent->children_.push_back(&object);
    } else {
        roots_.push_back(&object);
    }
    if (worldPositionStays) {
        object.transform.setPosition(worldPos);
        object.transform.setRotation(worldRot);
    }
    if (!object.inScene_ || object.isTemplate_) return;
    bool nowActive = object.activeSelf_ && (!parent || parent->activeInHierarchy_);
    if (wasActive && !nowActive) deactivateTree(object);
    if (!wasActive && nowActive) activateTree(object);
}

// --- activation ----------------------------------------------------------------------------

void Engine::setActive(GameObject& object, bool active) {
    if (object.activeSelf_ == active) return;
    object.activeSelf_ = active;
    if (object.watcher_) object.watcher_->activeSelfChanged(object, active);
    followActiveSelf(object);
}

void Engine::wakeTree(GameObject& object) {
    // A reaction may deactivate the object again; the rest of the pass then stops.
    for (size_t i = 0; i < object.components_.size() && object.activeInHierarchy_; ++i) {
        Behaviour* b = object.components_[i];
        if (!b->awoken_) {
            b->awoken_ = true;
            b->awake();
            if (!object.activeInHierarchy_) break;
        }
        if (b->enabled_ && !b->enableCalled_) {
            b->enableCalled_ = true;
            b->onEnable();
            queueStart(*b);
        }
        refreshRunnable(*b);
    }
    for (size_t i = 0; i < object.children_.size() && object.activeInHierarchy_; ++i) {
        activateTree(*object.children_[i]);
    }
}

void Engine::deactivateTree(GameObject& object) {
    if (!object.activeInHierarchy_) return;
    object.activeInHierarchy_ = false;
    for (size_t i = 0; i < object.components_.size(); ++i) {
        Behaviour* b = object.components_[i];
        if (b->enableCalled_) {
            b->enableCalled_ = false;
            b->onDisable();
        }
        stopHostedRoutines(*b);
        refreshRunnable(*b);
    }
    for (size_t i = 0; i < object.children_.size(); ++i) deactivateTree(*object.children_[i]);
}

// Alive, started, enabled and active: the behaviour gets the per-frame reactions.
void Engine::refreshRunnable(Behaviour& b) {
    // The behaviour was made through its type's store, so the store is there.
    assert(b.type_->index < stores_.size() && stores_[b.type_->index]);
    stores_[b.type_->index]->setRunnable(
        b.storeSlot_, b.started_ && b.enabled_ && b.object_->activeInHierarchy());
}

void Engine::setEnabled(Behaviour& b, bool enabled) {
    if (b.enabled_ == enabled) return;
    b.enabled_ = enabled;
    GameObject& o = *b.object_;
    if (o.activeInHierarchy_) {
        if (enabled && !b.enableCalled_) {
            b.enableCalled_ = true;
            b.onEnable();
            queueStart(b);
        } else if (!enabled && b.enableCalled_) {
            b.enableCalled_ = false;
            b.onDisable();
        }
    }
    refreshRunnable(b);
}

void Engine::stopHostedRoutines(Behaviour& host) {
    while (Routine::promise_type* p = host.hostedHead_) {
        if (p->ownedByHost) {
            scheduler_.discard(Routine::Handle::from_promise(*p));
            if (host.hostedHead_ == p) {
                // It is running right now; it is freed when it next suspends, but no longer
                // belongs to this host.
                host.hostedHead_ = p->nextHosted;
                if (p->nextHosted) p->nextHosted->prevHosted = nullptr;
                p->nextHosted = p->prevHosted = nullptr;
                p->host = nullptr;
            }
        } else {
            scheduler_.stop(*p);
            host.hostedHead_ = p->nextHosted;
            if (p->nextHosted) p->nextHosted->prevHosted = nullptr;
            p->nextHosted = p->prevHosted = nullptr;
            p->host = nullptr;
        }
    }
}

void Engine::queueStart(Behaviour& b) {
    if (b.started_ || b.startQueued_) return;
    b.startQueued_ = true;
    b.startSlot_ = static_cast<uint32_t>(pendingStarts_.size());
    pendingStarts_.push_back(&b);
}

void Engine::runPendingStarts() {
    // Starts may create objects whose starts join the same pass.
    for (size_t i = 0; i < pendingStarts_.size(); ++i) {
        Behaviour* b = pendingStarts_[i];
        if (!b) continue;
        b->startQueued_ = false;
        if (b->started_ || !b->enabled_ || !b->object_->activeInHierarchy_) continue;
        b->started_ = true;
        b->start();
        refreshRunnable(*b);
    }
    pendingStarts_.clear();
}

void Engine::runPendingStartsWithin(const GameObject& root) {
    auto within = [&root](const GameObject* o) {
        for (; o; o = o->parent_) {
            if (o == &root) return true;
        }
        return false;
    };
    // Only the cover's own: the rest start when the game runs again, in the frame they would have.
    // By index: a start may queue more.
    for (size_t i = 0; i < pendingStarts_.size(); ++i) {
        if (!pendingStarts_[i] || !within(pendingStarts_[i]->object_)) continue;
        Behaviour* own = std::exchange(pendingStarts_[i], nullptr);
        own->startQueued_ = false;
        if (own->started_ || !own->enabled_ || !own->object_->activeInHierarchy_) continue;
        own->started_ = true;
        own->start();
        refreshRunnable(*own);
    }
}

// --- destruction ---------------------------------------------------------------------------

void Engine::flushDestroyed() {
    while (!destroyQueue_.empty()) {
        std::vector<GameObject*> queue;
        queue.swap(destroyQueue_);
        // Only the top-most of each marked subtree: its children go with it.
        std::vector<GameObject*> tops;
        for (GameObject* o : queue) {
            bool ancestorMarked = false;
            for (GameObject* a = o->parent_; a; a = a->parent_) {
                if (a->destroyPending_) ancestorMarked = true;
            }
            if (!ancestorMarked) tops.push_back(o);
        }
        for (GameObject* o : tops) destroyNow(o);
    }
}

void Engine::destroyNow(GameObject* object) {
    if (object->activeInHierarchy_) deactivateTree(*object);
    std::function<void(GameObject&)> notify = [&](GameObject& o) {
        for (Behaviour* b : o.components_) {
            stopHostedRoutines(*b);
            if (b->awoken_) b->onDestroy();
        }
        for (GameObject* c : o.children_) notify(*c);
    };
    notify(*object);
    if (object->parent_) {
        object->parent_->children_.erase(object);
    } else {
        std::erase(roots_, object);
    }
    object->parent_ = nullptr;
    freeObject(object);
}

void Engine::freeObject(GameObject* object) {
    if (object->destroyPending_) std::erase(destroyQueue_, object);
    if (object == cover_) cover_ = nullptr;
    for (GameObject* c : object->children_) {
        c->parent_ = nullptr;
        freeObject(c);
    }
    if (object->inScene_ && !object->tag_.empty()) {
        auto it = byTag_.find(object->tag_);
        if (it != byTag_.end()) std::erase(it->second, object);
    }
    for (Behaviour* b : object->components_) {
        // Its queued start is crossed out where it stands; the others keep their order.
        if (b->startQueued_) pendingStarts_[b->startSlot_] = nullptr;
        stopHostedRoutines(*b);
        store(*b->type_).release(b);
    }
    if (ActiveSelfWatcher* w = object->watcher_) {
        object->watcher_ = nullptr;
        w->watchedObjectFreed(*object);
    }
    object->~GameObject();
    arena_->release(object);
}

void Engine::freeTemplate(GameObject* object) {
    if (object) freeObject(object);
}

// --- the frame -----------------------------------------------------------------------------

void Engine::frame(double realDelta) {
    ++frameCount_;
    // 1. input
    PointerState previous = pointer_;
    if (input_) {
        pointer_ = input_->poll(frameCount_, previous);
        if (std::optional<PauseReason> r = input_->pollPause(frameCount_)) pause_.request(*r);
        controls_ = input_->pollControls(frameCount_);
    } else {
        pointer_.wentDown = pointer_.released = false;
        controls_ = {};
    }
    // Decided after input, so that the tap that dismisses the cover lets this frame run.
    const bool covered = cover_ != nullptr;

    // 2. time; under a cover only real time goes on
    unscaledDeltaTime_ = static_cast<float>(realDelta);
    unscaledTime_ += realDelta;
    realtime_ = realClock_ ? realClock_() : realtime_ + realDelta;
    double scaled = covered ? 0.0 : std::min(realDelta, Time::kMaxDelta) * timeScale_;
    deltaTime_ = static_cast<float>(scaled);
    time_ += scaled;
    if (!covered) scheduler_.setClock(time_, frameCount_);
    runFrameStartHooks();
    if (covered) {
        // A hook may lift the cover (a key pressing the covering panel's button): the frame
        // stays a covered one, and the next runs in full.
        if (cover_) runPendingStartsWithin(*cover_);
        if (renderHook_) renderHook_();
        flushDestroyed();
        return;
    }

    // 3. fixed steps; the fixed clock is counted in whole steps so that it never drifts
    while (time_ - static_cast<double>(fixedSteps_) * Time::kFixedStep >=
           Time::kFixedStep - kStepSlack) {
        if (stepObserver_) stepObserver_->stepBegins();
        runPendingStarts();
        inFixedStep_ = true;
        for (auto& s : stores_) {
            if (s) s->fixedUpdateAll();
        }
        inFixedStep_ = false;
        ++fixedSteps_;
        if (stepObserver_) stepObserver_->stepEnds();
    }

    // 4. update
    runPendingStarts();
    steeringClaimed_ = false;
    for (auto& s : stores_) {
        if (s) s->updateAll();
    }
    steeringClaimedBefore_ = steeringClaimed_;

    // 5. routines
    scheduler_.runFrame();

    // 6. late update
    for (auto& s : stores_) {
        if (s) s->lateUpdateAll();
    }

    // 7. drawing
    if (renderHook_) renderHook_();

    // 8. destruction and scene changes
    flushDestroyed();
    loadPending();
}

EngineClock Engine::clock() const {
    return {frameCount_, fixedSteps_, time_, unscaledTime_, realtime_};
}

void Engine::restoreClock(const EngineClock& clock) {
    frameCount_ = clock.frame;
    fixedSteps_ = clock.fixedSteps;
    time_ = clock.time;
    unscaledTime_ = clock.unscaledTime;
    realtime_ = clock.realtime;
    scheduler_.resumeAt(time_, frameCount_);
}

// --- scenes --------------------------------------------------------------------------------

void Engine::loadScene(const std::string& name) {
    pendingSceneName_ = name;
    pendingSceneFile_ = options_.assetDir / "scenes" / (name + ".json");
    scenePending_ = true;
}

void Engine::loadSceneFile(const std::filesystem::path& file) {
    pendingSceneName_.clear();
    pendingSceneFile_ = file;
    scenePending_ = true;
}

void Engine::openScene(const std::string& name) {
    switchScene(name, options_.assetDir / "scenes" / (name + ".json"));
}

void Engine::openSceneFile(const std::filesystem::path& file) { switchScene("", file); }

void Engine::loadPending() {
    if (!scenePending_) return;
    scenePending_ = false;
    switchScene(pendingSceneName_, pendingSceneFile_);
}

void Engine::switchScene(const std::string& name, const std::filesystem::path& file) {
    // Build the new scene before tearing the old one down, so a broken file leaves the old one.
    SceneLoader::Scene scene = loader_->loadScene(file);
    std::vector<GameObject*> leaving;
    for (GameObject* r : roots_) {
        if (!r->survivesLoads_) leaving.push_back(r);
    }
    for (GameObject* r : leaving) {
        if (!r->destroyPending_) {
            r->destroyPending_ = true;
            destroyNow(r);
        }
    }
    flushDestroyed();
    pause_.forget();
    activeScene_ = name.empty() ? scene.name : name;
    if (sceneEntering_) sceneEntering_(activeScene_);
    adopt(scene.roots);
    // Room for the copies the scene's pools make while it runs, taken now rather than in a frame.
    object_memory::reserve(kObjectMemoryAhead);
    arena_->reserve(kObjectSlotsAhead);
    roots_.reserve(roots_.size() + kObjectSlotsAhead);  // copies join the top level
    auto listeners = sceneListeners_;
    for (auto& [id, listener] : listeners) listener(activeScene_);
}

void Engine::adopt(const std::vector<GameObject*>& roots) {
    for (GameObject* r : roots) {
        roots_.push_back(r);
        enterScene(*r);
    }
    for (GameObject* r : roots) activateTree(*r);
}

int Engine::addSceneLoadedListener(SceneListener listener) {
    int id = nextListenerId_++;
    sceneListeners_.emplace_back(id, std::move(listener));
    return id;
}

void Engine::removeSceneLoadedListener(int id) {
    std::erase_if(sceneListeners_, [id](auto& entry) { return entry.first == id; });
}

}  // namespace cf
