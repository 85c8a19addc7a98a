#include <algorithm>
#include <cmath>

#include "platform/ui.h"

namespace td {

std::vector<RichTextRun> Label::Runs() const {
    if (richText) return ParseRichText(text, color);
    RichTextRun run;
    run.text = text;
    run.color = color;
    return {run};
}

TextStyle Label::StyleFor(float pixelScale, float groupAlpha) const {
    TextStyle s;
    s.size = fontSize * pixelScale;
    s.color = DrawnColor(groupAlpha);
    s.richText = richText;
    s.outline = outline;
    s.outline.a *= groupAlpha;
    s.align = alignment == HorizontalAlign::Left     ? TextAlign::Left
              : alignment == HorizontalAlign::Center ? TextAlign::Center
                                                     : TextAlign::Right;
    return s;
}

Vector2 Label::FitInto(const UIRect& box, TextStyle& style) const {
    Vector2 m = Draw2D::MeasureText(text, style);
    if (box.width() <= 1.f || box.height() <= 1.f) return m;
    // Text larger than its box (a long name, a narrow window) shrinks until it fits, never below a
    // share of its size that stays legible; it never grows. Wrapped text re-wraps as it shrinks, so
    // its height falls faster than its size: the step for height takes that into account.
    const float smallest = style.size * kSmallestFit;
    for (int step = 0; step < 8 && style.size > smallest; ++step) {
        const bool wide = m.x > box.width() + 0.5f, tall = m.y > box.height() + 0.5f;
        if (!wide && !tall) break;
        float f = 1.f;
        if (wide) f = std::min(f, box.width() / m.x);
        if (tall) f = std::min(f, style.maxWidth > 0.f ? std::sqrt(box.height() / m.y) : box.height() / m.y);
        style.size = std::max(smallest, style.size * std::min(f, 0.95f));
        m = Draw2D::MeasureText(text, style);
    }
    return m;
}

void Label::Draw(const UIDrawContext& ctx) const {
    if (!ctx.hasFrame || text.empty()) return;
    UIRect r = ctx.frame.Screen();
    TextStyle style = StyleFor(ctx.frame.scale.y, ctx.groupAlpha);
    if (style.color.a <= 0.f || style.size <= 0.f) return;
    float x = r.min.x;
    if (wordWrap && r.width() > 0.f) {
        style.maxWidth = r.width();
    } else if (alignment == HorizontalAlign::Center) {
        x = r.center().x;
    } else if (alignment == HorizontalAlign::Right) {
        x = r.max.x;
    }
    const float h = FitInto(r, style).y;
    float top;  // y of the text's top edge, y up
    switch (verticalAlignment) {
        case VerticalAlign::Top:
            top = r.max.y;
            break;
        case VerticalAlign::Bottom:
            top = r.min.y + h;
            break;
        case VerticalAlign::Middle:
        default:
            top = r.center().y + h * 0.5f;
            break;
    }
    Draw2D::Text(text, {x, ctx.screenHeight - top}, style, ctx.order);
}

}  // namespace td
