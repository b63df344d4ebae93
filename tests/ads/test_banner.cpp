// The banner: requested when its object starts, retried three game seconds after a failed load
// while a network is reachable ("sippai" logged), a retry cancelled by StopLoadBanner, and
// nothing at all in developer mode.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "ads/banner.h"
#include "game_support.h"
#include "platform/base/device.h"
#include "platform/base/log.h"
#include "platform/core/time.h"
#include "stage/globals.h"

namespace cf {
namespace {

// Every banner fails to load, reported at the next frame start as a real service does.
class FailingBanners final : public ads::MobileAds {
public:
    // The failure is deferred to a frame-start hook, so loadAd returns before the controller hears
    // of it, and the handler runs outside the request call.
    struct Banner final : ads::BannerView {
        void loadAd(const ads::AdRequest&) override {
            hook = Engine::addFrameStartHook([this] {
                Engine::removeFrameStartHook(hook);
                // Cleared before the event is raised, so that if the handler lets go of this
                // banner, the destructor doesn't remove the same hook again.
                hook = 0;
                onAdFailedToLoad.raise(this, ads::AdEventArgs{"no fill"});
            });
        }
        void destroy() override { ++destroyed; }
        ~Banner() override {
            // A banner dropped while its failure is still pending must take the hook with it,
            // since the lambda holds a raw this.
            if (hook) Engine::removeFrameStartHook(hook);
        }
        int hook = 0;
    };
    void initialize(const std::string&) override {}
    std::unique_ptr<ads::RewardedAd> createRewardedAd(const std::string&) override {
        return nullptr;
    }
    std::unique_ptr<ads::BannerView> createBanner(const std::string&, ads::AdSize size,
                                                  ads::AdPosition position) override {
        EXPECT_TRUE(size.adaptive);
        EXPECT_EQ(position, ads::AdPosition::Bottom);
        ++requests;
        return std::make_unique<Banner>();
    }
    static inline int requests = 0;
    // Counts destroy() calls, not destructor runs. Both counters are static because setServices
    // takes ownership of the service, and so they carry over between tests until SetUp zeroes
    // them.
    static inline int destroyed = 0;
};

class Banner : public testing::GameTest {
protected:
    void SetUp() override {
        FailingBanners::requests = FailingBanners::destroyed = 0;
        ads::resetServices();
        setInternetReachable(true);
    }
    void TearDown() override {
        ads::resetServices();
        setInternetReachable(true);
        // The flag is process-wide; left on, it would keep later tests from requesting adverts.
        globals::isDevelopperMode = false;
    }
    BannerAdController* open() {
        openScene("Banner", R"({"name": "Banner", "objects": [
            {"name": "Banner", "components": [{"type": "BannerAdController"}]}]})");
        return engine->find("Banner")->getComponent<BannerAdController>();
    }
    // Matches whole log lines, level prefix included.
    static int sippai() {
        return static_cast<int>(
            std::count(Log::lines().begin(), Log::lines().end(), std::string("info: sippai")));
    }
};

TEST_F(Banner, AFailedLoadIsRetriedThreeGameSecondsLaterWhileANetworkIsThere) {
    ads::setServices(std::make_unique<FailingBanners>(), nullptr);
    open();
    frames(2);  // requested at start, failed at the next frame start
    EXPECT_EQ(FailingBanners::requests, 1);
    EXPECT_EQ(sippai(), 1);
    EXPECT_EQ(FailingBanners::destroyed, 1);
    // At 0.02 s a frame this is 2.94 s, just short of the wait; the next three frames bring it to
    // 3 s.
    frames(147);
    EXPECT_EQ(FailingBanners::requests, 1);
    frames(3);
    EXPECT_EQ(FailingBanners::requests, 2);
    Time::setTimeScale(0);  // the wait is in game time
    frames(400);
    EXPECT_EQ(FailingBanners::requests, 2);
    Time::setTimeScale(1);

    // The second failure has already been logged and its retry is pending, so a third request
    // still goes out. That one fails offline, which adds neither a log line nor a retry: three
    // requests, two lines.
    setInternetReachable(false);  // the next failure asks for nothing more
    frames(600);
    EXPECT_EQ(FailingBanners::requests, 3);
    EXPECT_EQ(sippai(), 2);
}

TEST_F(Banner, StopLoadBannerDuringTheWaitRequestsNothingMore) {
    ads::setServices(std::make_unique<FailingBanners>(), nullptr);
    BannerAdController* b = open();
    // 1.2 s: the failure has been reported, but the retry isn't due yet.
    frames(60);
    EXPECT_EQ(sippai(), 1);
    b->StopLoadBanner();
    frames(600);
    EXPECT_EQ(FailingBanners::requests, 1);
}

TEST_F(Banner, TheLocalServiceShowsTheStripUntilDeleted) {
    ads::AdSettings s;
    // Five frames, so the ten below are enough for the strip to appear.
    s.loadDelay = 0.1;
    ads::setSettings(s);
    BannerAdController* b = open();
    frames(10);
    EXPECT_NE(engine->find("AdvertBanner"), nullptr);
    b->DeleteBanner();
    frames(1);
    EXPECT_EQ(engine->find("AdvertBanner"), nullptr);
    EXPECT_EQ(sippai(), 0);
}

TEST_F(Banner, DeveloperModeRequestsNothingAndDeletesNothing) {
    // Set before the scene opens, because the request is made at start. The counting service is
    // installed so that a stray request would show.
    globals::isDevelopperMode = true;
    ads::setServices(std::make_unique<FailingBanners>(), nullptr);
    BannerAdController* b = open();
    frames(200);
    b->DeleteBanner();
    EXPECT_EQ(FailingBanners::requests, 0);
    EXPECT_EQ(FailingBanners::destroyed, 0);
    EXPECT_EQ(b->banner(), nullptr);
}

}  // namespace
}  // namespace cf
