/*
 * Fits the game window to a display and carries its place from one run to the next in a small JSON
 * file. Reading checks only form and range; whether the place still lies on a display is for
 * stillFits to say, and a caller can turn to fitWindow when it does not. Positions and sizes are
 * the content's, so the frame has to be counted in whenever they meet a usable area.
 */
#include "app/window_placement.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/base/files.h"
#include "platform/base/log.h"

namespace cf {

Area fitWindow(const Area& usable, const Frame& frame) {
    const int roomW = usable.w - frame.left - frame.right;
    const int roomH = usable.h - frame.top - frame.bottom;
    if (roomW < kSmallestW || roomH < kSmallestH) {
        // No usable bounds (or a display too small to hold even the smallest window): the
        // picture's own size, where the system puts it.
        return {usable.x, usable.y, kPictureW, kPictureH};
    }
    // Height first (a portrait picture on a landscape desktop), then width if that is narrower.
    int h = std::min(roomH, 2 * kPictureH);
    // Division rounds down, so the window stays within the room. With 1920 x 1040 usable at 0, 0
    // and a frame of 40 on top and 4 elsewhere, roomH is 996 and w is 996 * 500 / 888 = 560.
    int w = h * kPictureW / kPictureH;
    if (w > roomW) {
        w = roomW;
        h = w * kPictureH / kPictureW;
    }
    const int outerW = w + frame.left + frame.right;
    const int outerH = h + frame.top + frame.bottom;
    // The framed window is centred, then the frame's left and top lead to the content: in that
    // example x is (1920 - 568) / 2 + 4 = 680 and y is 0 + 40 = 40.
    return {usable.x + (usable.w - outerW) / 2 + frame.left,
            usable.y + (usable.h - outerH) / 2 + frame.top, w, h};
}

bool stillFits(const WindowPlacement& p, const Area& usable, const Frame& guess) {
    if (p.content.w < kSmallestW || p.content.h < kSmallestH) return false;
    const Frame& frame = p.frame ? *p.frame : guess;
    const Area outer{p.content.x - frame.left, p.content.y - frame.top,
                     p.content.w + frame.left + frame.right,
                     p.content.h + frame.top + frame.bottom};
    // An empty area, as from a display without usable bounds, cannot hold a window of this size,
    // so it never matches.
    return usable.contains(outer);
}

std::optional<WindowPlacement> readPlacement(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return std::nullopt;
    const FileRead read = readBoundedFile(file, 64 * 1024);
    auto damaged = [&](const std::string& why) -> std::optional<WindowPlacement> {
        Log::warning("window: " + file.string() + " is ignored (" + why +
                     "); the window fits the display");
        return std::nullopt;
    };
    if (!read.ok) return damaged(read.reason);
    // With exceptions off, bad JSON gives a discarded value, which the object test turns down as
    // well.
    const nlohmann::json j = nlohmann::json::parse(read.data, nullptr, false);
    if (!j.is_object()) return damaged("not a JSON object");
    WindowPlacement p;
    int* fields[] = {&p.content.x, &p.content.y, &p.content.w, &p.content.h};
    const char* names[] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        const auto it = j.find(names[i]);
        if (it == j.end() || !it->is_number_integer()) {
            return damaged(std::string("no whole number \"") + names[i] + "\"");
        }
        const auto v = it->get<int64_t>();
        // Checked in 64 bits before narrowing to int. A negative width passes here and is refused
        // by stillFits.
        if (v < -100000 || v > 100000)
            return damaged(std::string("\"") + names[i] + "\" out of range");
        *fields[i] = static_cast<int>(v);
    }
    if (const auto f = j.find("frame"); f != j.end()) {
        if (!f->is_array() || f->size() != 4) return damaged("\"frame\" is not four numbers");
        Frame m;
        // The array has no keys, so this order must match the one writePlacement uses.
        int* sides[] = {&m.top, &m.left, &m.bottom, &m.right};
        for (size_t i = 0; i < 4; ++i) {
            if (!(*f)[i].is_number_integer() || (*f)[i].get<int64_t>() < 0 ||
                (*f)[i].get<int64_t>() > 1000) {
                return damaged("\"frame\" is not four numbers from 0 to 1000");
            }
            *sides[i] = (*f)[i].get<int>();
        }
        p.frame = m;
    }
    const auto full = j.find("fullscreen");
    if (full != j.end()) {
        if (!full->is_boolean()) return damaged("\"fullscreen\" is not true or false");
        p.fullscreen = full->get<bool>();
    }
    return p;
}

bool writePlacement(const std::filesystem::path& file, const WindowPlacement& p) {
    nlohmann::json j = {{"x", p.content.x},
                        {"y", p.content.y},
                        {"width", p.content.w},
                        {"height", p.content.h},
                        {"fullscreen", p.fullscreen}};
    if (p.frame) j["frame"] = {p.frame->top, p.frame->left, p.frame->bottom, p.frame->right};
    std::string error;
    if (writeFileAtomically(file, j.dump(2) + "\n", error)) return true;
    Log::warning("window: " + file.string() + " cannot be written (" + error + ")");
    return false;
}

}  // namespace cf
