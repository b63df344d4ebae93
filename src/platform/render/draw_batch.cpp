/*
 * Collects quads, strips and sprite blits, then sends them out in sorting order, merging
 * neighbours that can share a call. Adding copies the geometry into shared arrays and records an
 * item that points into them; append joins another batch's arrays and shifts those positions.
 * flush sorts the items alone, gathers runs into the out buffers where needed, hands them to the
 * sinks and empties the batch for the next round.
 */
#include "platform/render/draw_batch.h"

#include <algorithm>

namespace cf {

void SdlGeometrySink::geometry(SDL_Texture* texture, SDL_BlendMode blend,
                               const SDL_Vertex* vertices, int vertexCount, const int* indices,
                               int indexCount) {
    // SDL takes the blend mode from the texture, or from the renderer's draw state when there is
    // none.
    if (texture) {
        SDL_SetTextureBlendMode(texture, blend);
    } else {
        SDL_SetRenderDrawBlendMode(renderer_, blend);
    }
    SDL_RenderGeometry(renderer_, texture, vertices, vertexCount, indices, indexCount);
    ++calls_;
}

// Four vertices and six indices a quad; going beyond the reserve costs a reallocation.
DrawBatch::DrawBatch(size_t quads) {
    items_.reserve(quads);
    vertices_.reserve(4 * quads);
    indices_.reserve(6 * quads);
    blits_.reserve(quads);
    outBlits_.reserve(quads);
    outVertices_.reserve(4 * quads);
    outIndices_.reserve(6 * quads);
}

// Vectors keep their capacity when cleared, so later frames reuse the memory.
void DrawBatch::clear() {
    items_.clear();
    vertices_.clear();
    indices_.clear();
    blits_.clear();
}

void DrawBatch::addQuad(int order, SDL_Texture* texture, SDL_BlendMode blend, const Quad& q) {
    auto base = static_cast<uint32_t>(vertices_.size());
    for (int i = 0; i < 4; ++i) vertices_.push_back({q.corner[i], q.color, q.uv[i]});
    auto firstIndex = static_cast<uint32_t>(indices_.size());
    // Two triangles sharing the diagonal, in the order SDL's software path recognises as a
    // rectangle (and turns into a plain copy when the quad is axis-aligned).
    for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(static_cast<int>(i));
    items_.push_back({order, static_cast<uint32_t>(items_.size()), false, texture, blend, base, 4,
                      firstIndex, 6});
}

void DrawBatch::addStrip(int order, SDL_Texture* texture, SDL_BlendMode blend,
                         const std::vector<SDL_Vertex>& strip) {
    if (strip.size() < 3) return;
    auto base = static_cast<uint32_t>(vertices_.size());
    vertices_.insert(vertices_.end(), strip.begin(), strip.end());
    auto firstIndex = static_cast<uint32_t>(indices_.size());
    // Triangles are written out in full: a strip of 5 vertices gives 0 1 2, 1 2 3 and 2 3 4, nine
    // indices.
    for (size_t i = 0; i + 2 < strip.size(); ++i) {
        for (size_t k : {i, i + 1, i + 2}) indices_.push_back(static_cast<int>(k));
    }
    items_.push_back({order, static_cast<uint32_t>(items_.size()), false, texture, blend, base,
                      static_cast<uint32_t>(strip.size()), firstIndex,
                      static_cast<uint32_t>(indices_.size()) - firstIndex});
}

void DrawBatch::addBlit(int order, const SpriteBlit& blit) {
    // A run sorts as one item: its blits share an order and follow one another in submission,
    // so no other item could come between them.
    if (continuesBlitRun(order)) {
        ++items_.back().vertexCount;
    } else {
        // For a blit item, firstVertex and vertexCount refer to blits_, not vertices_.
        items_.push_back({order, static_cast<uint32_t>(items_.size()), true, nullptr,
                          SDL_BLENDMODE_BLEND, static_cast<uint32_t>(blits_.size()), 1, 0, 0});
    }
    blits_.push_back(blit);
}

void DrawBatch::append(const DrawBatch& part) {
    // Sizes before the insertion below: with 8 vertices here, an item of part starting at 4 now
    // starts at 12. The index values need no shift, being relative to their item.
    const auto vertexBase = static_cast<uint32_t>(vertices_.size());
    const auto indexBase = static_cast<uint32_t>(indices_.size());
    const auto blitBase = static_cast<uint32_t>(blits_.size());
    auto it = part.items_.begin();
    if (it != part.items_.end() && it->blit && continuesBlitRun(it->order)) {
        // The blits of that run land right after ours when blits_ is extended, so widening the
        // last item covers them.
        items_.back().vertexCount += it->vertexCount;
        ++it;
    }
    for (; it != part.items_.end(); ++it) {
        Item item = *it;
        // Numbered anew, so that at equal order part's items draw after those already here.
        item.sequence = static_cast<uint32_t>(items_.size());
        if (item.blit) {
            item.firstVertex += blitBase;
        } else {
            item.firstVertex += vertexBase;
            item.firstIndex += indexBase;
        }
        items_.push_back(item);
    }
    vertices_.insert(vertices_.end(), part.vertices_.begin(), part.vertices_.end());
    indices_.insert(indices_.end(), part.indices_.begin(), part.indices_.end());
    blits_.insert(blits_.end(), part.blits_.begin(), part.blits_.end());
}

// A null blits skips the blit items, which the closing clear then discards.
void DrawBatch::flush(GeometrySink& sink, BlitSink* blits) {
    auto byOrder = [](const Item& a, const Item& b) { return a.order < b.order; };
    // Most frames submit in order already (one sorting order for all bullets). The submission
    // sequence keeps equal orders as they came, which std::stable_sort would too, at the cost
    // of a buffer from the heap on every sort.
    if (!std::is_sorted(items_.begin(), items_.end(), byOrder)) {
        std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
            return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
        });
    }
    size_t i = 0;
    while (i < items_.size()) {
        const Item& head = items_[i];
        if (head.blit) {
            size_t j = i + 1;
            while (j < items_.size() && items_[j].blit) ++j;
            // One item's blits lie together in blits_ and go out in place; several may be
            // scattered once sorted, so they are gathered in draw order.
            if (blits && j == i + 1) {
                blits->blits(blits_.data() + head.firstVertex, static_cast<int>(head.vertexCount));
            } else if (blits) {
                outBlits_.clear();
                for (size_t k = i; k < j; ++k) {
                    const auto from = blits_.begin() + items_[k].firstVertex;
                    outBlits_.insert(outBlits_.end(), from, from + items_[k].vertexCount);
                }
                blits->blits(outBlits_.data(), static_cast<int>(outBlits_.size()));
            }
            i = j;
            continue;
        }
        outVertices_.clear();
        outIndices_.clear();
        size_t j = i;
        for (; j < items_.size(); ++j) {
            const Item& it = items_[j];
            // Only neighbours merge, as joining across a different item would change what covers
            // what: textures A, B, A take three calls.
            if (it.blit || it.texture != head.texture || it.blend != head.blend) break;
            // Indices are kept relative to their item; they move with it into the merged call.
            int base = static_cast<int>(outVertices_.size());
            outVertices_.insert(outVertices_.end(), vertices_.begin() + it.firstVertex,
                                vertices_.begin() + it.firstVertex + it.vertexCount);
            for (uint32_t k = 0; k < it.indexCount; ++k) {
                // A second quad after one of 4 vertices turns 0 1 2 0 2 3 into 4 5 6 4 6 7.
                outIndices_.push_back(indices_[it.firstIndex + k] + base);
            }
        }
        sink.geometry(head.texture, head.blend, outVertices_.data(),
                      static_cast<int>(outVertices_.size()), outIndices_.data(),
                      static_cast<int>(outIndices_.size()));
        i = j;
    }
    clear();
}

}  // namespace cf
