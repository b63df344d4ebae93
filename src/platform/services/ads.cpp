/*
 * Plays rewarded, banner and interval adverts inside the game itself, and hands out either these
 * local services or ones installed with setServices. Settings are read on first need, with
 * environment variables taking precedence over the file. An advert object owns its state and the
 * service refers to it weakly, so a released advert drops out of the lists. Showing an advert
 * merely records a request: tick, hooked to the frame start, delivers queued reports, builds the
 * panel, then moves the load and countdown clocks. endPanel is the common way out, whether a
 * button, the scene or a release ends the advert.
 */
#include "platform/services/ads.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "platform/base/device.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/core/scene_loader.h"
#include "platform/core/type_registry.h"
#include "platform/services/ad_panel.h"
#include "platform/ui/ui.h"

namespace cf::ads {

namespace {

// A rewarded advert goes from Idle through Loading to Loaded or Failed, and from Loaded through
// Showing to Closed; it may load again after Failed or Closed. Banners skip Showing, and for them
// Closed is final.
enum class Status { Idle, Loading, Loaded, Failed, Showing, Closed };

// Owned by the advert object; the service's list and the queued reports hold it weakly, so neither
// keeps a released advert alive.
struct RewardedState {
    RewardedAd* ad = nullptr;  // null once the game released the advert
    Status status = Status::Idle;
    double loadLeft = 0;
};

struct BannerState {
    BannerView* view = nullptr;
    Status status = Status::Idle;
    double loadLeft = 0;
    bool top = false;
    bool destroyed = false;
    // Belongs to the engine's scene; set back to null when the scene or destroy() takes the strip
    // away, so it must be checked before use.
    GameObject* strip = nullptr;
};

// An instance of the named template, or a bare object when there is none or it cannot be read
// (logged): the advert still runs its course, unseen. Its root carries the AdPanel.
GameObject* instanceOf(Engine& e, const std::string& prefab, const std::string& name) {
    GameObject* o = nullptr;
    if (!prefab.empty()) {
        try {
            o = e.instantiate(*e.loader().prefab(prefab));
        } catch (const std::runtime_error& err) {
            Log::warning(std::string("ads: ") + err.what());
        }
    }
    if (!o) o = e.createObject(name);
    o->name = name;
    // Callers use the AdPanel without a null check, so a template that lacks one gets it here,
    // with the default words.
    if (!o->getComponent<AdPanel>()) e.addComponent<AdPanel>(*o);
    return o;
}

// Rounds up, so the display reaches 0 when the time is really over: 2.3 gives "3". The small
// allowance keeps rounding error from adding a second: 2.0000000001 gives "2", not "3".
std::string secondsText(double left) {
    return std::to_string(static_cast<int>(std::ceil(left - 1e-9)));
}

// Replaces the first "{}" alone; a text without one comes back unchanged.
std::string withSeconds(std::string text, double left) {
    if (const size_t at = text.find("{}"); at != std::string::npos) {
        text.replace(at, 2, secondsText(left));
    }
    return text;
}

// The whole value must be a number: "5" is taken, while "5s" is logged and the fallback used.
// Unset and empty both mean the fallback, without a warning.
double envNumber(const char* name, double fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    double d = std::strtod(v, &end);
    if (end == v || *end) {
        Log::warning(std::string("ads: ignoring ") + name + "=" + v + " (not a number)");
        return fallback;
    }
    return d;
}

}  // namespace

// --- settings --------------------------------------------------------------------------------

AdSettings loadAdSettings(const std::filesystem::path& file) {
    AdSettings s;
    std::ifstream in(file);
    // A file that cannot be opened is no error and leaves the defaults; one that opens but is
    // malformed throws, with the path in the message.
    if (!in) return s;
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(file.string() + ": " + e.what());
    }
    if (!j.is_object()) throw std::runtime_error(file.string() + ": expected an object");
    auto text = [&](const std::string& key, std::string& out) {
        if (!j[key].is_string()) throw std::runtime_error(file.string() + ": " + key + ": text");
        out = j[key].get<std::string>();
    };
    // Both limits are allowed values: a fill rate of exactly 0 or 1 passes, 1.5 throws.
    auto number = [&](const std::string& key, double& out, double low, double high) {
        const auto& v = j[key];
        if (!v.is_number() || v.get<double>() < low || v.get<double>() > high) {
            throw std::runtime_error(file.string() + ": " + key + ": a number from " +
                                     std::to_string(low) + " to " + std::to_string(high));
        }
        out = v.get<double>();
    };
    for (const auto& [key, value] : j.items()) {
        if (key == "appId") text(key, s.appId);
        else if (key == "rewardedUnitId") text(key, s.rewardedUnitId);
        else if (key == "bannerUnitId") text(key, s.bannerUnitId);
        else if (key == "gameId") text(key, s.gameId);
        else if (key == "rewardedPlacement") text(key, s.rewardedPlacement);
        else if (key == "panelPrefab") text(key, s.panelPrefab);
        else if (key == "bannerPrefab") text(key, s.bannerPrefab);
        else if (key == "loadDelay") number(key, s.loadDelay, 0, 600);
        else if (key == "fillRate") number(key, s.fillRate, 0, 1);
        else if (key == "countdown") number(key, s.countdown, 0, 600);
        else if (key == "skipAfter") number(key, s.skipAfter, 0, 600);
        else if (key == "seed") {
            if (!value.is_number_unsigned()) throw std::runtime_error(file.string() + ": seed");
            s.seed = value.get<uint64_t>();
        } else if (key == "network") {
            if (!value.is_boolean()) throw std::runtime_error(file.string() + ": network");
            // This key has no field in AdSettings: reading the file changes the process-wide
            // network state directly.
            setInternetReachable(value.get<bool>());
        } else {
            // Unknown keys are refused, so a misspelt one is reported and does not silently leave
            // its default in force.
            throw std::runtime_error(file.string() + ": unknown key " + key);
        }
    }
    return s;
}

