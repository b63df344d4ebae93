#pragma once
// Ranges of the game's tuning fields by what they mean, beside the engine's (platform/core/
// fields.h): what a 30-second stage, its 50 physics steps a second and the screen can show.

#include "platform/core/fields.h"

namespace cf::tuning {

// A wait within a stage, in seconds: one longer than the stage's 30 s never ends in it.
inline constexpr Bounds kStageWait{0, 30};
// Bullets in one volley, ring or burst: a ring of 512 is already a wall.
inline constexpr Bounds kVolley{0, 512};
// A bullet's speed in world units a second: beyond 500 it crosses the screen between two
// physics steps and is never seen.
inline constexpr Bounds kBulletSpeed{-500, 500};
// A sweep's step in world units a physics step, from the edge inwards: at most one step across
// the whole screen's width.
inline constexpr Bounds kSweepStep{-6, 0};
// A curve's phase rate in radians a second: beyond half a turn a physics step (50 a second) the
// curve is sampled too coarsely to be seen.
inline constexpr Bounds kPhaseRate{-150, 150};
// A curve's coefficient (an opening, a ratio of petals): beyond 64 the figure is a line or a
// disc at the screen's scale.
inline constexpr Bounds kCurveShape{-64, 64};
// A spiral's radius scale (world units per degree of radius, as the spirals take it): at 600
// the first radian of the curve is off the screen.
inline constexpr Bounds kSpiralScale{-600, 600};

}  // namespace cf::tuning
