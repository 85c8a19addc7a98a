/*
 * Builds the two kinds of sprite, one holding a built-in shape index and one holding a texture,
 * and supplies the tinted colour for drawing.
 */
#include "platform/ui.h"

namespace td {

std::shared_ptr<Sprite> Sprite::Builtin(Draw2D::Sprite which, std::string name) {
    auto s = std::make_shared<Sprite>();
    s->builtin = static_cast<int>(which);
    s->name = std::move(name);
    return s;
}

std::shared_ptr<Sprite> Sprite::FromTexture(TexturePtr texture, std::string name) {
    auto s = std::make_shared<Sprite>();
    s->texture = std::move(texture);
    s->name = std::move(name);
    return s;
}

RectTransform* Graphic::rectTransform() const {
    return GetComponent<RectTransform>();
}

// Alpha is the product of three factors: 0.5 * 0.5 * 0.5 gives 0.125.
Color Graphic::DrawnColor(float groupAlpha) const {
    return {color.r * stateTint.r, color.g * stateTint.g, color.b * stateTint.b,
            color.a * stateTint.a * groupAlpha};
}

}  // namespace td
