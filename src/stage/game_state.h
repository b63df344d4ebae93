#pragma once
// The state of play that the timer, the hits, the enemy and the menus share.

#include "platform/core/fields.h"

namespace cf {

// The state of play. The numbers are stored (dumps, replays' check values and globals), so they
// stay as they are.
enum class GameState : int {
    ViewMode = -1,  // a stage shown without losing or clearing it
    Playing = 0,
    Stopped = 1,  // lost: the firing stops until a continue
    Cleared = 2,
};

// Read and written as its number; only the four states load.
template <>
struct FieldTraits<GameState> : PlainTraits<GameState> {
    static void load(const Json& j, GameState& v, LoadContext& ctx) {
        int n = 0;
        FieldTraits<int>::load(j, n, ctx);
        if (n < -1 || n > 2) throw FieldError("expected a state of play: -1, 0, 1 or 2");
        v = static_cast<GameState>(n);
    }
    static Json save(const GameState& v) { return static_cast<int>(v); }
};

}  // namespace cf
