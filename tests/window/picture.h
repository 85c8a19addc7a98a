#pragma once
// A frame the game wrote with --screenshot, read back for pixel checks.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace td {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> px;
    std::array<int, 3> At(int x, int y) const {
        size_t i = (static_cast<size_t>(y) * width + x) * 4;
        return {px[i], px[i + 1], px[i + 2]};
    }
    // Pixels inside a box (clipped to the picture) that satisfy `pred`.
    template <typename F>
    int Count(int x0, int y0, int x1, int y1, F pred) const {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
                if (pred(At(x, y))) ++n;
        return n;
    }
};

// Pixels of two pictures of one size whose colours differ by more than `tolerance` (summed over the
// channels).
inline int PixelsApart(const Picture& a, const Picture& b, int tolerance = 12) {
    int apart = 0;
    for (size_t i = 0; i + 2 < a.px.size() && i + 2 < b.px.size(); i += 4)
        if (std::abs(a.px[i] - b.px[i]) + std::abs(a.px[i + 1] - b.px[i + 1]) +
                std::abs(a.px[i + 2] - b.px[i + 2]) >
            tolerance)
            ++apart;
    return apart;
}

inline bool IsWhite(const std::array<int, 3>& c) {
    return c[0] >= 235 && c[1] >= 235 && c[2] >= 235;
}

}  // namespace td
