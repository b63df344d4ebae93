#pragma once
// A full-screen look applied to what a camera has drawn, chosen on the camera's object. The
// software renderer has no shaders, so each look is made of copies of the frame with colour
// modulation, offsets and blending, and a vignette computed once per size.

#include <SDL.h>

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

// Applies the looks; owns the vignette textures of the renderer it was made for.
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
