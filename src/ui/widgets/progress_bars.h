#pragma once
// The ring and the bar that show a fraction.
#include "platform/ui.h"

namespace td {

// A radially filled ring with a dot that runs clockwise with the fill.
class CircularProgressBar : public Component {
  public:
    float value = 0.f;  // 0 … 1
    Ref<Image> fillImage;
    Ref<GameObject> targetDot;  // turned about the ring's centre
    void Update() override;
};

// A bar that slides in from the left: hidden at 0, in place at 1.
class LinearProgressBar : public Component {
  public:
    Ref<RectTransform> progressFg;
    float value = 0.f;
    void Update() override;
};

}  // namespace td
