#pragma once
// Where the clips of the tests are: the short clip kept for tests, and the game's built-in ones.
#include <filesystem>
#include <string>

namespace td::videotest {

inline std::filesystem::path SourceRoot() {
    return (std::filesystem::path(__FILE__).parent_path() / "../../..").lexically_normal();
}
// Two seconds at 30 pictures a second, 160×90, no sound.
inline std::string ShortClip() {
    return (SourceRoot() / "tests/data/videos/short_clip.webm").string();
}
constexpr long kShortClipFrames = 60;

}  // namespace td::videotest
