#include "ui/widgets/normalize_scroll_position.h"

namespace td {

void NormalizeScrollPosition::Awake() {
    if (auto* view = GetComponent<ScrollView>()) {
        Ref<NormalizeScrollPosition> self(this);
        view->onBeginDrag.AddListener([self] {
            if (self) self->SetEnabled(false);
        });
    }
}

void NormalizeScrollPosition::LateUpdate() {
    // The last pinned frame disables it; a count already used up (enabled again later) also stops
    // at once instead of pinning the list forever.
    if (left-- <= 1) SetEnabled(false);
    if (auto* view = GetComponent<ScrollView>()) view->SetVerticalNormalizedPosition(desiredPosition);
}

}  // namespace td
