#pragma once
// Components that adapt the layout to the screen's shape: tall notched phones and tablets.
#include <functional>

#include "platform/ui.h"

namespace td {

// How far layouts move for a notch on a tall phone: the game manager's notchOffset, read through the
// source it installs (0 until then).
class NotchOffset {
  public:
    static float Value();
    static void SetSource(std::function<float()> source);
};

// Keeps an element clear of the notch: on a notched phone it ends 40 - notchOffset units higher than
// placed; elsewhere it does not move.
class NotchProtector : public Component {
  public:
    bool wasIphone = false;
    void Update() override;
};

// Moves an element once at scene start on a notched phone.
class IxPhonePositioner : public Component {
  public:
    Vector2 iphoneXOffset{0.f};
    void Start() override;
};

// Picks the aspect of its fitter from the screen's shape: tablets, tall phones, the rest.
class DynamicAspect : public Component {
  public:
    float defaultAspect = 0.f;  // 0 turns it off
    float xAspect = 0.f;
    float tabletAspect = 0.f;
    // The aspect for a screen aspect ratio (width / height).
    float AspectFor(float screenAspect) const;
    void Update() override;
};

// Grows an object from initScale to targetScale in targetTime seconds after it is enabled.
class AutoScaler : public Component {
  public:
    float initScale = 0.1f;
    float targetScale = 1.f;
    float targetTime = 1.5f;
    float currentTime = 0.f;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
};

}  // namespace td
