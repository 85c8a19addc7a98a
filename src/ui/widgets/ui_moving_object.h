#pragma once
// Slides an element from initPos toward targetPos, never down or left.
#include "platform/ui.h"

namespace td {

class UiMovingObject : public Component {
  public:
    Vector2 initPos{0.f};
    Vector2 targetPos{0.f};
    Vector2 speed{0.f};  // units per second
    Ref<RectTransform> rt;
    void Awake() override;
    void OnEnable() override;
    void Update() override;
};

}  // namespace td
