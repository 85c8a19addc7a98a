#include "platform/gl/ui_atlas.h"

#include <algorithm>
#include <array>
#include <cmath>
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
    outlineTop_ = fontTop_ + fontHeight_;
    width_ = std::max(spriteWidth, fontWidth_);
    height_ = fontHeight_ > 0 ? outlineTop_ + fontHeight_ : kSpriteSize;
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
    if (fontHeight_ <= 0) return;
    // The outline of text at the font's own size: the four diagonal copies blended over each other,
    // 1 - (1 - a)(1 - b)(1 - c)(1 - d) of their coverages, each read between pixels like the GPU would.
    const float r = kOutlineShare * font.emPixels();
    outlineMargin_ = std::ceil(r) + 1.f;
    // Coverage as floats with a clear border, so the samples need no bounds checks.
    const int border = static_cast<int>(outlineMargin_) + 1;
    const int pw = fontWidth_ + 2 * border;
    std::vector<float> cover(static_cast<size_t>(pw) * (fontHeight_ + 2 * border), 0.f);
    for (int y = 0; y < fontHeight_; ++y)
        for (int x = 0; x < fontWidth_; ++x)
            cover[static_cast<size_t>(y + border) * pw + x + border] =
                coverage[static_cast<size_t>(y) * fontWidth_ + x] / 255.f;
    // Each copy moved by (±r, ±r) reads between the same four pixels everywhere: the taps' places and
    // weights are worked out once.
    struct Tap {
        long offset;
        float weight;
    };
    std::vector<std::array<Tap, 4>> copies;
    for (const float dy : {-r, r})
        for (const float dx : {-r, r}) {
            const float sx = -dx, sy = -dy;  // the copy at p shows the glyph at p - (dx, dy)
            const float fx = std::floor(sx), fy = std::floor(sy), tx = sx - fx, ty = sy - fy;
            const auto ix = static_cast<long>(fx), iy = static_cast<long>(fy);
            copies.push_back(
                {Tap{iy * pw + ix, (1.f - tx) * (1.f - ty)}, Tap{iy * pw + ix + 1, tx * (1.f - ty)},
                 Tap{(iy + 1) * pw + ix, (1.f - tx) * ty}, Tap{(iy + 1) * pw + ix + 1, tx * ty}});
        }
    for (int y = 0; y < fontHeight_; ++y) {
        uint8_t* row = &pixels_[static_cast<size_t>(outlineTop_ + y) * width_ * 4];
        const float* c = &cover[static_cast<size_t>(y + border) * pw + border];
        for (int x = 0; x < fontWidth_; ++x, ++c) {
            float clear = 1.f;
            for (const auto& taps : copies)
                clear *= 1.f - (c[taps[0].offset] * taps[0].weight + c[taps[1].offset] * taps[1].weight +
                                c[taps[2].offset] * taps[2].weight + c[taps[3].offset] * taps[3].weight);
            uint8_t* p = row + static_cast<size_t>(x) * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<uint8_t>(std::lround((1.f - clear) * 255.f));
        }
    }
}

Rect UiAtlas::OutlineUv(const Rect& fontUv, float margin) const {
    if (fontHeight_ <= 0) return {};
    const auto w = static_cast<float>(width_), h = static_cast<float>(height_);
    const auto fw = static_cast<float>(fontWidth_), fh = static_cast<float>(fontHeight_);
    return {(fontUv.x * fw - margin) / w, (static_cast<float>(outlineTop_) + fontUv.y * fh - margin) / h,
            (fontUv.width * fw + 2.f * margin) / w, (fontUv.height * fh + 2.f * margin) / h};
}

float UiAtlas::ScreenPerAtlasPixel(const Rect& fontUv, float screenHeight) const {
    const float atlasPixels = fontUv.height * static_cast<float>(fontHeight_);
    return atlasPixels > 0.f ? screenHeight / atlasPixels : 0.f;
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
