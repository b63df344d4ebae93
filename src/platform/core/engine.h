#pragma once
// The engine: owns the scene's objects, runs the frame, keeps the routines, loads scenes.
//
// One frame:
//  1. input is polled, and a pause request is heard;
//  2. unscaledDeltaTime = the frame time (1/60 s in the window), deltaTime = min(it, 1/3) × time
//  scale, and game
//     time advances by deltaTime;
//  3. while the fixed clock is at least 0.02 s behind game time: pending starts, fixedUpdate of
//     all, fixed clock += 0.02;
//  4. pending starts, update of all;
//  5. routines whose wait is over resume;
//  6. lateUpdate of all;
//  7. drawing, then the full-screen image filters;
//  8. deferred destruction, then a requested scene load.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/input.h"
#include "platform/core/object.h"
#include "platform/core/pause.h"
#include "platform/core/scheduler.h"
#include "platform/core/type_registry.h"

namespace cf {

class SceneLoader;
class Store;

// Told around every physics step: the runner times the steps and counts what they allocate.
class StepObserver {
public:
    virtual ~StepObserver() = default;
    virtual void stepBegins() = 0;
    virtual void stepEnds() = 0;
};

// Where the frame clocks stand. A replay that begins in a scene entered mid-run starts its
// engine from the clocks the recording began at, so that waits and fixed steps fall alike.
struct EngineClock {
    uint64_t frame = 0;
    uint64_t fixedSteps = 0;
    double time = 0;
    double unscaledTime = 0;
    double realtime = 0;
};

class Engine {
public:
    struct Options {
        std::filesystem::path assetDir = CURVEFIRE_ASSET_DIR;
        Vec2 screenSize{500, 888};
    };

    Engine();
    explicit Engine(Options options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine that is running (the latest made that still lives).
    static Engine& current();
    static Engine* currentOrNull();

    // --- objects ---
    // A new active, empty top-level object (or child of parent).
    GameObject* createObject(std::string_view name, GameObject* parent = nullptr);
    template <class T>
    T* addComponent(GameObject& object) {
        TypeInfo* info = TypeRegistry::infoOf<T>();
        assert(info && "register the behaviour type before adding it");
        return static_cast<T*>(addComponent(object, *info));
    }
    Behaviour* addComponent(GameObject& object, const TypeInfo& type);
    // A copy of a template (or of any object) with no parent. When the copy is active, awake and
    // onEnable of its behaviours run, depth first, before this returns.
    GameObject* instantiate(const GameObject& original, const Vec3& position, const Quat& rotation);
    GameObject* instantiate(const GameObject& original);
    // Makes room now for `copies` more copies of the original (their objects, behaviours and a
    // place among the top-level objects), so that a frame that makes them does not allocate.
    void reserveCopies(const GameObject& original, size_t copies);
    // Destroyed at the end of the frame, with its children.
    void destroy(GameObject* object);
    // The object (a top-level one) survives scene loads.
    void dontDestroyOnLoad(GameObject* object);

    // The first active object with that tag, in creation order; nullptr when none.
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag) const;
    // By path of names from the scene's top ("Canvas/ClearView"), active or not.
    GameObject* find(std::string_view path) const;
    const std::vector<GameObject*>& roots() const { return roots_; }
    // Every scene object, depth first in hierarchy order.
    std::vector<GameObject*> allObjects() const;
    // Every live T (of the registered type T itself, templates included) in creation order;
    // fn must not create or destroy T instances.
    template <class T, class F>
    void forEach(F&& fn) {
        TypeInfo* info = TypeRegistry::infoOf<T>();
        if (!info || info->index >= stores_.size() || !stores_[info->index]) return;
        static_cast<TypeStore<T>&>(*stores_[info->index]).forEachLive(fn);
    }

