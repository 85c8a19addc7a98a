/*
 * Places every listed camera at one shared point each frame, after the cars have moved. LateUpdate
 * picks a wanted distance, eases currentDistance towards it, and has Placement turn distance, menu
 * weight and target position into a point. Rotation is left alone, so the cameras must already
 * look along the line they are moved on.
 */
#include "vehicles/follow_camera.h"

#include <algorithm>
#include <cmath>

#include "vehicles/game_link.h"

namespace td {

void CamFollow::Awake() {
    RegisterInstance();
}

void CamFollow::Start() {
    currentDistance = distance;
    menuOffsetProgress = std::make_unique<AnimateFloat>(1.f, 0.3f);
}

float CamFollow::MenuAspectFactor(float aspect) {
    if (aspect > 0.7f) return 0.9f;
    if (aspect < 0.51f) return 1.2f;
    return 1.f;
}

// The root term equals 1 / cos(a), so h is the ground part of D and D * sin(a) the height: 18 at
// 55 degrees gives about 10.3 back and 14.7 up. The 3.85 floor applies before the second k * O.y,
// so a negative offset can still go below it.
Vector3 CamFollow::Placement(float D, float k, const Vector3& T) const {
    const float a = heightAngle * Deg2Rad;
    const float h = D / std::sqrt(std::tan(a) * std::tan(a) + 1.f);
    const float r = rotation * Deg2Rad;
    const Vector3& O = menuOffset;
    const float y = std::max(3.85f, T.y + k * O.y + D * std::sin(a)) + k * O.y;
    const float x = T.x + 2.f * k * O.x + h * std::cos(r);
    const float z = T.z + 2.f * k * O.z + h * std::sin(r);
    return {x, y, z};
}

void CamFollow::LateUpdate() {
    const GameLink& game = GameLink::Current();
    targetDistance = distance;
    if (game.Players()) {
        const MatchPlayer* me = game.PlayerForCar(game.PlayerCar());
        const float growth = me ? static_cast<float>(me->phantomKills) : 0.f;
        // The cap also wins over the base distance: with the defaults 18 and 5 the target is 5.
        targetDistance = std::min(distance + distancePerKill * growth, maxDistance);
    }
    // The menu offset moves on the real clock, so it also moves while the game clock stands.
    if (!menuOffsetProgress) menuOffsetProgress = std::make_unique<AnimateFloat>(1.f, 0.3f);
    if (game.IsMenu()) {
        menuOffsetProgress->Set(1.f);
        const float aspect =
            static_cast<float>(Screen::width()) / static_cast<float>(std::max(1, Screen::height()));
        targetDistance = menuDistance * MenuAspectFactor(aspect);
    } else {
        menuOffsetProgress->Set(0.f);
    }

    // The 0.1 dead band means the distance may settle slightly short of its target.
    if (std::fabs(currentDistance - targetDistance) > 0.1f)
        currentDistance = MoveTowards(currentDistance, targetDistance, distancePerSecond * Time::deltaTime());

    GameObject* t = target.get();
    const Vector3 T = t ? t->transform()->position() : vec3::zero;
    const Vector3 placed = Placement(currentDistance, menuOffsetProgress->Current(), T);
    for (auto& cam : cameras) {
        Camera* c = cam.get();
        if (!c) continue;
        c->transform()->SetPosition(placed);
        if (!freezePlane) {
            // At distance 5 and length 20 this gives far 15 and near 0.1, not -5.
            c->farClipPlane = currentDistance + cameraLength * 0.5f;
            c->SetNearClipPlane(std::max(minNearClipPlane, currentDistance - cameraLength * 0.5f));
        }
    }
}

}  // namespace td
