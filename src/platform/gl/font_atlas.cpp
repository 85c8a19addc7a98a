/*
 * Bakes one font into a one-channel atlas and turns text into positioned quads that point into it.
 * Load has to succeed first; until then Layout gives no quads and Measure a zero size. Both cut
 * their text into runs with RunsFor and hand them to LayoutRuns, which makes items, breaks them
 * into lines and places the lines from the top down, so a measured size follows the same breaks as
 * the drawn text. The metrics and the glyph table they read are written by Load alone.
 */
#include "platform/gl/font_atlas.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include <stb_rect_pack.h>
#include <stb_truetype.h>

namespace td::gl {

// The lead byte's high bits tell how many bytes follow, and each of those adds six bits: C3 A9
// gives 3, then (3 << 6) | 0x29 = 0xE9.
std::vector<uint32_t> DecodeUtf8(std::string_view text) {
    std::vector<uint32_t> out;
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        uint32_t cp = 0xFFFD;
        int extra = 0;
        if (c < 0x80)
            cp = c;
        else if ((c & 0xE0) == 0xC0)
            cp = c & 0x1F, extra = 1;
        else if ((c & 0xF0) == 0xE0)
            cp = c & 0x0F, extra = 2;
        else if ((c & 0xF8) == 0xF0)
            cp = c & 0x07, extra = 3;
        else
            extra = -1;
        ++i;
        if (extra < 0) {
            out.push_back(0xFFFD);
            continue;
        }
        bool ok = true;
        for (int k = 0; k < extra; ++k) {
            // The offending byte is not consumed, so it is decoded afresh in the next round: C3 41
            // gives U+FFFD and then 'A'.
            if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
            ++i;
        }
        out.push_back(ok ? cp : 0xFFFD);
    }
    return out;
}

bool FontAtlas::Load(const std::string& fontPath) {
    std::ifstream in(fontPath, std::ios::binary);
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened ends up here too, as its stream yields no bytes.
    if (data.empty()) {
        Log::Error(Str("Cannot read the font '", fontPath, "'; text will not be drawn"));
        return false;
    }
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
        Log::Error(Str("The font '", fontPath, "' is damaged; text will not be drawn"));
        return false;
    }
    width_ = 1024;
    height_ = 512;
    pixels_.assign(static_cast<size_t>(width_) * height_, 0);
    std::vector<stbtt_packedchar> packed(224);
    stbtt_pack_context pc;
    // Packed inside a border as wide as half the padding, so every glyph has clear pixels all round.
    constexpr int border = kPadding / 2;
    // The packer is given a smaller area starting `border` pixels in from the left and top, with
    // the full width as its stride. Its coordinates therefore lack the border, which is added back
    // when the glyphs are stored.
    if (!stbtt_PackBegin(&pc, pixels_.data() + border * width_ + border, width_ - 2 * border,
                         height_ - 2 * border, width_, kPadding, nullptr))
        return false;
    stbtt_PackSetOversampling(&pc, 1, 1);
    // 224 characters from 32 on, which makes codepoints 32 to 255; the result is zero when a glyph
    // found no room.
    int ok = stbtt_PackFontRange(&pc, data.data(), 0, bakedSize_, 32, 224, packed.data());
    stbtt_PackEnd(&pc);
    if (!ok) {
        Log::Error("The font atlas is too small for the game's glyphs");
        return false;
    }
    float scale = stbtt_ScaleForPixelHeight(&info, bakedSize_);
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(&info, &a, &d, &g);
    // From font units to atlas pixels. stb_truetype reports the descent as a negative number,
    // which is why emPixels() subtracts it to get the line height.
    ascent_ = static_cast<float>(a) * scale;
    descent_ = static_cast<float>(d) * scale;
    lineGap_ = static_cast<float>(g) * scale;
    glyphs_.clear();
    for (const stbtt_packedchar& p : packed)
        glyphs_.push_back({static_cast<float>(p.x0 + border), static_cast<float>(p.y0 + border),
                           static_cast<float>(p.x1 + border), static_cast<float>(p.y1 + border), p.xoff,
                           p.yoff, p.xoff2, p.yoff2, p.xadvance});
    loaded_ = true;
    return true;
}

