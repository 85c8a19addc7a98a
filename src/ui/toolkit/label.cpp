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
    float h = Draw2D::MeasureText(text, style).y;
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
