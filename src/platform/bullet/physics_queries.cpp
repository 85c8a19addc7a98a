// The static physics functions act on the world of the active scene.
#include <algorithm>

#include "platform/bullet/bullet_world.h"

namespace td {

// Null when the hit carries no collider, so a result that was not filled in can still be asked.
GameObject* RaycastHit::gameObject() const {
    return collider ? collider->gameObject() : nullptr;
}

// Without an active world the default settings answer.
Vector3 Physics::gravity() {
    BulletWorld* w = BulletWorld::Active();
    return w ? w->gravity() : PhysicsSettings().gravity;
}

// Dropped when no world is active; the value is not kept for a later one.
void Physics::SetGravity(const Vector3& g) {
    if (BulletWorld* w = BulletWorld::Active()) w->SetGravity(g);
}

// With no world this is a miss and `hit` is left as it was.
bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit, float maxDistance,
                      int layerMask, bool hitTriggers) {
    BulletWorld* w = BulletWorld::Active();
    return w && w->Raycast(origin, direction, hit, maxDistance, layerMask, hitTriggers);
}

bool Physics::Raycast(const Ray& ray, RaycastHit* hit, float maxDistance, int layerMask, bool hitTriggers) {
    return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, hitTriggers);
}

void Physics::RaycastFan(const Vector3& origin, std::span<const Vector3> directions, float maxDistance,
                         int layerMask, std::span<bool> hits, bool hitTriggers) {
    BulletWorld* w = BulletWorld::Active();
    // The caller's buffer is cleared here so that old results are not read as hits.
    if (!w) {
        std::fill(hits.begin(), hits.end(), false);
        return;
    }
    w->RaycastFan(origin, directions, maxDistance, layerMask, hits, hitTriggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                            bool hitTriggers) {
    BulletWorld* w = BulletWorld::Active();
    if (!w) return {};
    return w->RaycastAll(ray.origin, ray.direction, maxDistance, layerMask, hitTriggers);
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& center, float radius, int layerMask,
                                              bool hitTriggers) {
    BulletWorld* w = BulletWorld::Active();
    if (!w) return {};
    return w->OverlapSphere(center, radius, layerMask, hitTriggers);
}

// Callers speak of ignoring, the world of colliding, so the flag is turned round here and again in
// GetIgnoreLayerCollision.
void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (BulletWorld* w = BulletWorld::Active()) w->SetLayersCollide(a, b, !ignore);
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    BulletWorld* w = BulletWorld::Active();
    return w ? !w->LayersCollide(a, b) : false;
}

// Goes by the world the colliders are in, not the active one. Both must be in the same world;
// otherwise the request is dropped, not remembered.
void Physics::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
    if (!a || !b) return;
    BulletWorld* w = a->impl()->world;
    if (!w || w != b->impl()->world) return;
    w->IgnoreCollision(a->impl(), b->impl(), ignore);
}

void Physics::SyncTransforms() {
    if (BulletWorld* w = BulletWorld::Active()) w->SyncTransforms();
}

int LayerMask::NameToLayer(const std::string& name) {
    // An empty name would otherwise match any slot whose name is empty.
    if (name.empty()) return -1;
    BulletWorld* w = BulletWorld::Active();
    const auto& names = w ? w->settings().layerNames : DefaultLayerNames();
    // The lowest index wins when two layers share a name.
    for (int i = 0; i < kLayerCount; ++i)
        if (names[static_cast<size_t>(i)] == name) return i;
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    // The range test must come before the cast: -1 as a size_t would index far outside the table.
    if (layer < 0 || layer >= kLayerCount) return "";
    BulletWorld* w = BulletWorld::Active();
    const auto& names = w ? w->settings().layerNames : DefaultLayerNames();
    return names[static_cast<size_t>(layer)];
}

// Callers get the PhysicsSystem interface and own the world.
std::unique_ptr<PhysicsSystem> CreatePhysicsWorld(const PhysicsSettings& settings) {
    return std::make_unique<BulletWorld>(settings);
}

}  // namespace td
