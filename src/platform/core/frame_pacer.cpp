#include "platform/core/frame_pacer.h"

#include <algorithm>
#include <cmath>

namespace cf {

namespace {
// A present this close to a frame boundary counts as on it: a 60 Hz display's jitter must not
// alternate zero and two frames.
constexpr double kSnap = 0.25;
}  // namespace

int FramePacer::due(double now) {
    if (!started_) {
        started_ = true;
        last_ = now;
        debt_ = 0;
        return 1;
    }
    debt_ += std::max(0.0, now - last_) / kFrame;
    last_ = now;
    int n = static_cast<int>(std::floor(debt_ + kSnap));
    if (n > kMaxCatchUp) {
        debt_ = 0;
        return kMaxCatchUp;
    }
    n = std::max(n, 0);
    debt_ -= n;
    return n;
}

}  // namespace cf
