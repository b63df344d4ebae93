#pragma once
// The browser's frame: the page's canvas shown from a frame in memory that our own drawing fills
// directly. SDL's canvas surface keeps its pixels in the canvas's byte order (R, G, B, A), which
// neither the compositor nor the drawing in memory writes, so without this every sprite would go
// through SDL's software renderer and its generic blenders. Here the frame is 0xAARRGGBB
// (SDL_PIXELFORMAT_RGB888, as the desktop's software path has it) and a present turns it into
// the canvas's bytes in one pass and hands them over whole.

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace cf {

// 0xXXRRGGBB pixels to the canvas's bytes (R, G, B, 255 in memory), n of them.
void toCanvasBytes(const uint32_t* pixels, int n, uint32_t* canvas);

class CanvasFrame {
public:
    CanvasFrame() = default;
    ~CanvasFrame();
    CanvasFrame(const CanvasFrame&) = delete;
    CanvasFrame& operator=(const CanvasFrame&) = delete;

    // The frame for a canvas of w × h device pixels, made anew when the size changes (its
    // pixels are then undefined until drawn). Null if SDL cannot make one.
    SDL_Surface* surface(int w, int h);
    // The frame in the canvas's bytes, as the next present hands them over.
    const std::vector<uint32_t>& canvasPixels();
    // Shows the frame on the page's canvas (browser builds only).
    void present();

private:
    SDL_Surface* surface_ = nullptr;
    std::vector<uint32_t> canvas_;
};

}  // namespace cf
