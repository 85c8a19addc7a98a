/*
 * Toggles an offer button and moves its neighbour between its remembered layout x and 0, the row's
 * middle.
 */
#include "ui/widgets/button_pair.h"

namespace td {

void ShowBeside(GameObject* offer, RectTransform* other, float& otherX, bool offered) {
    if (offer && offer->activeSelf() != offered) offer->SetActive(offered);
    if (!other) return;
    if (otherX == 0.f) otherX = other->anchoredPosition.x;
    other->anchoredPosition.x = offered ? otherX : 0.f;
}

}  // namespace td