namespace {

struct Services {
    std::optional<AdSettings> settings;
    std::unique_ptr<MobileAds> mobile;
    std::unique_ptr<VideoAds> video;
    std::unique_ptr<LocalAds> local;
};

// Never destroyed: adverts may still be referenced by objects torn down at exit.
Services& services() {
    static auto* s = new Services();
    return *s;
}

LocalAds& local() {
    Services& s = services();
    // The LocalAds constructor calls settings(), so settings() must not call local(): the pointer
    // is still null at that moment and the two would recurse.
    if (!s.local) s.local = std::make_unique<LocalAds>();
    return *s.local;
}

}  // namespace

// Loads on the first call and keeps the result, so later changes to the file or the environment
// have no effect until resetServices().
const AdSettings& settings() {
    Services& s = services();
    if (!s.settings) {
        Engine* e = Engine::currentOrNull();
        std::filesystem::path dir = e ? e->assetDir() : std::filesystem::path(CURVEFIRE_ASSET_DIR);
        AdSettings loaded;
        try {
            loaded = loadAdSettings(dir / "settings" / "ads.json");
        } catch (const std::runtime_error& err) {
            Log::warning(std::string("ads: ") + err.what() + "; using the defaults");
        }
        // Environment values have not been through the file's range checks, so they are limited
        // here: a delay of -2 becomes 0 and a fill rate of 3 becomes 1.
        loaded.loadDelay = std::max(0.0, envNumber("CURVEFIRE_AD_LOAD_DELAY", loaded.loadDelay));
        loaded.fillRate =
            std::clamp(envNumber("CURVEFIRE_AD_FILL_RATE", loaded.fillRate), 0.0, 1.0);
        loaded.countdown = std::max(0.0, envNumber("CURVEFIRE_AD_COUNTDOWN", loaded.countdown));
        if (const char* n = std::getenv("CURVEFIRE_NETWORK"); n && *n) {
            setInternetReachable(std::string(n) != "0");
        }
        s.settings = loaded;
    }
    return *s.settings;
}

// Stands in for both the file and the environment. A LocalAds that already exists keeps the random
// sequence it was seeded with; the other values are read afresh at each use.
void setSettings(const AdSettings& value) { services().settings = value; }

// An installed service wins; otherwise the shared local one is made on demand. Each kind falls
// back separately, so one may be installed while the other is local.
MobileAds& mobileAds() {
    Services& s = services();
    return s.mobile ? *s.mobile : static_cast<MobileAds&>(local());
}

VideoAds& videoAds() {
    Services& s = services();
    return s.video ? *s.video : static_cast<VideoAds&>(local());
}

void setServices(std::unique_ptr<MobileAds> mobile, std::unique_ptr<VideoAds> video) {
    Services& s = services();
    s.mobile = std::move(mobile);
    s.video = std::move(video);
}

// References obtained from mobileAds() or videoAds() dangle after this. The next use builds the
// local service anew and reads the settings again.
void resetServices() {
    Services& s = services();
    s.mobile.reset();
    s.video.reset();
    s.local.reset();
    s.settings.reset();
}

