#include "platform/gl/ui_atlas.h"

#include <algorithm>
#include <cstring>

#include "platform/gl/font_atlas.h"
#include "platform/gl/sprite_atlas.h"

namespace td::gl {

namespace {
// Clear rows between the sprites and the glyphs, so filtering at a glyph's edge never reaches a sprite.
constexpr int kGap = 2;
}  // namespace

void UiAtlas::Build(const std::vector<uint8_t>& sprites, const FontAtlas& font) {
    const int spriteWidth = kSpriteSize * kSpriteCount;
    fontWidth_ = font.loaded() ? font.atlasWidth() : 0;
    fontHeight_ = font.loaded() ? font.atlasHeight() : 0;
    fontTop_ = kSpriteSize + kGap;
    width_ = std::max(spriteWidth, fontWidth_);
    height_ = fontHeight_ > 0 ? fontTop_ + fontHeight_ : kSpriteSize;
    pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
    const size_t spriteRow = static_cast<size_t>(spriteWidth) * 4;
    if (sprites.size() >= spriteRow * kSpriteSize)
        for (int y = 0; y < kSpriteSize; ++y)
            std::memcpy(&pixels_[static_cast<size_t>(y) * width_ * 4], &sprites[y * spriteRow], spriteRow);
    const std::vector<uint8_t>& coverage = font.pixels();
    for (int y = 0; y < fontHeight_; ++y)
        for (int x = 0; x < fontWidth_; ++x) {
            uint8_t* p = &pixels_[(static_cast<size_t>(fontTop_ + y) * width_ + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = coverage[static_cast<size_t>(y) * fontWidth_ + x];
        }
}

void UiAtlas::ReleasePixels() {
    std::vector<uint8_t>().swap(pixels_);
}

Rect UiAtlas::SpriteUv(int sprite) const {
    const int s = std::clamp(sprite, 0, kSpriteCount - 1);
    const auto w = static_cast<float>(std::max(1, width_)), h = static_cast<float>(std::max(1, height_));
    return {static_cast<float>(s * kSpriteSize) / w, 0.f, static_cast<float>(kSpriteSize) / w,
            static_cast<float>(kSpriteSize) / h};
}

Rect UiAtlas::GlyphUv(const Rect& fontUv) const {
    const auto w = static_cast<float>(std::max(1, width_)), h = static_cast<float>(std::max(1, height_));
    const auto fw = static_cast<float>(fontWidth_), fh = static_cast<float>(fontHeight_);
    return {fontUv.x * fw / w, (static_cast<float>(fontTop_) + fontUv.y * fh) / h, fontUv.width * fw / w,
            fontUv.height * fh / h};
}

}  // namespace td::gl
