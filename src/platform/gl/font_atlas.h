#pragma once
// The game's one font, baked once into an alpha atlas with stb_truetype, and the layout of (rich) text
// into glyph quads.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render.h"

namespace td::gl {

struct GlyphQuad {
    Rect screen;  // pixels
    Rect uv;      // atlas or sprite atlas coordinates
    Color color;
    int sprite = -1;  // >= 0: a sprite of the sprite atlas instead of a glyph
};

class FontAtlas {
  public:
    // Reads the font file and bakes the atlas; false (and a log line) when the file is missing.
    bool Load(const std::string& fontPath);
    bool loaded() const { return loaded_; }
    int atlasWidth() const { return width_; }
    int atlasHeight() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }

    // Lays the text out from `topLeft`; sprites take `sprite` indices. Plain text ignores tags.
    std::vector<GlyphQuad> Layout(std::string_view text, Vector2 topLeft, const TextStyle& style) const;
    Vector2 Measure(std::string_view text, const TextStyle& style) const;
    // Atlas pixels per line height: a glyph drawn at `size` pixels is scaled by size / emPixels().
    float emPixels() const { return ascent_ - descent_ > 0.f ? ascent_ - descent_ : bakedSize_; }
    // Clear atlas pixels around every glyph (room for an outline baked beside it).
    static constexpr int kPadding = 10;

  private:
    struct Glyph {
        float x0, y0, x1, y1;  // atlas pixels
        float xoff, yoff, xoff2, yoff2;
        float advance;
    };
    const Glyph* Find(uint32_t codepoint) const;
    std::vector<GlyphQuad> LayoutRuns(const std::vector<RichTextRun>& runs, Vector2 topLeft,
                                      const TextStyle& style, Vector2* size) const;

    bool loaded_ = false;
    int width_ = 0, height_ = 0;
    float bakedSize_ = 40.f;
    float ascent_ = 0.f, descent_ = 0.f, lineGap_ = 0.f;
    std::vector<uint8_t> pixels_;
    std::vector<Glyph> glyphs_;  // codepoints 32..255
};

// Decodes UTF-8; broken sequences give U+FFFD.
std::vector<uint32_t> DecodeUtf8(std::string_view text);

}  // namespace td::gl