// Null as soon as either service has been installed, even if the other still falls back to the
// local one.
LocalAds* localAds() {
    Services& s = services();
    return s.mobile || s.video ? nullptr : &local();
}

// --- the local services ----------------------------------------------------------------------

struct LocalAds::Impl {
    enum class Kind { None, Rewarded, Interval };

    std::vector<std::function<void()>> queue;
    Random random;
    std::vector<std::weak_ptr<RewardedState>> rewarded;
    std::vector<std::weak_ptr<BannerState>> banners;

    bool videoInitialized = false;
    bool videoReady = false;
    double videoLoadLeft = 0;

    // The panel: asked for by a show, built at the next frame start.
    Kind kind = Kind::None;
    // Reset by each show, so that tick builds one panel per request. It stays true after the panel
    // is gone, hence the null check in tickPanel.
    bool built = false;
    std::weak_ptr<RewardedState> showing;
    ShowOptions interval;
    double left = 0;
    double elapsed = 0;
    bool over = false;  // the countdown ran out
    GameObject* panel = nullptr;
    AdPanel* words = nullptr;  // on the panel's root
    Text* count = nullptr;
    Text* status = nullptr;
    GameObject* bar = nullptr;
    float barWidth = 0;  // the track's
    GameObject* closeButton = nullptr;
    GameObject* skipButton = nullptr;
    std::vector<AdPanel*> views;  // every live panel and banner behaviour

    void post(std::function<void()> f) { queue.push_back(std::move(f)); }

    // The event is passed as a pointer to member and looked up at delivery, so handlers added
    // after the report was queued are still heard.
    static void postRewarded(Impl& impl, const std::weak_ptr<RewardedState>& weak,
                             RewardedAd::Event RewardedAd::*event, std::string message) {
        impl.post([weak, event, message = std::move(message)] {
            auto s = weak.lock();
            if (!s || !s->ad) return;  // the game let go of the advert meanwhile
            RewardedAd* ad = s->ad;
            (ad->*event).raise(ad, AdEventArgs{message});
        });
    }

    // The certain answers draw no random number, so at rates 0 and 1 the seeded sequence does not
    // advance. At 0.25 a draw of 0.1 fills and one of 0.6 does not.
    bool fills() {
        const double rate = settings().fillRate;
        if (rate >= 1) return true;
        if (rate <= 0) return false;
        return random.range(0.0f, 1.0f) < rate;
    }

    void forget(AdPanel* v) { std::erase(views, v); }

    void buildPanel(Engine& e);
    void endPanel(bool tellService);
    void finishCountdown();
    void tickPanel(double dt);
    void showBanner(Engine& e, const std::shared_ptr<BannerState>& s);
};

namespace {

class LocalRewardedAd final : public RewardedAd {
public:
    explicit LocalRewardedAd(const std::shared_ptr<LocalAds::Impl>& impl)
        : impl_(impl), state_(std::make_shared<RewardedState>()) {
        state_->ad = this;
        impl->rewarded.push_back(state_);
    }
    // Clearing `ad` first silences reports still queued. endPanel also handles an advert released
    // after show() but before its panel is built: with the kind back to None, tick builds nothing.
    ~LocalRewardedAd() override {
        state_->ad = nullptr;
        // Released while on the screen: the panel goes with it.
        auto impl = impl_.lock();
        if (impl && impl->showing.lock() == state_) impl->endPanel(false);
    }
    void loadAd(const AdRequest&) override {
        if (state_->status == Status::Loading || state_->status == Status::Loaded ||
            state_->status == Status::Showing) {
            return;
        }
        state_->status = Status::Loading;
        state_->loadLeft = settings().loadDelay;
    }
    bool isLoaded() const override { return state_->status == Status::Loaded; }
    void show() override {
        auto impl = impl_.lock();
        // One panel serves rewarded and interval adverts alike, so a show is ignored while either
        // is pending or on the screen.
        if (!impl || state_->status != Status::Loaded || impl->kind != LocalAds::Impl::Kind::None) {
            return;
        }
        state_->status = Status::Showing;
        impl->kind = LocalAds::Impl::Kind::Rewarded;
        impl->built = false;
        impl->showing = state_;
        // When show() is called between ticks, the next tick delivers this before it builds the
        // panel; once the panel is up, reports are held back.
        LocalAds::Impl::postRewarded(*impl, state_, &RewardedAd::onAdOpening, "opening");
    }

private:
    std::weak_ptr<LocalAds::Impl> impl_;
    std::shared_ptr<RewardedState> state_;
};

class LocalBanner final : public BannerView {
public:
    LocalBanner(const std::shared_ptr<LocalAds::Impl>& impl, bool top)
        : impl_(impl), state_(std::make_shared<BannerState>()) {
        state_->view = this;
        state_->top = top;
        impl->banners.push_back(state_);
    }
    ~LocalBanner() override {
        state_->view = nullptr;
        destroy();
    }
    void loadAd(const AdRequest&) override {
        if (state_->destroyed || state_->status == Status::Loading ||
            state_->status == Status::Loaded) {
            return;
        }
        state_->status = Status::Loading;
        state_->loadLeft = settings().loadDelay;
    }
    // May run twice, first from the game and then from the destructor: taking the strip out of the
    // state makes the second run stop early. Closed also ends a load under way, since tickLoads
    // looks at Loading alone.
    void destroy() override {
        state_->destroyed = true;
        state_->status = Status::Closed;
        GameObject* strip = std::exchange(state_->strip, nullptr);
        auto impl = impl_.lock();
        if (!strip || !impl) return;
        if (auto* v = strip->getComponent<AdPanel>()) {
            // Cleared before the strip is destroyed, so that its onDestroy does not report a loss
            // the service itself caused.
            v->onGone = nullptr;
            impl->forget(v);
        }
        strip->engine().destroy(strip);
    }

private:
    std::weak_ptr<LocalAds::Impl> impl_;
    std::shared_ptr<BannerState> state_;
};

}  // namespace

