// The rewarded advert through the local service (queued events, the panel, the reward once),
// load failures and retries, developer mode, and the interval advert's windows.

#include <gtest/gtest.h>

#include "ads/rewarded.h"
#include "game_support.h"
#include "stage/globals.h"
#include "platform/base/device.h"
#include "platform/core/time.h"
#include "platform/ui/ui.h"
#include "stage/enemy.h"

namespace cf {
namespace {

// Counts rewards granted through the scene's binding.
struct Prize : Behaviour {
    static inline int granted = 0;
    static void declare(Declare<Prize>& d) { d.method("Take", &Prize::Take); }
    void Take() { ++granted; }
};

class Rewarded : public testing::GameTest {
protected:
    void SetUp() override {
        TypeRegistry::instance().add<Prize>("Prize");
        Prize::granted = 0;
        ads::resetServices();
        ads::AdSettings s;
        s.loadDelay = 0.5;
        s.countdown = 1;
        ads::setSettings(s);
        setInternetReachable(true);
    }
    void TearDown() override {
        ads::resetServices();
        setInternetReachable(true);
    }
    void open() {
        openScene("Ads", R"({"name": "Ads", "objects": [
            {"name": "Prize", "components": [{"type": "Prize"}]},
            {"name": "Ads", "components": [{"type": "RewardAdsSC", "adId_android": "unit",
             "rewardEvent": [{"object": "Prize", "call": "Prize.Take"}]}]}]})");
        sc = engine->find("Ads")->getComponent<RewardAdsSC>();
    }
    RewardAdsSC* sc = nullptr;
};

TEST_F(Rewarded, AdvertStopsTheGameAndGrantsTheRewardOnceWhenDismissed) {
    open();
    frames(30);  // 0.6 s: loaded
    ASSERT_TRUE(sc->advert() && sc->advert()->isLoaded());
    sc->ShowRewardAd();
    ads::LocalAds* local = ads::localAds();
    EXPECT_FALSE(local->panelShown());  // the service answers at the next frame, not in the call
    EXPECT_EQ(Time::timeScale(), 1);
    frames(1);
    EXPECT_TRUE(local->panelShown());
    EXPECT_EQ(Time::timeScale(), 0);  // the opening report went out as the panel went up
    const double time = engine->time();
    const uint64_t steps = engine->fixedSteps();
    // The countdown runs on real time; the reward it reports waits, like the game, for the
    // panel to go.
    while (local->countdownLeft() > 0) frames(1);
    frames(30);
    EXPECT_EQ(Prize::granted, 0);
    EXPECT_EQ(engine->time(), time);
    EXPECT_EQ(engine->fixedSteps(), steps);
    EXPECT_TRUE(local->panelShown());  // until closed
    local->closePanel();
    frames(1);
    EXPECT_FALSE(local->panelShown());
    EXPECT_EQ(Prize::granted, 1);
    EXPECT_EQ(Time::timeScale(), 1);
    frames(30);  // closing asks for the next advert
    EXPECT_TRUE(sc->advert()->isLoaded());
    EXPECT_EQ(Prize::granted, 1);
}

// The panel is the settings' template: its words, the parts the countdown moves, and a close
// button bound to the panel's root.
TEST_F(Rewarded, PanelTakesItsWordsAndPartsFromItsTemplate) {
    writeAsset("prefabs/ads/look.json", R"({"name": "AdvertPanel", "components": [
        {"type": "Canvas"},
        {"type": "AdPanel", "rewardCountdown": "wait {}", "rewardGranted": "granted",
         "thanks": "thanks", "thanksFontSize": 12}],
        "children": [
        {"name": "Card", "children": [{"name": "Countdown", "components": [{"type": "Text"}]}]},
        {"name": "Status", "components": [{"type": "Text"}]},
        {"name": "CloseButton", "active": false, "components": [{"type": "Button",
         "onClick": [{"object": "AdvertPanel", "call": "AdPanel.Close"}]}]}]})");
    ads::AdSettings s = ads::settings();
    s.panelPrefab = "ads/look";
    ads::setSettings(s);
    open();
    frames(30);
    sc->ShowRewardAd();
    frames(1);
    auto text = [&](const char* path) { return engine->find(path)->getComponent<Text>(); };
    EXPECT_EQ(text("AdvertPanel/Status")->text, "wait 1");
    EXPECT_EQ(text("AdvertPanel/Card/Countdown")->text, "1");
    GameObject* close = engine->find("AdvertPanel/CloseButton");
    EXPECT_FALSE(close->activeSelf());
    while (ads::localAds()->countdownLeft() > 0) frames(1);
    EXPECT_EQ(text("AdvertPanel/Status")->text, "granted");
    EXPECT_EQ(text("AdvertPanel/Card/Countdown")->text, "thanks");
    EXPECT_EQ(text("AdvertPanel/Card/Countdown")->fontSize, 12);
    ASSERT_TRUE(close->activeSelf());
    close->getComponent<Button>()->press();
    frames(1);
    EXPECT_FALSE(ads::localAds()->panelShown());
    EXPECT_EQ(Prize::granted, 1);
}

