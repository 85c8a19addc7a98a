/*
 * Raises a world label from its start point over timeMax seconds, fades it and then destroys its
 * object.
 */
#include "ui/text_float.h"

#include <cmath>

namespace td {

WorldLabel* TextFloat::label() {
    auto* l = GetComponent<WorldLabel>();
    if (!l) {
        l = gameObject()->AddComponent<WorldLabel>();
        l->richText = true;
    }
    return l;
}

void TextFloat::Init(const std::string& text, const Vector3& position) {
    worldLocation = position;
    time = 0.f;
    label()->text = text;
    transform()->SetPosition(position);
}

void TextFloat::Update() {
    time += Time::deltaTime();
    // A timeMax of 0 or less counts as finished, which avoids a division by zero.
    float t = timeMax > 0.f ? time / timeMax : 1.f;
    transform()->SetPosition(worldLocation + vec3::up * height * t);
    WorldLabel* l = label();
    // Halfway the alpha is still 0.71; from t = 0.84 on it stays at 0.4.
    l->color.a = Clamp(std::sqrt(std::max(0.f, 1.f - t)), 0.4f, 1.f);
    if (time > timeMax) {
        Destroy(gameObject());
        return;
    }
    // The label is drawn facing the screen; the object turns with the camera too, for anything attached.
    if (Camera* cam = Camera::main()) {
        Vector3 along = transform()->position() - cam->transform()->position();
        if (SqrMagnitude(along) > 0.f) transform()->SetRotation(LookRotation(along));
    }
}

}  // namespace td
