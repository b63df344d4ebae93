#pragma once
// A full-screen look applied to what a camera has drawn, chosen on the camera's object. The
// software renderer has no shaders, so each look is made of copies of the frame with colour
// modulation, offsets and blending, and a vignette computed once per size.

#include <SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"

namespace cf {

template <class T>
class Declare;

class ImageFilter : public Behaviour {
public:
    // "normal": soft glow and a cool vignette; "hard": red-shifted, slightly chromatic, with a
    // hot vignette; "none": the frame as drawn.
    std::string effect = "normal";
    float intensity = 1;  // 0..1

    static void declare(Declare<ImageFilter>& d);
    void validate(Validator& v) const;
    static bool knownEffect(const std::string& name);
};

// The looks, as computed on a frame in memory.
enum class Look { None, Normal, Hard };
// An ImageFilter's `effect` as a look; a name that is not known is "none".
Look lookNamed(const std::string& effect);

// Gives `dst` the look of the camera's frame `src`: what FilterPainter::apply draws through SDL
// (within two levels a channel), in one pass that reads each output pixel's few sources at their
// offsets. "normal": the frame plus two diagonal additive copies tinted cool, "hard": the red
// channel shifted left and green and blue right over black with a red lift; then the look's
// vignette, whose pixels are computed once per look and size. Offset copies are cut at the
// frame's edges. Pixels are 0xAARRGGBB with an opaque source; pitches in pixels; `src` and `dst`
// must not overlap. The output is opaque.
void applyLook(Look look, float intensity, const uint32_t* src, int srcPitch, uint32_t* dst,
               int dstPitch, int w, int h);

// The loop computing a look: the per-pixel reference, four pixels at a time (SSE2, any x86-64)
// or eight (AVX2, where the processor has it). All three give the same pixels.
enum class LookLoop { Reference, Four, Eight };
// The fastest loop this processor runs, found at start-up.
LookLoop fastestLookLoop();

// Rows rowBegin..rowEnd-1 of the w × h look (the frame's other rows are still read), so that
// bands of one frame can be computed on several threads; `loop` beyond the processor's means
// falls back to the fastest it has.
void applyLookRows(Look look, float intensity, const uint32_t* src, int srcPitch, uint32_t* dst,
                   int dstPitch, int w, int h, int rowBegin, int rowEnd, LookLoop loop);

// Applies the looks through SDL; owns the vignette textures of the renderer it was made for.
class FilterPainter {
public:
    explicit FilterPainter(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~FilterPainter();
    FilterPainter(const FilterPainter&) = delete;
    FilterPainter& operator=(const FilterPainter&) = delete;

    // Draws `src` (the camera's picture, at srcRect) into the current target at dst.
    void apply(const std::string& effect, float intensity, SDL_Texture* frame,
               const SDL_Rect& srcRect, const SDL_Rect& dst);

private:
    SDL_Texture* vignette(const std::string& effect, int w, int h);
    SDL_Renderer* renderer_;
    std::map<std::pair<std::string, std::pair<int, int>>, SDL_Texture*> vignettes_;
};

}  // namespace cf
