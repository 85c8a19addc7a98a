/*
 * Works out which of four states a button is in and shows it as a tint on its target graphic and,
 * for an Image, as a swapped sprite.
 */
#include "platform/ui.h"

namespace td {

void Button::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
    if (auto* img = dynamic_cast<Image*>(targetGraphic.get())) normalSprite_ = img->sprite;
}

bool Button::IsInteractable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::AllowsInteraction(gameObject());
}

Button::State Button::currentState() const {
    if (!IsInteractable()) return State::Disabled;
    // A press that slides off the button looks Normal until the pointer comes back.
    if (pressed_ && hovered_) return State::Pressed;
    if (hovered_) return State::Highlighted;
    return State::Normal;
}

bool Button::Click() {
    if (!IsInteractable()) return false;
    onClick.Invoke();
    return true;
}

void Button::ApplyState() {
    Graphic* g = targetGraphic.get();
    if (!g) return;
    State s = currentState();
    switch (s) {
        case State::Normal:
            g->stateTint = normalColor;
            break;
        case State::Highlighted:
            g->stateTint = highlightedColor;
            break;
        case State::Pressed:
            g->stateTint = pressedColor;
            break;
        case State::Disabled:
            g->stateTint = disabledColor;
            break;
    }
    auto* img = dynamic_cast<Image*>(g);
    // With no state sprites at all, the game alone decides the picture.
    if (!img || (!highlightedSprite && !pressedSprite && !disabledSprite)) return;
    // A picture the game set while the button rested becomes its normal picture.
    if (img->sprite != highlightedSprite && img->sprite != pressedSprite && img->sprite != disabledSprite)
        normalSprite_ = img->sprite;
    // A state without a sprite of its own shows the normal one: with only pressedSprite set, a
    // highlighted button gets normalSprite_ back. The comparison above keeps state sprites from
    // being taken for the normal picture.
    SpritePtr want = normalSprite_;
    if (s == State::Highlighted && highlightedSprite) want = highlightedSprite;
    if (s == State::Pressed && pressedSprite) want = pressedSprite;
    if (s == State::Disabled && disabledSprite) want = disabledSprite;
    img->sprite = want;
}

}  // namespace td
