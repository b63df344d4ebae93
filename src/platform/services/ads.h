#pragma once
// The two advertising services the game talks to, as interfaces of the operations it calls, and
// the local services that stand in for them on this machine.
//
// The mobile service serves rewarded adverts and the banner; the video service serves interval
// adverts by placement. The local services show an advert as a full-screen panel drawn with the
// engine's UI: a countdown of a few seconds of real time, then (for a rewarded advert) the reward
// report, then a close button. Their load delay, fill rate and the network reachability are
// settings, so that failed loads and retries can be exercised.
//
// Events are never raised inside the call that causes them nor inside a behaviour's reaction:
// like an outside service they are queued and delivered at the start of the next frame. While the
// panel is up it covers the game (Engine::setCover), which stands still beneath it as an app does
// under a full-screen advert; what the service reports meanwhile (the reward) waits, in order,
// until the panel is dismissed.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cf {
class Engine;
}

namespace cf::ads {

// A request with no targeting and no extras.
struct AdRequest {};

struct AdEventArgs {
    std::string message;
};

// Handlers run in the order they were attached. Raising runs a copy of the list, so a handler
// may release the object that raised it.
template <class... Args>
class AdEvent {
public:
    using Handler = std::function<void(Args...)>;
    AdEvent& operator+=(Handler h) {
        handlers_.push_back(std::move(h));
        return *this;
    }
    void raise(Args... args) const {
        std::vector<Handler> copy = handlers_;
        for (Handler& h : copy) h(args...);
    }
    size_t size() const { return handlers_.size(); }

private:
    std::vector<Handler> handlers_;
};

class RewardedAd {
public:
    virtual ~RewardedAd() = default;
    using Event = AdEvent<RewardedAd*, const AdEventArgs&>;
    Event onUserEarnedReward;
    Event onAdOpening;
    Event onAdFailedToLoad;
    Event onAdClosed;

    virtual void loadAd(const AdRequest& request) = 0;
    virtual bool isLoaded() const = 0;
    // Does nothing unless loaded.
    virtual void show() = 0;
};

enum class AdPosition { Bottom, Top };

struct AdSize {
    int width = 0;  // reference units; 0 with `adaptive` is the full width
    int height = 0;
    bool adaptive = false;
    // The full screen width, the height the service picks for it.
    static AdSize adaptiveFullWidth() { return {0, 0, true}; }
};

class BannerView {
public:
    virtual ~BannerView() = default;
    AdEvent<BannerView*, const AdEventArgs&> onAdFailedToLoad;
    virtual void loadAd(const AdRequest& request) = 0;
    // Takes the banner off the screen for good.
    virtual void destroy() = 0;
};

class MobileAds {
public:
    virtual ~MobileAds() = default;
    virtual void initialize(const std::string& appId) = 0;
    virtual std::unique_ptr<RewardedAd> createRewardedAd(const std::string& adUnitId) = 0;
    virtual std::unique_ptr<BannerView> createBanner(const std::string& adUnitId, AdSize size,
                                                     AdPosition position) = 0;
};

enum class ShowResult { Failed, Skipped, Finished };

struct ShowOptions {
    std::function<void(ShowResult)> resultCallback;
};

class VideoAds {
public:
    virtual ~VideoAds() = default;
    virtual void initialize(const std::string& gameId) = 0;
    virtual bool isReady(const std::string& placementId) const = 0;
    // A placement that is not ready reports Failed.
    virtual void show(const std::string& placementId, ShowOptions options) = 0;
};

// Identifiers and the behaviour of the local services. Read from assets/settings/ads.json when
// present; the environment variables CURVEFIRE_AD_LOAD_DELAY, CURVEFIRE_AD_FILL_RATE,
// CURVEFIRE_AD_COUNTDOWN and CURVEFIRE_NETWORK (0 or 1) override it, for trying failures from
// the command line.
struct AdSettings {
    std::string appId = "curvefire-local-app";
    std::string rewardedUnitId = "curvefire-local-rewarded";
    std::string bannerUnitId = "curvefire-local-banner";
    std::string gameId = "curvefire-local-game";
    std::string rewardedPlacement = "rewardedVideo";
    double loadDelay = 1.0;  // seconds of real time until a load answers
    double fillRate = 1.0;   // share of loads that get an advert, 0 to 1
    double countdown = 5.0;  // seconds of real time an advert plays
    double skipAfter = 2.0;  // an interval advert can be skipped after this many seconds
    uint64_t seed = 1;       // the fill draws; never the game's generators
    // The templates the local panel and banner are made from (their look and words); without
    // one, a bare object stands in and nothing is drawn.
    std::string panelPrefab;
    std::string bannerPrefab;
};

// Throws std::runtime_error naming the file and the key for a malformed file.
AdSettings loadAdSettings(const std::filesystem::path& file);

// The process-wide services and their settings. The settings are read at the first use (from the
// running engine's asset folder); the services are the local ones unless replaced.
const AdSettings& settings();
void setSettings(const AdSettings& s);
MobileAds& mobileAds();
VideoAds& videoAds();
// For tests: other services (nullptr restores the local ones) and fresh settings at next use.
void setServices(std::unique_ptr<MobileAds> mobile, std::unique_ptr<VideoAds> video);
void resetServices();

// The local services, for tests that drive them directly.
class LocalAds;
LocalAds* localAds();  // null when the services were replaced

class LocalAds final : public MobileAds, public VideoAds {
public:
    LocalAds();
    ~LocalAds() override;
    LocalAds(const LocalAds&) = delete;
    LocalAds& operator=(const LocalAds&) = delete;

    void initialize(const std::string& id) override;
    std::unique_ptr<RewardedAd> createRewardedAd(const std::string& adUnitId) override;
    std::unique_ptr<BannerView> createBanner(const std::string& adUnitId, AdSize size,
                                             AdPosition position) override;
    bool isReady(const std::string& placementId) const override;
    void show(const std::string& placementId, ShowOptions options) override;

    // What the panel's buttons do; also callable by tests.
    void closePanel();
    void skipPanel();
    bool panelShown() const;
    // Seconds left on the panel's countdown (0 when none is shown).
    double countdownLeft() const;

    // The start of a frame: delivers what was queued before it, then advances the clocks.
    void tick();

    struct Impl;

private:
    // Shared so that adverts the game still holds can tell that the service is gone.
    std::shared_ptr<Impl> impl_;
    int hook_ = 0;
};

}  // namespace cf::ads
