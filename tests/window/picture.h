#pragma once
// A frame the game wrote with --screenshot, read back for pixel checks.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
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

inline bool IsWhite(const std::array<int, 3>& c) {
    return c[0] >= 235 && c[1] >= 235 && c[2] >= 235;
}

}  // namespace td