TEST_F(Rewarded, ClosedBeforeTheEndGrantsNothingAndLeavesTheGamePaused) {
    open();
    frames(30);
    sc->ShowRewardAd();
    frames(10);
    ads::localAds()->closePanel();
    frames(120);
    EXPECT_EQ(Prize::granted, 0);
    EXPECT_EQ(Time::timeScale(), 0);
}

TEST_F(Rewarded, PressBeforeTheAdvertLoadedIsIgnored) {
    open();
    frames(2);
    sc->ShowRewardAd();
    frames(100);
    EXPECT_FALSE(ads::localAds()->panelShown());
    EXPECT_EQ(Time::timeScale(), 1);
}

// Counts requests; loads fail at once.
class FailingAds final : public ads::MobileAds {
public:
    struct Ad final : ads::RewardedAd {
        void loadAd(const ads::AdRequest&) override {
            // Reported at the next frame start, as the real services do.
            hook = Engine::addFrameStartHook([this] {
                Engine::removeFrameStartHook(hook);
                onAdFailedToLoad.raise(this, ads::AdEventArgs{"no fill"});
            });
        }
        ~Ad() override { Engine::removeFrameStartHook(hook); }
        bool isLoaded() const override { return false; }
        void show() override {}
        int hook = 0;
    };
    void initialize(const std::string&) override {}
    std::unique_ptr<ads::RewardedAd> createRewardedAd(const std::string&) override {
        ++requests;
        return std::make_unique<Ad>();
    }
    std::unique_ptr<ads::BannerView> createBanner(const std::string&, ads::AdSize,
                                                  ads::AdPosition) override {
        return nullptr;
    }
    static inline int requests = 0;
};

TEST_F(Rewarded, FailedLoadIsRetriedAfterThreeGameSecondsOnlyWithANetwork) {
    FailingAds::requests = 0;
    ads::setServices(std::make_unique<FailingAds>(), nullptr);
    open();
    frames(2);
    EXPECT_EQ(FailingAds::requests, 1);
    frames(148);  // 2.96 s after the failure
    EXPECT_EQ(FailingAds::requests, 1);
    frames(4);
    EXPECT_EQ(FailingAds::requests, 2);
    Time::setTimeScale(0);  // the wait is in game time
    frames(400);
    EXPECT_EQ(FailingAds::requests, 2);
    Time::setTimeScale(1);
    frames(152);
    EXPECT_EQ(FailingAds::requests, 3);

    setInternetReachable(false);
    frames(1000);
    EXPECT_LE(FailingAds::requests, 4);  // the one already waiting may still go out
    const int settled = FailingAds::requests;
    frames(1000);
    EXPECT_EQ(FailingAds::requests, settled);
}

class LocalFailure : public Rewarded, public ::testing::WithParamInterface<bool> {};

TEST_P(LocalFailure, LoadFailsWithoutNetworkOrWithoutFill) {
    const bool network = GetParam();
    ads::AdSettings s;
    s.loadDelay = 0.1;
    s.fillRate = network ? 0 : 1;
    ads::setSettings(s);
    setInternetReachable(network);
    open();
    frames(10);
    EXPECT_FALSE(sc->advert()->isLoaded());
    sc->ShowRewardAd();
    frames(10);
    EXPECT_FALSE(ads::localAds()->panelShown());
}

