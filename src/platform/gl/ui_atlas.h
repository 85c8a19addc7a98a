#pragma once
// The 2D layer's one picture: the built-in sprites in a row at the top and the font's glyphs below them,
// stored white with their coverage as alpha. A glyph then draws like any tinted sprite, so text, the
// icons inside it and the sprites around it share one program and one texture, and batch together.
#include <cstdint>
#include <vector>

#include "platform/render.h"

namespace td::gl {

class FontAtlas;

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

  private:
    int width_ = 0, height_ = 0;
    int fontTop_ = 0, fontWidth_ = 0, fontHeight_ = 0;
    std::vector<uint8_t> pixels_;
};

}  // namespace td::gl