void LocalAds::Impl::buildPanel(Engine& e) {
    built = true;
    left = settings().countdown;
    elapsed = 0;
    over = false;
    const bool reward = kind == Kind::Rewarded;

    panel = instanceOf(e, settings().panelPrefab, "AdvertPanel");
    e.setCover(panel);
    words = panel->getComponent<AdPanel>();
    views.push_back(words);
    AdPanel* v = words;
    v->onClose = [this] { endPanel(true); };
    v->onSkip = [this] {
        if (kind == Kind::Interval && !over) endPanel(true);
    };
    // The scene is already destroying the object, so the pointer is dropped first and endPanel
    // does not destroy it again; the advert's end is still reported.
    v->onGone = [this, v] {
        forget(v);
        panel = nullptr;
        endPanel(true);
    };

    // The parts the countdown moves, where the template has them.
    auto textOn = [&](const char* path) {
        GameObject* o = panel->find(path);
        return o ? o->getComponent<Text>() : nullptr;
    };
    count = textOn("Card/Countdown");
    status = textOn("Status");
    bar = panel->find("Card/Track/Bar");
    barWidth = bar && bar->parent() ? bar->parent()->transform.rect.sizeDelta.x : 0;
    closeButton = panel->find("CloseButton");
    skipButton = reward ? nullptr : panel->find("SkipButton");
    // Fills in the words and the bar at once. With a countdown of 0 this already finishes it, so
    // the panel opens with its closing words.
    tickPanel(0);
}

void LocalAds::Impl::tickPanel(double dt) {
    if (!panel) return;
    if (!over) {
        left = std::max(0.0, left - dt);
        elapsed += dt;
        if (left <= 0) finishCountdown();
    }
    const double total = settings().countdown;
    // The share of time gone: with 30 seconds in total and 7.5 left it is 0.75, so a track 400
    // wide gets a bar of 300. A total of 0 would divide by zero and counts as full.
    const float fraction = total > 0 ? static_cast<float>(1 - left / total) : 1.0f;
    if (bar) bar->transform.rect.sizeDelta.x = barWidth * fraction;
    // Once over, the texts set by finishCountdown must stay, so they are no longer rewritten here.
    if (count && !over) count->text = secondsText(left);
    if (status && !over) {
        status->text = withSeconds(
            kind == Kind::Rewarded ? words->rewardCountdown : words->endCountdown, left);
    }
    if (skipButton) skipButton->setActive(!over && elapsed >= settings().skipAfter);
}

// Runs once per panel, guarded by `over`. The reward is queued while the panel is up, so the game
// receives it after dismissal, ahead of the closed report queued later.
void LocalAds::Impl::finishCountdown() {
    over = true;
    if (kind == Kind::Rewarded) {
        postRewarded(*this, showing, &RewardedAd::onUserEarnedReward, "reward");
        if (status) status->text = words->rewardGranted;
    } else if (status) {
        status->text = words->watched;
    }
    if (count) {
        count->fontSize = words->thanksFontSize;
        count->text = words->thanks;
    }
    if (closeButton) closeButton->setActive(true);
}

