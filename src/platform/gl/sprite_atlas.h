#pragma once
// The 2D layer's built-in sprites, drawn in code into one atlas row: coin, video, arrow, soft circle,
// then the icons of keys, the three powerups, settings, sound and music (Draw2D::Sprite's order).
#include <cstdint>
#include <vector>

namespace td::gl {

constexpr int kSpriteSize = 64;
constexpr int kSpriteCount = 11;

// RGBA8, kSpriteCount sprites of kSpriteSize² side by side.
std::vector<uint8_t> MakeSpriteAtlas();

}  // namespace td::gl