INSTANTIATE_TEST_SUITE_P(NetworkOrFill, LocalFailure, ::testing::Bool());

TEST_F(Rewarded, DeveloperModeRequestsNothingAndGrantsAtOnce) {
    globals::isDevelopperMode = true;
    open();
    frames(60);
    EXPECT_EQ(sc->advert(), nullptr);
    sc->ShowRewardAd();
    EXPECT_EQ(Prize::granted, 1);
    EXPECT_FALSE(ads::localAds()->panelShown());
    EXPECT_EQ(Time::timeScale(), 1);
}

// --- IntervalVideoAd -------------------------------------------------------------------------

struct Attempt {
    double at;  // real seconds since launch when the attempt is made
    int lastBefore;
    int lang;
    int stage;
    bool goes;  // passes the tests
    int lastAfter;
};

class Interval : public Rewarded, public ::testing::WithParamInterface<Attempt> {};

TEST_P(Interval, AttemptsOnlyInALaterWindowForEnglishFromTheFourthStage) {
    const Attempt a = GetParam();
    globals::lastAdsTime = a.lastBefore;
    EnemyManager::enemyNumber = a.stage;
    store->setInt("Lang", a.lang);
    engine->setRealClock([at = a.at] { return at; });
    openScene("Interval", R"({"name": "Interval", "objects": [
        {"name": "Ad", "components": [{"type": "IntervalVideoAd"}]}]})");
    frames(30);  // the placement is ready; the object's own attempt is not due yet
    engine->find("Ad")->getComponent<IntervalVideoAd>()->ShowRewardedAd();
    frames(1);
    EXPECT_EQ(globals::lastAdsTime, a.lastAfter);
    EXPECT_EQ(ads::localAds()->panelShown(), a.goes);
    if (!a.goes) return;
    // The panel holds the game still by itself: an interval advert leaves the time scale at 1.
    ASSERT_EQ(Time::timeScale(), 1);
    const double time = engine->time();
    const uint64_t steps = engine->fixedSteps();
    frames(30);
    EXPECT_EQ(engine->time(), time);
    EXPECT_EQ(engine->fixedSteps(), steps);
    ads::localAds()->skipPanel();
    frames(2);
    EXPECT_EQ(Log::lines().back(), "info: The ad was skipped before reaching the end.");
}

INSTANTIATE_TEST_SUITE_P(
    Windows, Interval,
    ::testing::Values(Attempt{200, 0, 0, 3, true, 1}, Attempt{301, 1, 0, 3, false, 1},
                      Attempt{362, 1, 0, 5, true, 2}, Attempt{360.0, 1, 0, 3, false, 1},
                      Attempt{170, 0, 0, 3, false, 0}, Attempt{200, 0, 0, 2, false, 0},
                      Attempt{200, 0, 1, 3, false, 0}));

TEST_F(Rewarded, IntervalResultsAreLoggedAndANotReadyPlacementUsesUpTheWindow) {
    double clock = 400;
    engine->setRealClock([&clock] { return clock; });
    EnemyManager::enemyNumber = 4;
    ads::AdSettings s;
    s.loadDelay = 5;  // not ready one second in
    s.countdown = 1;
    ads::setSettings(s);
    openScene("Interval", R"({"name": "Interval", "objects": [
        {"name": "Ad", "components": [{"type": "IntervalVideoAd"}]}]})");
    frames(60);
    EXPECT_EQ(globals::lastAdsTime, 2);
    EXPECT_FALSE(ads::localAds()->panelShown());

    frames(300);  // ready now: a finished advert, then a show of a placement that is not ready
    ads::localAds()->show("rewardedVideo", {&IntervalVideoAd::HandleShowResult});
    frames(70);
    ads::localAds()->closePanel();
    frames(1);
    EXPECT_EQ(Log::lines().back(), "info: The ad was successfully shown.");
    ads::localAds()->show("rewardedVideo", {&IntervalVideoAd::HandleShowResult});
    frames(1);
    EXPECT_EQ(Log::lines().back(), "error: The ad failed to be shown.");
}

}  // namespace
}  // namespace cf
