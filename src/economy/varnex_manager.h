#pragma once
// The store edition switch: in the Varnex edition coin prices replace every rewarded video.
#include "platform/engine.h"

namespace td {

class VarnexManager : public SingletonComponent<VarnexManager> {
  public:
    bool isOn = true;
    int reviveCost = 50;
    int boosterCost = 1000;
    int gatchaCost = 300;
    int keepLevelCost = 50;
    int powerupCost = 50;

    // isOn of the instance; the default edition when there is none.
    static bool IsOn() { return Instance ? Instance->isOn : true; }

    void Awake() override { RegisterInstance(); }
};

}  // namespace td
