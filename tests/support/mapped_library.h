#pragma once
// Whether this process has a shared library mapped: libraries the game opens only when first needed
// are checked this way.
#include <fstream>
#include <string>
#include <string_view>

namespace td::test {

inline bool LibraryMapped(std::string_view name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(name) != std::string::npos) return true;
    return false;
}

}  // namespace td::test