// The table is indexed by codepoint minus 32, so 'A' (65) is entry 33. Curly quotes and long
// dashes lie outside the baked range and borrow their plain forms; whatever else is missing shows
// as '?'. Null comes back only while the table is too short to hold '?'.
const FontAtlas::Glyph* FontAtlas::Find(uint32_t cp) const {
    if (cp >= 32 && cp < 256 && cp - 32 < glyphs_.size()) return &glyphs_[cp - 32];
    if (cp == 0x2019 || cp == 0x2018) return Find('\'');
    if (cp == 0x201C || cp == 0x201D) return Find('"');
    if (cp == 0x2013 || cp == 0x2014) return Find('-');
    return glyphs_.size() > static_cast<size_t>('?' - 32) ? &glyphs_['?' - 32] : nullptr;
}

namespace {
// One piece of a line: a glyph, a sprite or a space. The glyph pointer is untyped because
// FontAtlas::Glyph is private and cannot be named here; it points into glyphs_.
struct Item {
    const void* glyph = nullptr;
    int sprite = -1;
    float size = 0.f;  // line height in pixels of this item
    float advance = 0.f;
    Color color;
    bool space = false;
    bool newline = false;  // a break before this item
};
}  // namespace

std::vector<GlyphQuad> FontAtlas::LayoutRuns(const std::vector<RichTextRun>& runs, Vector2 topLeft,
                                             const TextStyle& style, Vector2* outSize) const {
    std::vector<Item> items;
    const float em = emPixels();
    for (const RichTextRun& run : runs) {
        float size = style.size * run.sizeFactor;
        bool breakFirst = run.newline;
        if (run.sprite >= 0) {
            Item it;
            it.sprite = run.sprite;
            it.size = size;
            it.advance = size * 0.95f;
            // White keeps a sprite's own colours, while the run's alpha still fades it along with
            // the text.
            it.color = Color{1.f, 1.f, 1.f, run.color.a};
            it.newline = breakFirst;
            items.push_back(it);
            continue;
        }
        // An empty line has no glyph to carry its break, so an invisible item of no width does. It
        // also keeps the run's size for the line's height.
        if (run.text.empty() && breakFirst) {
            Item it;
            it.size = size;
            it.newline = true;
            it.space = true;
            items.push_back(it);
            continue;
        }
        for (uint32_t cp : DecodeUtf8(run.text)) {
            const Glyph* g = Find(cp == '\t' ? ' ' : cp);
            if (!g) continue;
            Item it;
            it.glyph = g;
            it.size = size;
            it.advance = g->advance * size / em;
            it.color = run.color;
            it.space = cp == ' ' || cp == '\t';
            it.newline = breakFirst;
            // Only the first glyph found in a run carries its break; the others continue on the
            // same line.
            breakFirst = false;
            items.push_back(it);
        }
    }
    // Break lines: explicit breaks, and at spaces when a word would pass maxWidth.
    std::vector<std::vector<Item>> lines(1);
    float x = 0.f;
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        if (it.newline) {
            lines.emplace_back();
            x = 0.f;
        }
        if (style.maxWidth > 0.f && it.space) {
            float word = 0.f;
            // The word after the space is measured ahead, across run borders, so a change of
            // colour inside a word does not split it.
            for (size_t k = i + 1; k < items.size() && !items[k].space && !items[k].newline; ++k)
                word += items[k].advance;
            // With maxWidth 100, x at 70, a space of 5 and a word of 30, the 105 breaks the line.
            // The test of x avoids an empty line when a space comes first. A single word wider
            // than maxWidth is not split.
            if (x + it.advance + word > style.maxWidth && x > 0.f) {
                lines.emplace_back();
                x = 0.f;
                continue;  // the space that broke the line is dropped
            }
        }
        lines.back().push_back(it);
        x += it.advance;
    }
    std::vector<GlyphQuad> quads;
    float y = topLeft.y;
    float widest = 0.f;
    std::vector<float> widths;
    for (auto& line : lines) {
        float w = 0.f;
        for (auto& it : line)
            w += it.advance;
        widths.push_back(w);
        widest = std::max(widest, w);
    }
    float box = style.maxWidth > 0.f ? style.maxWidth : 0.f;
    for (size_t li = 0; li < lines.size(); ++li) {
        auto& line = lines[li];
        // Starting from the style's size keeps a line without items at full height; a larger item
        // makes the whole line taller.
        float lineSize = style.size;
        for (auto& it : line)
            lineSize = std::max(lineSize, it.size);
        float scale = lineSize / em;
        // One baseline for the line, set by its largest item, so text of mixed sizes stands level.
        float baseline = y + ascent_ * scale;
        float pen = topLeft.x;
        float w = widths[li];
        // With a maxWidth the line is aligned inside that box: a width of 80 in 200 starts 60 in.
        // Without one, topLeft.x is itself the centre, or the right edge for right alignment, and
        // the same line starts 40 or 80 to its left.
        if (style.align == TextAlign::Center) pen += box > 0.f ? (box - w) * 0.5f : -w * 0.5f;
        if (style.align == TextAlign::Right) pen += box > 0.f ? (box - w) : -w;
        for (auto& it : line) {
            if (it.sprite >= 0) {
                float side = it.size * 0.9f;
                GlyphQuad q;
                // The sprite is slightly narrower than its advance: at size 20 it is 18 wide in a
                // slot of 19, half a pixel clear on each side.
                q.screen = {pen + (it.advance - side) * 0.5f, baseline - ascent_ * (it.size / em) * 0.88f,
                            side, side};
                q.sprite = it.sprite;
                q.color = it.color;
                quads.push_back(q);
            } else if (it.glyph && !it.space) {
                const auto* g = static_cast<const Glyph*>(it.glyph);
                float s = it.size / em;
                GlyphQuad q;
                q.screen = {pen + g->xoff * s, baseline + g->yoff * s, (g->xoff2 - g->xoff) * s,
                            (g->yoff2 - g->yoff) * s};
                // Fractions of this font's own atlas; the renderer passes them through
                // UiAtlas::GlyphUv before drawing.
                q.uv = {g->x0 / static_cast<float>(width_), g->y0 / static_cast<float>(height_),
                        (g->x1 - g->x0) / static_cast<float>(width_),
                        (g->y1 - g->y0) / static_cast<float>(height_)};
                q.color = it.color;
                quads.push_back(q);
            }
            // Spaces produce no quad but still move the pen.
            pen += it.advance;
        }
        // The font's line gap scales with the line: size 20 with an em of 40 and a gap of 4
        // advances by 22.
        y += lineSize * (em + lineGap_) / em;
    }
    // The width is that of the widest line, not maxWidth, and the height includes the gap below
    // the last line.
    if (outSize) *outSize = {widest, y - topLeft.y};
    return quads;
}

