// The browser's frame: drawn as 0xXXRRGGBB, shown as the canvas's bytes R, G, B, 255.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/render/canvas_frame.h"

namespace cf::testing {
namespace {

// The canvas's bytes of one pixel, in memory order.
std::vector<uint8_t> bytesOf(uint32_t canvasPixel) {
    // Copying the memory instead of shifting the value makes the check hold on either byte order.
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &canvasPixel, 4);
    return b;
}

TEST(CanvasBytes, RedGreenBlueInOrderAndOpaqueWhateverTheAlphaByte) {
    struct Case {
        uint32_t pixel;
        std::vector<uint8_t> bytes;
    };
    // The top byte takes the values 00, 80 and ff, and the fourth byte expected is 255 each time.
    const Case cases[] = {
        {0x00ff0000u, {255, 0, 0, 255}},     {0xff00ff00u, {0, 255, 0, 255}},
        {0x800000ffu, {0, 0, 255, 255}},     {0x00123456u, {0x12, 0x34, 0x56, 255}},
        {0xffffffffu, {255, 255, 255, 255}}, {0x00000000u, {0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        uint32_t out = 0;
        toCanvasBytes(&c.pixel, 1, &out);
        EXPECT_EQ(bytesOf(out), c.bytes) << std::hex << c.pixel;
    }
    // A run the vector loop and its tail both see: every pixel converted, none beyond.
    std::mt19937 random(5);
    // 37 is no multiple of 4, 8 or 16, so groups of those sizes leave a remainder. The extra 38th
    // element keeps its marker only if nothing is written past the count.
    std::vector<uint32_t> pixels(37), out(38, 0xdeadbeefu);
    for (uint32_t& p : pixels) p = random();
    toCanvasBytes(pixels.data(), 37, out.data());
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t p = pixels[i];
        EXPECT_EQ(bytesOf(out[i]),
                  (std::vector<uint8_t>{static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                        static_cast<uint8_t>(p), 255}));
    }
    EXPECT_EQ(out[37], 0xdeadbeefu);
}

TEST(CanvasFrame, FollowsTheCanvasSizeAndConvertsEveryRow) {
    CanvasFrame frame;
    SDL_Surface* s = frame.surface(5, 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->format->format, SDL_PIXELFORMAT_RGB888);
    EXPECT_EQ(frame.surface(5, 3), s);  // the same size keeps the frame
    // Another size may bring another surface, so the pointer is taken again and the old one is not
    // used after this.
    s = frame.surface(7, 4);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->w, 7);
    ASSERT_EQ(s->h, 4);
    for (int y = 0; y < s->h; ++y) {
        // Rows are stepped by the pitch, which can be larger than the width times four.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        // Puts y in red and x in blue, so every pixel is unique and a swapped or shifted row
        // shows.
        for (int x = 0; x < s->w; ++x) row[x] = static_cast<uint32_t>(y << 16 | x);
    }
    const std::vector<uint32_t>& canvas = frame.canvasPixels();
    // The canvas rows are packed without padding: 7 * 4 = 28. Pixel x = 3, y = 2 is element 17 and
    // reads 2, 0, 3, 255.
    ASSERT_EQ(canvas.size(), 28u);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 7; ++x) {
            EXPECT_EQ(
                bytesOf(canvas[y * 7 + x]),
                (std::vector<uint8_t>{static_cast<uint8_t>(y), 0, static_cast<uint8_t>(x), 255}));
        }
    }
}

}  // namespace
}  // namespace cf::testing