    // --- the frame ---
    void frame(double realDelta);
    uint64_t frameCount() const { return frameCount_; }
    // Objects made so far (copies, templates, scene objects): a frame that makes one allocates.
    uint64_t objectsMade() const { return objectsMade_; }
    // Chunks of behaviour memory the type stores hold: as many as the busiest scene needs, however
    // often scenes are loaded.
    size_t behaviourChunks() const;
    uint64_t fixedSteps() const { return fixedSteps_; }
    double time() const { return time_; }
    double unscaledTime() const { return unscaledTime_; }
    double realtimeSinceStartup() const { return realtime_; }
    float deltaTime() const { return inFixedStep_ ? static_cast<float>(0.02) : deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    bool inFixedStep() const { return inFixedStep_; }
    // Headless runs keep real time equal to the sum of frame times, so that runs repeat exactly.
    void setRealClock(std::function<double()> clock) { realClock_ = std::move(clock); }
    EngineClock clock() const;
    // Before the first frame only (the scheduler measures from it).
    void restoreClock(const EngineClock& clock);
    void setStepObserver(StepObserver* observer) { stepObserver_ = observer; }

    // --- scenes ---
    // Takes effect at the end of the frame.
    void loadScene(const std::string& name);
    void loadSceneFile(const std::filesystem::path& file);
    // Opens a scene at once (outside a frame: at launch and in tests).
    void openScene(const std::string& name);
    void openSceneFile(const std::filesystem::path& file);
    const std::string& activeSceneName() const { return activeScene_; }
    using SceneListener = std::function<void(const std::string& sceneName)>;
    int addSceneLoadedListener(SceneListener listener);
    void removeSceneLoadedListener(int id);
    // Called once the old scene's objects are gone and before the new ones wake (the active
    // scene name already changed): the moment a recording of the new scene begins.
    using SceneEnteringHook = std::function<void(const std::string& sceneName)>;
    void setSceneEnteringHook(SceneEnteringHook hook) { sceneEntering_ = std::move(hook); }
    SceneLoader& loader() { return *loader_; }
    // The picture names that scene files may use (the atlas's); until given, every name passes.
    void setSpriteNames(std::vector<std::string> names);
    bool knowsSprite(std::string_view name) const;
    const std::filesystem::path& assetDir() const { return options_.assetDir; }

    // --- services ---
    Scheduler& scheduler() { return scheduler_; }
    void setInputSource(std::unique_ptr<InputSource> source) { input_ = std::move(source); }
    InputSource* inputSource() const { return input_.get(); }
    const PointerState& pointer() const { return pointer_; }
    const ControlState& controls() const { return controls_; }
    void claimSteering() { steeringClaimed_ = true; }
    // Whether the steering keys were claimed in the last frame that ran its updates.
    bool steeringClaimed() const { return steeringClaimedBefore_; }
    PauseService& pause() { return pause_; }
    Store* store() const { return store_; }
    void setStore(Store* store) { store_ = store; }
    Vec2 screenSize() const { return options_.screenSize; }
    void setScreenSize(Vec2 size) { options_.screenSize = size; }
    // Step 7 of the frame: drawing and the image filters.
    void setRenderHook(std::function<void()> hook) { renderHook_ = std::move(hook); }
    // Run at the start of every frame of every engine, after the clock has advanced and before
    // any reaction: outside services (the adverts) deliver their queued events here.
    static int addFrameStartHook(std::function<void()> hook);
    static void removeFrameStartHook(int id);
    // While an object covers the screen (a full-screen advert), the game stands still as an app
    // does under one: from the next frame on, frames poll input, run the frame-start hooks and
    // draw, but game time, physics steps, updates and routines wait, and only the cover's own
    // elements take taps (and the cover's own behaviours start). Null uncovers; the frame in
    // which that happens runs in full.
    void setCover(GameObject* cover) { cover_ = cover; }
    GameObject* cover() const { return cover_; }

    // --- used by GameObject, Behaviour and the loader ---
    void setActive(GameObject& object, bool active);
    // The same for the object's own watcher, which has already noted the change: it is not told.
    // Inline with the activation's first steps, so that a pool handing out a copy with nothing
    // to wake makes no call.
    void setActiveFromWatcher(GameObject& object, bool active) {
        if (object.activeSelf_ == active) return;
        object.activeSelf_ = active;
        followActiveSelf(object);
    }
    void setEnabled(Behaviour& behaviour, bool enabled);
    void setTag(GameObject& object, std::string tag);
    void setParent(GameObject& object, GameObject* parent, bool worldPositionStays);
    GameObject* newObject(bool asTemplate);
    Behaviour* newBehaviour(GameObject& object, const TypeInfo& type);
    // Puts loaded top-level objects into the scene and wakes the active ones.
    void adopt(const std::vector<GameObject*>& roots);
    void stopHostedRoutines(Behaviour& host);
    void freeTemplate(GameObject* object);

private:
    TypeStoreBase& store(const TypeInfo& type);
    GameObject* copyTree(const GameObject& src, GameObject* parent, CopyContext& ctx);
    void copyComponents(const GameObject& src, GameObject& copy, const CopyContext& ctx);
    void enterScene(GameObject& object);
    // The object's own flag has just changed: its subtree follows where the hierarchy lets it.
    void followActiveSelf(GameObject& object) {
        if (object.isTemplate_ || !object.inScene_) return;
        if (object.parent_ && !object.parent_->activeInHierarchy_) return;
        if (object.activeSelf_) {
            activateTree(object);
        } else {
            deactivateTree(object);
        }
    }
    void activateTree(GameObject& object) {
        if (object.activeInHierarchy_ || !object.activeSelf_) return;
        object.activeInHierarchy_ = true;
        if (!object.components_.empty() || !object.children_.empty()) wakeTree(object);
    }
    // What activating an object with behaviours or children runs: awake, onEnable and the queued
    // starts of its behaviours, then its children's activation.
    void wakeTree(GameObject& object);
    void deactivateTree(GameObject& object);
    void queueStart(Behaviour& b);
    void refreshRunnable(Behaviour& b);
    void runPendingStarts();
    // Under a cover, the starts of the cover's own behaviours (its texts choose their language).
    void runPendingStartsWithin(const GameObject& root);
    void flushDestroyed();
    void destroyNow(GameObject* object);
    void freeObject(GameObject* object);
    void loadPending();
    void switchScene(const std::string& name, const std::filesystem::path& file);

    // Objects live in chunks in creation order (declared first so it goes last).
    struct ObjectArena;
    std::unique_ptr<ObjectArena> arena_;
    Options options_;
    Scheduler scheduler_;
    std::unique_ptr<SceneLoader> loader_;
    std::vector<std::unique_ptr<TypeStoreBase>> stores_;
    std::vector<GameObject*> roots_;
    std::vector<std::pair<const GameObject*, GameObject*>> copyPairs_;  // reused by instantiate
    std::unordered_map<std::string, std::vector<GameObject*>> byTag_;
    std::vector<Behaviour*> pendingStarts_;
    std::vector<GameObject*> destroyQueue_;
    std::unique_ptr<InputSource> input_;
    PointerState pointer_;
    ControlState controls_;
    bool steeringClaimed_ = false, steeringClaimedBefore_ = false;
    PauseService pause_{*this};
    Store* store_ = nullptr;
    std::function<void()> renderHook_;
    std::function<double()> realClock_;
    StepObserver* stepObserver_ = nullptr;
    SceneEnteringHook sceneEntering_;
    GameObject* cover_ = nullptr;
    std::optional<std::set<std::string, std::less<>>> spriteNames_;

    uint64_t frameCount_ = 0;
    uint64_t objectsMade_ = 0;
    uint64_t fixedSteps_ = 0;
    double time_ = 0;
    double unscaledTime_ = 0;
    double realtime_ = 0;
    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    float timeScale_ = 1;
    bool inFixedStep_ = false;

    std::string activeScene_;
    std::string pendingSceneName_;
    std::filesystem::path pendingSceneFile_;
    bool scenePending_ = false;
    std::vector<std::pair<int, SceneListener>> sceneListeners_;
    int nextListenerId_ = 1;
    Engine* previous_ = nullptr;
};

template <class T>
T* GameObject::addComponent() {
    return engine_.addComponent<T>(*this);
}

template <class T>
T* GameObject::getComponentInChildren() const {
    if (T* t = getComponent<T>()) return t;
    for (GameObject* c : children_) {
        if (T* t = c->getComponentInChildren<T>()) return t;
    }
    return nullptr;
}

}  // namespace cf
