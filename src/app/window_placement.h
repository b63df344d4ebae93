#pragma once
// Where the window opens and how big: the largest 9:16 window that fits the display's usable
// area with its frame, centred, never taller than the screen; or where the player left it, kept
// in the data folder ("window.json", written whole or not at all) and used again only while it
// still fits a display (a monitor unplugged or smaller falls back to fitting).

#include <filesystem>
#include <optional>
#include <string>

namespace cf {

struct Area {
    int x = 0, y = 0, w = 0, h = 0;
    bool contains(const Area& inner) const {
        return inner.x >= x && inner.y >= y && inner.x + inner.w <= x + w &&
               inner.y + inner.h <= y + h;
    }
};

// The frame a window manager puts around the window's content (title bar, borders).
struct Frame {
    int top = 0, left = 0, bottom = 0, right = 0;
};

struct WindowPlacement {
    Area content;  // the window's own area, frame excluded, in desktop coordinates
    bool fullscreen = false;
    std::optional<Frame> frame;  // as measured around it, when it was
};

// The picture's shape and the smallest window that still shows it.
inline constexpr int kPictureW = 500, kPictureH = 888;
inline constexpr int kSmallestW = kPictureW / 4, kSmallestH = kPictureH / 4;

// The largest window of the picture's shape whose content and frame fit `usable`, centred in
// it, at most the picture's own size times two. With no usable area (a display that reports
// none) the picture's own size.
Area fitWindow(const Area& usable, const Frame& frame);

// A remembered placement, if the file holds a sound one; a damaged file is logged and ignored.
std::optional<WindowPlacement> readPlacement(const std::filesystem::path& file);
// Written whole or not at all; false (with a logged warning) when it could not be.
bool writePlacement(const std::filesystem::path& file, const WindowPlacement& placement);

// Whether a remembered window, with its frame (the one measured, else `guess`), still lies
// wholly on the usable area.
bool stillFits(const WindowPlacement& placement, const Area& usable, const Frame& guess);

}  // namespace cf
