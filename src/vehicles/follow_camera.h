#pragma once
// CamFollow: moves the game's cameras along their fixed viewing direction after the player's car,
// backing away as the car grows, with a closer framing in the main menu.
#include <memory>
#include <vector>

#include "foundation/animate_float.h"
#include "platform/engine.h"

namespace td {

class CamFollow : public SingletonComponent<CamFollow> {
  public:
    Ref<GameObject> target;
    std::vector<Ref<Camera>> cameras;
    float distance = 18.f;
    float menuDistance = 10.f;
    float rotation = -90.f;
    float heightAngle = 55.f;
    float distancePerKill = 0.5f;
    float maxDistance = 5.f;
    float cameraLength = 20.f;
    // The near plane never comes closer than this: at the close play distances D - cameraLength / 2
    // is negative, and a near plane at almost 0 leaves the depth buffer no precision, so ground
    // markings flicker through the ground.
    float minNearClipPlane = 0.1f;
    float distancePerSecond = 4.f;
    float targetDistance = 0.f;
    float currentDistance = 0.f;
    bool freezePlane = false;
    Vector3 menuOffset{0.f};

    // The menu offset weight: 1 in the menu, 0 in play; each change takes 0.3 s of real time.
    std::unique_ptr<AnimateFloat> menuOffsetProgress;

    // The camera position for distance D, offset weight k and target position T.
    Vector3 Placement(float D, float k, const Vector3& T) const;
    static float MenuAspectFactor(float aspect);

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
};

}  // namespace td
