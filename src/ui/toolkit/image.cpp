/*
 * Draws an image by taking the first case that matches: full-window quad, radial ring of dots,
 * plain or styled rectangle, built-in shape, then texture. Each case returns, so the order of the
 * tests decides which settings count. Layout coordinates have y up and the draw calls take y down,
 * hence the flips through ctx.screenHeight.
 */
#include <algorithm>
#include <cmath>

#include "platform/ui.h"

namespace td {

namespace {
// Intersect collapses rectangles that do not overlap to zero width or height, which is what the
// last test relies on.
bool Visible(const UIRect& r, const UIDrawContext& ctx) {
    if (r.width() <= 0.f || r.height() <= 0.f) return false;
    if (!ctx.clipped) return true;
    UIRect i = r.Intersect(ctx.clip);
    return i.width() > 0.f && i.height() > 0.f;
}
}  // namespace

void Image::Draw(const UIDrawContext& ctx) const {
    if (!ctx.hasFrame) return;
    UIRect r = ctx.frame.Screen();
    Color col = DrawnColor(ctx.groupAlpha);
    // Must come before the Visible test: this quad ignores the frame and the clip.
    if (coversScreen && !sprite) {
        const float w = static_cast<float>(Screen::width());
        if (col.a > 0.f) Draw2D::Quad({0.f, 0.f, w, ctx.screenHeight}, col, ctx.order);
        return;
    }
    if (col.a <= 0.f || !Visible(r, ctx)) return;

    // A fill of 1 or more falls through to the ordinary drawing below.
    if (type == Type::Filled && fillAmount < 1.f) {
        // A radial fill drawn as a ring of dots, clockwise from the top.
        float fill = std::max(0.f, fillAmount);
        if (fill <= 0.f) return;
        float side = std::min(r.width(), r.height());
        float radius = side * 0.42f, dot = side * 0.07f;
        // A fill of 0.25 gives 12 dots, and a tiny one still gives 1.
        int n = std::max(1, static_cast<int>(std::ceil(48.f * fill)));
        Vector2 c = r.center();
        for (int k = 0; k < n; ++k) {
            // Dividing by n - 1 puts the last dot at the end of the arc; a single dot would divide
            // by zero, so it stays at the top.
            float turn = fill * (n == 1 ? 0.f : static_cast<float>(k) / static_cast<float>(n - 1));
            float a = turn * 6.2831853f;
            Vector2 p{c.x + std::sin(a) * radius, ctx.screenHeight - (c.y + std::cos(a) * radius)};
            Draw2D::SpriteAt(Draw2D::Sprite::Circle, p, dot, 0.f, col, ctx.order);
        }
        return;
    }
    if (!sprite) {
        if (cornerRadius <= 0.f && gradient <= 0.f && borderWidth <= 0.f && shadowBlur <= 0.f) {
            Draw2D::Quad(ctx.ToDrawRect(r), col, ctx.order);
            return;
        }
        const float px = std::abs(ctx.frame.scale.x);  // pixels per canvas unit
        auto shade = [&](float by) {
            const float f = 1.f + by;
            return Color(std::clamp(col.r * f, 0.f, 1.f), std::clamp(col.g * f, 0.f, 1.f),
                         std::clamp(col.b * f, 0.f, 1.f), col.a);
        };
        PanelStyle s;
        s.top = shade(gradient);
        s.bottom = shade(-gradient);
        s.radius = cornerRadius * px;
        s.borderWidth = borderWidth * px;
        s.borderColor = borderColor;
        s.borderColor.a *= col.a;
        s.shadowBlur = shadowBlur * px;
        s.shadowOffset = {0.f, shadowOffset * px};
        s.shadowColor = shadowColor;
        s.shadowColor.a *= col.a;
        Draw2D::Panel(ctx.ToDrawRect(r), s, ctx.order);
        return;
    }
    if (sprite->builtin >= 0) {
        Vector2 c = r.center();
        // For a turned image r is the larger upright box around it, so the size comes from the
        // local rectangle.
        Vector2 size = ctx.frame.rect.size() * glm::abs(ctx.frame.scale);  // unturned size
        float half = std::min(size.x, size.y) * 0.5f;
        Draw2D::SpriteAt(static_cast<Draw2D::Sprite>(sprite->builtin), {c.x, ctx.screenHeight - c.y}, half,
                         ctx.frame.degrees, col, ctx.order);
        return;
    }
    UIRect drawn = r;
    if (preserveAspect && sprite->texture && sprite->texture->width > 0 && sprite->texture->height > 0) {
        // Aspect of the part that uv selects: a 200x100 texture with uv.width 0.5 and uv.height 1
        // gives 1.
        float aspect = static_cast<float>(sprite->texture->width) * sprite->uv.width /
                       (static_cast<float>(sprite->texture->height) * sprite->uv.height);
        Vector2 size = r.size();
        if (size.x / size.y > aspect)
            size.x = size.y * aspect;
        else
            size.y = size.x / aspect;
        drawn = {r.center() - size * 0.5f, r.center() + size * 0.5f};
    }
    Draw2D::Image(ctx.ToDrawRect(drawn), sprite->texture, col, ctx.order, sprite->uv);
}

}  // namespace td
