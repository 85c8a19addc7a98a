/*
 * Finds an unused, time-stamped name beside a damaged file and renames the file to it, so the path
 * is free for a fresh one and the old bytes stay available.
 */
#include "platform/store/broken_file.h"

#include "platform/document.h"

#include <cstdio>
#include <ctime>
#include <filesystem>

namespace td {

std::string BrokenFileName(const std::string& path) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    // The stamp takes 16 characters and a terminator, well within the buffer.
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
    std::string base = path + ".broken-" + stamp;
    std::string name = base;
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(name, ec) && n < 1000; ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

std::string MoveAsideBroken(const std::string& path) {
    std::string name = BrokenFileName(path);
    if (std::rename(path.c_str(), name.c_str()) != 0) return "";
    return name;
}

std::string MoveFileAside(const std::string& path) {
    return MoveAsideBroken(path);
}

}  // namespace td
