#pragma once
// Two buttons side by side, or the one left alone in the middle of its row: an offer that is not
// available goes, and the other button takes the middle instead of standing beside a gap.
#include "platform/ui.h"

namespace td {

// Shows or hides `offer`; `other` stands at its place from the layout (kept in `otherX`, 0 before
// the first call) beside a shown offer, or in the middle without it.
void ShowBeside(GameObject* offer, RectTransform* other, float& otherX, bool offered);

}  // namespace td