// Takes the panel down and reports how the advert ended.
void LocalAds::Impl::endPanel(bool tellService) {
    const Kind was = kind;
    const bool finished = over;
    // Cleared before anything is destroyed or reported, so that a nested call finds no advert to
    // end and reports nothing twice.
    kind = Kind::None;
    if (GameObject* p = std::exchange(panel, nullptr)) {
        if (auto* v = p->getComponent<AdPanel>()) {
            v->onGone = nullptr;
            forget(v);
        }
        if (p->engine().cover() == p) p->engine().setCover(nullptr);
        p->engine().destroy(p);
    }
    words = nullptr;
    count = status = nullptr;
    bar = closeButton = skipButton = nullptr;
    if (was == Kind::Rewarded) {
        auto s = showing.lock();
        showing.reset();
        if (s) s->status = Status::Closed;
        if (tellService && s) postRewarded(*this, s, &RewardedAd::onAdClosed, "closed");
    } else if (was == Kind::Interval) {
        auto callback = std::move(interval.resultCallback);
        interval = {};
        // The outcome depends on the countdown alone: closing or losing the panel before it ran
        // out counts as Skipped, whichever way it went.
        const ShowResult result = finished ? ShowResult::Finished : ShowResult::Skipped;
        if (callback) post([callback, result] { callback(result); });
        videoLoadLeft = settings().loadDelay;  // the next video loads
    }
}

void LocalAds::Impl::showBanner(Engine& e, const std::shared_ptr<BannerState>& s) {
    GameObject* strip = instanceOf(e, settings().bannerPrefab, "AdvertBanner");
    AdPanel* v = strip->getComponent<AdPanel>();
    views.push_back(v);
    std::weak_ptr<BannerState> weak = s;
    // Holds the banner's state weakly, as the strip can outlast the banner object or the reverse;
    // forgetting the strip keeps destroy() from touching a dead object.
    v->onGone = [this, v, weak] {
        forget(v);
        if (auto st = weak.lock()) st->strip = nullptr;
    };
    // The template's band sits at the bottom; a top banner mirrors it.
    if (GameObject* band = strip->find("Band"); band && s->top) {
        RectTransform& r = band->transform.rect;
        // A band with both vertical anchors at 0 and a position of 10 ends with anchors at 1 and a
        // position of -10.
        r.anchorMin.y = 1 - r.anchorMin.y;
        r.anchorMax.y = 1 - r.anchorMax.y;
        r.anchoredPosition.y = -r.anchoredPosition.y;
    }
    s->strip = strip;
}

// Adverts get weak references to the Impl, so one that outlives the service finds it gone and its
// show() does nothing.
LocalAds::LocalAds() : impl_(std::make_shared<Impl>()) {
    impl_->random.seed(settings().seed);
    hook_ = Engine::addFrameStartHook([this] { tick(); });
}

LocalAds::~LocalAds() {
    Engine::removeFrameStartHook(hook_);
    // Panels still on the screen must not call back into a service that is gone.
    for (AdPanel* v : impl_->views) {
        // With onGone cleared, destroying a panel cannot call forget(), which would change `views`
        // during this walk.
        v->onClose = v->onSkip = v->onGone = nullptr;
        if (Engine::currentOrNull()) v->gameObject().engine().destroy(&v->gameObject());
    }
}

void LocalAds::initialize(const std::string& id) {
    // The mobile service needs nothing more; the video service starts loading its placement.
    if (id == settings().gameId && !impl_->videoInitialized) {
        impl_->videoInitialized = true;
        // Set on the first matching call; repeated calls do not restart the delay.
        impl_->videoLoadLeft = settings().loadDelay;
    }
}

std::unique_ptr<RewardedAd> LocalAds::createRewardedAd(const std::string& adUnitId) {
    if (adUnitId.empty()) Log::warning("ads: a rewarded advert without a unit identifier");
    return std::make_unique<LocalRewardedAd>(impl_);
}

std::unique_ptr<BannerView> LocalAds::createBanner(const std::string& adUnitId, AdSize,
                                                   AdPosition position) {
    if (adUnitId.empty()) Log::warning("ads: a banner without a unit identifier");
    return std::make_unique<LocalBanner>(impl_, position == AdPosition::Top);
}

