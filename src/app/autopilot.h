#pragma once
// The autopilot: steers the ship through the same pointer a player uses. It holds the pointer
// down on the ship and drags it, so the ship's relative drag and its clamp to the screen are
// what moves it. Each frame it looks at what a player sees — the threats on screen now, where
// they are and how they move — and picks, among a fan of candidate moves held for a short look
// ahead, the one that keeps the largest clearance. It reacts late and moves at a finger's pace,
// as a careful player does, so that its hits measure how hard a stage is. It never reads a
// pattern's routine or the random draws: what it knows of the future is only what the present
// motion implies.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/input.h"

namespace cf {

class Engine;

// Something that can hit the ship, as a player sees it this frame.
struct Threat {
    Vec2 position;
    Vec2 velocity;  // world units per second of game time
    float reach;    // the ship's centre closer than this may be hit
};

// How able the pilot is. The defaults are the careful player the tests and the balance report's
// main column use; the report also flies weaker and stronger ones to grade a stage.
struct PilotSkill {
    float speed = 5.0f;      // world units per second at most: the screen's width in a second
    int reactionFrames = 9;  // it acts on what it saw this many frames ago

    // The default pilot with what --bot-speed and --bot-reaction asked for.
    static PilotSkill asked(std::optional<float> speed, std::optional<int> reactionFrames) {
        PilotSkill s;
        if (speed) s.speed = *speed;
        if (reactionFrames) s.reactionFrames = *reactionFrames;
        return s;
    }
};

class Autopilot final : public InputSource {
public:
    explicit Autopilot(Engine& engine, PilotSkill skill = {});
    PointerState poll(uint64_t frame, const PointerState& previous) override;

    // The smallest gap between the ship and a threat's reach seen at any frame of play (world
    // units; negative when a threat overlapped the ship).
    float minimumClearance() const { return minClearance_; }
    // Seconds of play with a threat's reach closer to the ship than `kClose`: near misses.
    float closeSeconds() const { return closeSeconds_; }
    static constexpr float kClose = 0.15f;
    // The play time (seconds since the stage began) of each hit the ship took.
    const std::vector<float>& hitTimes() const { return hitTimes_; }

    // The threats on screen now: the bullets, and every laser in its warning or live state as a
    // row of still threats along its beam.
    void look(std::vector<Threat>& out);

    // The move to make from `ship` in the coming frame, among the candidates (exposed for tests).
    Vec2 chooseMove(Vec2 ship, const std::vector<Threat>& threats, Vec2 low, Vec2 high);

private:
    struct Seen {
        const void* bullet;
        Vec2 position;
    };

    Engine& engine_;
    PilotSkill skill_;
    std::vector<Vec2> candidates_;
    std::vector<Threat> threats_;
    std::vector<Seen> seen_, seenBefore_;
    // The drag: where the pointer went down and where the ship stood then.
    bool holding_ = false;
    bool regrip_ = false;
    Vec2 pressScreen_{0, 0};
    Vec2 pressShip_{0, 0};
    Vec2 expectedShip_{0, 0};
    // What it saw over the last frames: it acts on the oldest, as a player reacts late.
    std::vector<std::vector<Threat>> memory_;
    size_t memoryAt_ = 0;
    std::vector<Threat> stale_;
    std::vector<const Threat*>
        near_;  // chooseMove's scratch, kept so that a frame allocates nothing
    float minClearance_ = 1e9f;
    float closeSeconds_ = 0;
    int hitsSeen_ = 0;
    std::vector<float> hitTimes_;
};

}  // namespace cf