namespace {
std::vector<RichTextRun> RunsFor(std::string_view text, const TextStyle& style) {
    if (style.richText) return ParseRichText(text, style.color);
    // Literal text: only line breaks mean something.
    std::vector<RichTextRun> runs;
    size_t start = 0;
    bool newline = false;
    // The `<=` matters for text that ends in a line break: start then equals the size, and one
    // more empty run keeps the last blank line. "a\n\nb" gives "a", "" and "b", the last two
    // starting new lines.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string_view piece =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        runs.push_back(RichTextRun{std::string(piece), -1, 1.f, style.color, newline});
        if (end == std::string_view::npos) break;
        newline = true;
        start = end + 1;
    }
    return runs;
}
}  // namespace

std::vector<GlyphQuad> FontAtlas::Layout(std::string_view text, Vector2 topLeft,
                                         const TextStyle& style) const {
    if (!loaded_) return {};
    return LayoutRuns(RunsFor(text, style), topLeft, style, nullptr);
}

Vector2 FontAtlas::Measure(std::string_view text, const TextStyle& style) const {
    if (!loaded_) return {0.f, 0.f};
    TextStyle left = style;
    // Alignment only shifts the pen and never the size, so the simplest one serves; the quads are
    // thrown away.
    left.align = TextAlign::Left;
    Vector2 size;
    LayoutRuns(RunsFor(text, style), {0.f, 0.f}, left, &size);
    return size;
}

}  // namespace td::gl
