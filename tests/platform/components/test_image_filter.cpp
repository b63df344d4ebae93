// Each full-screen look, on a grey frame with one white vertical line, read back pixel by pixel:
// "none" leaves the frame alone, "normal" glows, most beside the line, and darkens the corners to
// blue, "hard" splits the line's channels apart, pulls the greys to red and darkens the corners to
// red.

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/components/image_filter.h"

namespace cf {
namespace {

constexpr int kSize = 120;
constexpr int kLine = 60;  // the white column
constexpr Uint8 kGrey = 60;

struct Pixel {
    int r, g, b;
};

class Look : public ::testing::Test {
protected:
    Look()
        : target_(SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32),
                  &SDL_FreeSurface),
          renderer_(SDL_CreateSoftwareRenderer(target_.get()), &SDL_DestroyRenderer) {}

    // The look applied to the test frame; the output's pixels are read from the target.
    void paint(const std::string& effect) {
        ASSERT_NE(renderer_, nullptr) << SDL_GetError();
        std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> frame(
            SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32),
            &SDL_FreeSurface);
        SDL_FillRect(frame.get(), nullptr, SDL_MapRGBA(frame->format, kGrey, kGrey, kGrey, 255));
        const SDL_Rect line{kLine, 0, 1, kSize};
        SDL_FillRect(frame.get(), &line, SDL_MapRGBA(frame->format, 255, 255, 255, 255));
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_.get(), frame.get());
        ASSERT_NE(texture, nullptr) << SDL_GetError();
        const SDL_Rect all{0, 0, kSize, kSize};
        {
            FilterPainter painter(renderer_.get());
            painter.apply(effect, 1, texture, all, all);
            SDL_RenderPresent(renderer_.get());
        }
        SDL_DestroyTexture(texture);
    }
    Pixel at(int x, int y) const {
        Uint8 r, g, b, a;
        const auto* row = static_cast<const Uint8*>(target_->pixels) + y * target_->pitch;
        SDL_GetRGBA(reinterpret_cast<const Uint32*>(row)[x], target_->format, &r, &g, &b, &a);
        return {r, g, b};
    }

private:
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> target_;
    std::unique_ptr<SDL_Renderer, decltype(&SDL_DestroyRenderer)> renderer_;
};

const int kMid = kSize / 2 + 10;  // a row near the centre, clear of the vignette

TEST_F(Look, NoneIsTheFrameAsDrawn) {
    paint("none");
    for (int x : {0, kLine - 1, kLine + 1, kSize - 1}) {
        for (int y : {0, kMid, kSize - 1}) {
            const Pixel p = at(x, y);
            EXPECT_EQ(p.r, kGrey) << x << "," << y;
            EXPECT_EQ(p.g, kGrey);
            EXPECT_EQ(p.b, kGrey);
        }
    }
    EXPECT_EQ(at(kLine, kMid).g, 255);
}

TEST_F(Look, NormalGlowsBesideTheCurvesAndDarkensTheCornersToBlue) {
    paint("normal");
    const Pixel away = at(kLine - 20, kMid), beside = at(kLine + 1, kMid), corner = at(0, 0);
    EXPECT_GT(away.r, kGrey) << "everything bright glows a little";
    EXPECT_GT(away.b, away.r) << "the glow is cool";
    EXPECT_GT(beside.r, away.r + 30) << "the line bleeds into its neighbours";
    EXPECT_LT(corner.r, away.r - 20);
    EXPECT_GT(corner.b, corner.r);
}

TEST_F(Look, HardSplitsTheChannelsAndPullsTowardsRed) {
    paint("hard");
    const Pixel away = at(kLine - 20, kMid), left = at(kLine - 1, kMid),
                right = at(kLine + 1, kMid), corner = at(0, 0);
    EXPECT_GT(away.r, away.g + 30) << "greys turn red";
    EXPECT_GT(away.r, kGrey);
    EXPECT_EQ(left.r, 255) << "the red copy sits left of the line";
    EXPECT_LT(left.g, 100);
    EXPECT_GT(right.g, 100) << "the green and blue copy sits right of it";
    EXPECT_LT(right.r, 100);
    EXPECT_LT(corner.r + corner.g + corner.b, away.r + away.g + away.b);
    EXPECT_GT(corner.r, corner.b) << "a hot vignette";
}

}  // namespace
}  // namespace cf