bool LocalAds::isReady(const std::string& placementId) const {
    return impl_->videoInitialized && impl_->videoReady && impl_->kind == Impl::Kind::None &&
           placementId == settings().rewardedPlacement;
}

void LocalAds::show(const std::string& placementId, ShowOptions options) {
    if (!isReady(placementId)) {
        if (auto callback = options.resultCallback) {
            // Queued like every other result, so the callback does not run inside the caller's own
            // show().
            impl_->post([callback] { callback(ShowResult::Failed); });
        }
        return;
    }
    // The loaded video is used up here; endPanel starts the delay for the next one.
    impl_->videoReady = false;
    impl_->kind = Impl::Kind::Interval;
    impl_->built = false;
    impl_->interval = std::move(options);
}

void LocalAds::closePanel() {
    if (impl_->kind != Impl::Kind::None) impl_->endPanel(true);
}

void LocalAds::skipPanel() {
    if (impl_->kind == Impl::Kind::Interval && !impl_->over) impl_->endPanel(true);
}

bool LocalAds::panelShown() const { return impl_->panel != nullptr; }

double LocalAds::countdownLeft() const { return impl_->panel ? impl_->left : 0; }

namespace {

// Counts down the loads still under way, forgetting the states the game let go of, and calls
// `finish` for each load whose delay is over. `finish` may make a new advert, which joins the
// list (and may move it): the walk is by index over the states there were when it began.
template <class State, class Finish>
void tickLoads(std::vector<std::weak_ptr<State>>& states, double dt, Finish finish) {
    std::erase_if(states, [](const std::weak_ptr<State>& w) { return w.expired(); });
    // States added by `finish` lie beyond `count` and wait for the next tick. Locking gives an
    // owning copy, which stays valid if the list moves.
    for (size_t i = 0, count = states.size(); i < count; ++i) {
        auto s = states[i].lock();
        if (!s || s->status != Status::Loading) continue;
        s->loadLeft -= dt;
        // Rounding leftovers count as zero. A delay of 0 ends at the next tick rather than inside
        // loadAd.
        if (s->loadLeft > 1e-9) continue;
        finish(s);
    }
}

}  // namespace

void LocalAds::tick() {
    Engine* engine = Engine::currentOrNull();
    if (!engine) return;
    Impl& impl = *impl_;
    const double dt = engine->unscaledDeltaTime();

    // 1. What was reported during the last frame is delivered now, outside every reaction;
    // under the panel the game is not running, so its reports wait until it is dismissed.
    if (!impl.panel) {
        std::vector<std::function<void()>> due;
        // Swapping empties the queue before any report runs: what a handler posts goes into the
        // fresh queue for a later tick and cannot disturb this loop.
        due.swap(impl.queue);
        for (auto& f : due) f();
    }

    // 2. A panel asked for during the last frame is put up, and the game stops beneath it.
    if (impl.kind != Impl::Kind::None && !impl.built) impl.buildPanel(*engine);

    // 3. The clocks: loads answer, the countdown runs.
    tickLoads(impl.rewarded, dt, [&](const std::shared_ptr<RewardedState>& s) {
        // Success raises no event; the game sees it through isLoaded(). Without a network fills()
        // is not called, so no random number is drawn.
        if (internetReachable() && impl.fills()) {
            s->status = Status::Loaded;
        } else {
            s->status = Status::Failed;
            Impl::postRewarded(impl, s, &RewardedAd::onAdFailedToLoad,
                               internetReachable() ? "no fill" : "no network");
        }
    });
    tickLoads(impl.banners, dt, [&](const std::shared_ptr<BannerState>& s) {
        if (internetReachable() && impl.fills()) {
            s->status = Status::Loaded;
            impl.showBanner(*engine, s);
        } else {
            s->status = Status::Failed;
            std::weak_ptr<BannerState> w = s;
            impl.post([w] {
                auto st = w.lock();
                if (st && st->view)
                    st->view->onAdFailedToLoad.raise(st->view, AdEventArgs{"no fill"});
            });
        }
    });
    // The clock stands still while any advert is pending or showing, and once a video is ready.
    if (impl.videoInitialized && !impl.videoReady && impl.kind == Impl::Kind::None) {
        impl.videoLoadLeft -= dt;
        if (impl.videoLoadLeft <= 1e-9) {
            // A placement that found nothing tries again after another delay.
            impl.videoReady = internetReachable() && impl.fills();
            impl.videoLoadLeft = settings().loadDelay;
        }
    }
    if (impl.built) impl.tickPanel(dt);
}

}  // namespace cf::ads
