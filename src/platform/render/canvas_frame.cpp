/*
 * Holds one frame in memory and converts it, row by row, to a tightly packed buffer in the
 * canvas's byte order; surface must have made a frame first.
 */
#include "platform/render/canvas_frame.h"

namespace cf {

void toCanvasBytes(const uint32_t* pixels, int n, uint32_t* canvas) {
    // A plain loop: the compiler vectorises it, for SSE2 and for WebAssembly SIMD alike.
    for (int i = 0; i < n; ++i) {
        const uint32_t p = pixels[i];
        // 0x00112233 becomes 0xff332211, which lies in little-endian memory as 11 22 33 ff.
        canvas[i] = 0xff000000u | ((p & 0xffu) << 16) | (p & 0xff00u) | ((p >> 16) & 0xffu);
    }
}

CanvasFrame::~CanvasFrame() {
    if (surface_) SDL_FreeSurface(surface_);
}

SDL_Surface* CanvasFrame::surface(int w, int h) {
    if (surface_ && surface_->w == w && surface_->h == h) return surface_;
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
    // Kept at w × h, or empty without a surface; canvasPixels writes into it without resizing.
    canvas_.assign(surface_ ? static_cast<size_t>(w) * h : 0, 0);
    return surface_;
}

const std::vector<uint32_t>& CanvasFrame::canvasPixels() {
    if (!surface_) return canvas_;
    const auto* pixels = static_cast<const uint8_t*>(surface_->pixels);
    for (int y = 0; y < surface_->h; ++y) {
        toCanvasBytes(
            reinterpret_cast<const uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * surface_->pitch),
            surface_->w, canvas_.data() + static_cast<size_t>(y) * surface_->w);
    }
    return canvas_;
}

}  // namespace cf
