// Each full-screen look, on a grey frame with one white vertical line, read back pixel by pixel:
// "none" leaves the frame alone, "normal" glows, most beside the line, and darkens the corners to
// blue, "hard" splits the line's channels apart, pulls the greys to red and darkens the corners to
// red. Then the same looks computed in memory: within two levels of the SDL drawing on a frame
// of coloured shapes, and every vector loop equal to the per-pixel reference.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/components/image_filter.h"

namespace cf {
namespace {

constexpr int kSize = 120;
constexpr int kLine = 60;  // the white column
constexpr Uint8 kGrey = 60;

struct Pixel {
    int r, g, b;
};

class PaintedLook : public ::testing::Test {
protected:
    PaintedLook()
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

TEST_F(PaintedLook, NoneIsTheFrameAsDrawn) {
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

TEST_F(PaintedLook, NormalGlowsBesideTheCurvesAndDarkensTheCornersToBlue) {
    paint("normal");
    const Pixel away = at(kLine - 20, kMid), beside = at(kLine + 1, kMid), corner = at(0, 0);
    EXPECT_GT(away.r, kGrey) << "everything bright glows a little";
    EXPECT_GT(away.b, away.r) << "the glow is cool";
    EXPECT_GT(beside.r, away.r + 30) << "the line bleeds into its neighbours";
    EXPECT_LT(corner.r, away.r - 20);
    EXPECT_GT(corner.b, corner.r);
}

TEST_F(PaintedLook, HardSplitsTheChannelsAndPullsTowardsRed) {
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

// A frame of shapes: a dark gradient, filled rectangles of several colours (one crossing the
// edges), a disc, thin white lines and a mid-grey border, so that what the offset copies bring
// in, or leave out, at the edges shows.
std::vector<uint32_t> shapes(int w, int h) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    auto argb = [](int r, int g, int b) {
        return 0xff000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
               static_cast<uint32_t>(b);
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t c = argb(10 + 40 * x / w, 8, 20 + 60 * y / h);
            if (x < w / 2 && y > h / 4 && y < h / 2) c = argb(250, 40, 30);
            if (x > w / 3 && y > h / 3 && y < h * 2 / 3) c = argb(30, 230, 90);
            if (y < h / 6 || x > w - w / 8) c = argb(240, 240, 250);
            const int dx = x - w / 2, dy = y - h * 3 / 4;
            if (dx * dx + dy * dy < (w / 4) * (w / 4)) c = argb(60, 120, 255);
            if (x % 17 == 5 || y % 29 == 3) c = argb(255, 255, 255);
            if (std::min({x, y, w - 1 - x, h - 1 - y}) < 3) c = argb(100, 110, 120);
            px[static_cast<size_t>(y) * w + x] = c;
        }
    }
    return px;
}

// The look as SDL's software renderer draws it from `frame` into a surface of the same size.
std::vector<uint32_t> drawnBySdl(const std::string& effect, float intensity,
                                 const std::vector<uint32_t>& frame, int w, int h) {
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> target(
        SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888), &SDL_FreeSurface);
    std::unique_ptr<SDL_Renderer, decltype(&SDL_DestroyRenderer)> renderer(
        SDL_CreateSoftwareRenderer(target.get()), &SDL_DestroyRenderer);
    SDL_Texture* texture =
        SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    EXPECT_NE(texture, nullptr) << SDL_GetError();
    if (!texture) return {};
    SDL_UpdateTexture(texture, nullptr, frame.data(), w * 4);
    const SDL_Rect all{0, 0, w, h};
    {
        FilterPainter painter(renderer.get());
        painter.apply(effect, intensity, texture, all, all);
        SDL_RenderPresent(renderer.get());
    }
    SDL_DestroyTexture(texture);
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* row = static_cast<const uint8_t*>(target->pixels) + y * target->pitch;
        std::copy_n(reinterpret_cast<const uint32_t*>(row), w, out.begin() + y * w);
    }
    return out;
}

TEST(LookInMemory, MatchesTheSdlDrawingWithinTwoLevels) {
    struct Size {
        int w, h;
    };
    // 888 rows give the glow a two-pixel step; the small frame a one-pixel one and odd widths.
    for (Size size : {Size{200, 888}, Size{37, 53}}) {
        const std::vector<uint32_t> frame = shapes(size.w, size.h);
        for (const char* effect : {"none", "normal", "hard"}) {
            for (float intensity : {0.0f, 0.5f, 1.0f}) {
                const std::vector<uint32_t> sdl =
                    drawnBySdl(effect, intensity, frame, size.w, size.h);
                ASSERT_EQ(sdl.size(), frame.size());
                std::vector<uint32_t> ours(frame.size());
                applyLook(lookNamed(effect), intensity, frame.data(), size.w, ours.data(), size.w,
                          size.w, size.h);
                int worst = 0, worstAt = 0;
                for (size_t i = 0; i < ours.size(); ++i) {
                    for (int shift : {0, 8, 16}) {
                        const int d = std::abs(static_cast<int>((ours[i] >> shift) & 0xff) -
                                               static_cast<int>((sdl[i] >> shift) & 0xff));
                        if (d > worst) worst = d, worstAt = static_cast<int>(i);
                    }
                }
                EXPECT_LE(worst, 2)
                    << effect << " at " << intensity << ", " << size.w << "x" << size.h
                    << ": pixel " << worstAt % size.w << "," << worstAt / size.w << " is "
                    << std::hex << ours[worstAt] << ", SDL drew " << sdl[worstAt];
                EXPECT_EQ(ours[0] >> 24, 0xffu) << "the output is opaque";
            }
        }
    }
}

TEST(LookInMemory, EveryVectorLoopInAnyBandsGivesTheReferencePixels) {
    struct Size {
        int w, h;
    };
    // Narrower than a group of four, a group or two with edges, odd widths; steps of 1, 2 and 3
    // rows.
    const Size sizes[] = {{1, 5}, {3, 1}, {6, 20}, {13, 700}, {21, 1200}, {64, 100}};
    std::mt19937 rng(11);
    for (Size size : sizes) {
        const int pitch = size.w + 3;  // rows apart in memory, as in a larger frame
        std::vector<uint32_t> frame(static_cast<size_t>(pitch) * size.h);
        for (uint32_t& p : frame) p = rng() | 0xff000000u;
        for (Look look : {Look::Normal, Look::Hard, Look::None}) {
            for (float intensity : {0.0f, 0.3f, 0.5f, 1.0f}) {
                auto run = [&](LookLoop loop, int bands) {
                    std::vector<uint32_t> out(static_cast<size_t>(pitch) * size.h, 0);
                    for (int b = 0; b < bands; ++b) {
                        applyLookRows(look, intensity, frame.data(), pitch, out.data(), pitch,
                                      size.w, size.h, size.h * b / bands, size.h * (b + 1) / bands,
                                      loop);
                    }
                    return out;
                };
                const std::vector<uint32_t> reference = run(LookLoop::Reference, 1);
                // Eight falls back to four where the processor lacks AVX2.
                for (LookLoop loop : {LookLoop::Four, LookLoop::Eight}) {
                    for (int bands : {1, 3}) {
                        const std::vector<uint32_t> out = run(loop, bands);
                        const auto diff = std::mismatch(out.begin(), out.end(), reference.begin());
                        EXPECT_TRUE(diff.first == out.end())
                            << "pixel " << (diff.first - out.begin()) << ", look "
                            << static_cast<int>(look) << " at " << intensity << ", " << size.w
                            << "x" << size.h << ", loop " << static_cast<int>(loop) << ", " << bands
                            << " bands";
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace cf
