#include "platform/components/image_filter.h"

#include <algorithm>
#include <cmath>

#include "platform/core/type_registry.h"

namespace cf {

void ImageFilter::declare(Declare<ImageFilter>& d) {
    d.field("effect", &ImageFilter::effect).field("intensity", &ImageFilter::intensity);
}

bool ImageFilter::knownEffect(const std::string& name) {
    return name == "normal" || name == "hard" || name == "none";
}

void ImageFilter::validate(Validator& v) const {
    if (!knownEffect(effect)) v.error("effect", "expected \"normal\", \"hard\" or \"none\"");
    if (!(intensity >= 0 && intensity <= 1)) v.error("intensity", "must be from 0 to 1");
}

FilterPainter::~FilterPainter() {
    for (auto& [key, t] : vignettes_) SDL_DestroyTexture(t);
}

SDL_Texture* FilterPainter::vignette(const std::string& effect, int w, int h) {
    auto key = std::make_pair(effect, std::make_pair(w, h));
    if (auto it = vignettes_.find(key); it != vignettes_.end()) return it->second;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    bool hard = effect == "hard";
    // Darkening towards the corners on an ellipse that fits the picture; the edge colour is a deep
    // blue for the normal look and a dark red for the hard one.
    const float edge[3] = {hard ? 70.0f : 4.0f, hard ? 0.0f : 10.0f, hard ? 12.0f : 40.0f};
    const float inner = hard ? 0.38f : 0.48f;
    const float strength = hard ? 0.85f : 0.72f;
    auto* px = static_cast<Uint8*>(s->pixels);
    for (int y = 0; y < h; ++y) {
        float ny = (y + 0.5f) / h * 2 - 1;
        Uint8* row = px + y * s->pitch;
        for (int x = 0; x < w; ++x) {
            float nx = (x + 0.5f) / w * 2 - 1;
            float r = std::sqrt(nx * nx * 0.9f + ny * ny * 0.9f);
            float t = std::clamp((r - inner) / (1.35f - inner), 0.0f, 1.0f);
            float a = strength * t * t * (3 - 2 * t);
            row[x * 4 + 0] = static_cast<Uint8>(edge[0]);
            row[x * 4 + 1] = static_cast<Uint8>(edge[1]);
            row[x * 4 + 2] = static_cast<Uint8>(edge[2]);
            row[x * 4 + 3] = static_cast<Uint8>(std::lround(a * 255));
        }
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
    SDL_FreeSurface(s);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    vignettes_[key] = t;
    return t;
}

void FilterPainter::apply(const std::string& effect, float intensity, SDL_Texture* frame,
                          const SDL_Rect& src, const SDL_Rect& dst) {
    auto level = [&](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 255.0f)); };
    intensity = std::clamp(intensity, 0.0f, 1.0f);
    SDL_RenderSetClipRect(renderer_, &dst);  // the offset copies must not spill out
    SDL_SetTextureAlphaMod(frame, 255);
    if (effect == "hard") {
        // Channels split a little apart (red left, green and blue right) and pulled towards red.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_RenderFillRect(renderer_, &dst);
        int shift = std::max(1, static_cast<int>(std::lround(dst.h / 444.0f * intensity)));
        SDL_SetTextureBlendMode(frame, SDL_BLENDMODE_ADD);
        SDL_Rect left = dst;
        left.x -= shift;
        SDL_SetTextureColorMod(frame, 255, 0, 0);
        SDL_RenderCopy(renderer_, frame, &src, &left);
        SDL_Rect right = dst;
        right.x += shift;
        SDL_SetTextureColorMod(frame, 0, level(255 - 120 * intensity), level(255 - 90 * intensity));
        SDL_RenderCopy(renderer_, frame, &src, &right);
        // A faint red lift of the darks.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_ADD);
        SDL_SetRenderDrawColor(renderer_, level(22 * intensity), 0, level(4 * intensity), 255);
        SDL_RenderFillRect(renderer_, &dst);
    } else {
        SDL_SetTextureBlendMode(frame, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(frame, 255, 255, 255);
        SDL_RenderCopy(renderer_, frame, &src, &dst);
        if (effect == "normal") {
            // Glow: the bright curves bleed a little, in two diagonal copies at low alpha.
            SDL_SetTextureBlendMode(frame, SDL_BLENDMODE_ADD);
            SDL_SetTextureColorMod(frame, 190, 215, 255);
            SDL_SetTextureAlphaMod(frame, level(70 * intensity));
            int o = std::max(1, static_cast<int>(std::lround(dst.h / 444.0f)));
            for (int k : {-1, 1}) {
                SDL_Rect d = dst;
                d.x += o * k;
                d.y += o * k;
                SDL_RenderCopy(renderer_, frame, &src, &d);
            }
        }
    }
    SDL_SetTextureColorMod(frame, 255, 255, 255);
    SDL_SetTextureAlphaMod(frame, 255);
    SDL_SetTextureBlendMode(frame, SDL_BLENDMODE_NONE);
    if (effect != "none") {
        if (SDL_Texture* v = vignette(effect, dst.w, dst.h)) {
            SDL_SetTextureAlphaMod(v, level(255 * intensity));
            SDL_RenderCopy(renderer_, v, nullptr, &dst);
        }
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RenderSetClipRect(renderer_, nullptr);
}

}  // namespace cf
