#pragma once
// CarScaler: makes the car and its ball bigger as the car's growth rises, smaller when it falls.
#include "platform/engine.h"

namespace td {

class CarBase;

class CarScaler : public Component {
  public:
    Ref<CarBase> car;
    float ballScalePerKill = 0.f;
    float baseBallScale = 1.f;
    float baseCarScale = 1.f;
    float lastCarScale = -1.f;
    float lastBowlerScale = -1.f;
    float carScaleAgainstBallScale = 0.1f;
    bool forceUpdateScale = false;
    float maxBallScale = 1.f;
    float maxCarScale = 2.f;
    // Where a grown ball sits on its link, in the link's space.
    Vector3 ballConnectedAnchor{0.02f, 0.f, 0.f};

    // The car's growth; 0 in the menu, without a match or without a record.
    float kills() const;
    float ballScale() const { return baseBallScale + ballScalePerKill * kills(); }
    float carScale() const { return baseCarScale + ballScalePerKill * carScaleAgainstBallScale * kills(); }

    void Awake() override;
    void Update() override;
};

}  // namespace td
