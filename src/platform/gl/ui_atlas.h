#pragma once
// The 2D layer's one picture: the built-in sprites in a row at the top, the font's glyphs below them
// and below those the glyphs' outlines, all stored white with their coverage as alpha. A glyph then draws
// like any tinted sprite, so text, the icons inside it and the sprites around it share one program and one
// texture, and batch together.
#include <cstdint>
#include <vector>

#include "platform/render.h"

namespace td::gl {

class FontAtlas;

// A text's outline: four copies of each glyph behind it, moved diagonally by this share of the text's
// size (at least a pixel).
constexpr float kOutlineShare = 0.06f;

class UiAtlas {
  public:
    // `sprites` as MakeSpriteAtlas paints them; the font may be missing (then no glyph rows).
    void Build(const std::vector<uint8_t>& sprites, const FontAtlas& font);
    int width() const { return width_; }
    int height() const { return height_; }
    // RGBA8, rows top first; empty after ReleasePixels.
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    // Frees the picture once the GPU has its copy.
    void ReleasePixels();

    // Where a sprite lies, in texture coordinates.
    Rect SpriteUv(int sprite) const;
    // A glyph's rectangle in the font atlas's coordinates, in ours.
    Rect GlyphUv(const Rect& fontUv) const;
    // The glyph's outline (its four copies already merged) with `margin` atlas pixels around the glyph,
    // or a zero rectangle without a font.
    Rect OutlineUv(const Rect& fontUv, float margin) const;
    // Atlas pixels that the baked outline reaches beyond a glyph; a glyph drawn at the font's size
    // scaled by s needs s times that on screen.
    float outlineMargin() const { return outlineMargin_; }
    // Screen pixels per atlas pixel of a glyph drawn in `screenHeight` pixels.
    float ScreenPerAtlasPixel(const Rect& fontUv, float screenHeight) const;

  private:
    int width_ = 0, height_ = 0;
    int fontTop_ = 0, outlineTop_ = 0, fontWidth_ = 0, fontHeight_ = 0;
    float outlineMargin_ = 0.f;
    std::vector<uint8_t> pixels_;
};

}  // namespace td::gl
