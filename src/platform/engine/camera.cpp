/*
 * Converts between world, viewport and screen space from a camera's transform, field of view and
 * clip planes. Screen size and dpi are process-wide values read at each call, so a resize shows in
 * the next projection or ray. Cameras enter a shared list when constructed and leave it when
 * destroyed, and the search for the main camera walks that list instead of the scene.
 */
#include "platform/engine/camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/render.h"

namespace td {

namespace {
int gWidth = 1280, gHeight = 720;
float gDpi = 96.f;

// Every camera alive, in creation order: the main camera is asked for by every name tag every frame,
// and a scan of the whole scene for it cost more than the tags themselves.
std::vector<Camera*>& Cameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}
}  // namespace

Camera::Camera() {
    Cameras().push_back(this);
}

Camera::~Camera() {
    std::erase(Cameras(), this);
}

int Screen::width() {
    return gWidth;
}
int Screen::height() {
    return gHeight;
}
float Screen::dpi() {
    return gDpi;
}
void Screen::SetSize(int w, int h) {
    gWidth = std::max(1, w);
    gHeight = std::max(1, h);
}
void Screen::SetDpi(float d) {
    gDpi = d > 0 ? d : 96.f;
}

// NaN, infinity and anything up to 0.0001 become 0.0001: with a near plane of 0 the projection
// would give every point the same depth.
void Camera::SetNearClipPlane(float value) {
    nearClipPlane_ = (std::isfinite(value) && value > 1e-4f) ? value : 1e-4f;
}

float Camera::aspect() const {
    if (aspectOverride_ > 0) return aspectOverride_;
    return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
}

glm::mat4 Camera::viewMatrix() const {
    // The object's scale is left out, so a scaled parent can't distort the view.
    glm::mat4 world =
        glm::translate(glm::mat4(1.f), transform()->position()) * glm::mat4_cast(transform()->rotation());
    return glm::inverse(world);
}

glm::mat4 Camera::projectionMatrix() const {
    float fov = std::clamp(fieldOfView, 1.f, 179.f) * Deg2Rad;
    // Keeps the planes apart, as the projection divides by their distance: near 0.1 with far 0.05
    // gives far 0.2.
    float farPlane = std::max(farClipPlane, nearClipPlane_ * 2.f);
    return glm::perspectiveLH_NO(fov, aspect(), nearClipPlane_, farPlane);
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    glm::vec4 view = viewMatrix() * glm::vec4(world, 1.f);
    glm::vec4 clip = projectionMatrix() * view;
    // clip.w is the depth along the camera's +Z. A point level with the camera would divide by
    // zero, so it reports the centre; a point behind has negative z and mirrored x and y, so
    // callers need to check z.
    if (std::fabs(clip.w) < 1e-6f) return {0.5f, 0.5f, view.z};
    return {(clip.x / clip.w + 1.f) * 0.5f, (clip.y / clip.w + 1.f) * 0.5f, view.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    Vector3 v = WorldToViewportPoint(world);
    return {v.x * Screen::width(), v.y * Screen::height(), v.z};
}

Ray Camera::ViewportPointToRay(const Vector3& viewport) const {
    float tanHalf = std::tan(std::clamp(fieldOfView, 1.f, 179.f) * Deg2Rad * 0.5f);
    // At 60 degrees and 16:9, viewport (1, 0.5) becomes (0.577 * 1.778, 0, 1) = (1.026, 0, 1).
    Vector3 local((viewport.x * 2.f - 1.f) * tanHalf * aspect(), (viewport.y * 2.f - 1.f) * tanHalf, 1.f);
    Ray ray;
    ray.direction = Normalized(transform()->rotation() * local);
    ray.origin = transform()->position() + ray.direction * nearClipPlane_;
    return ray;
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const {
    return ViewportPointToRay({screen.x / Screen::width(), screen.y / Screen::height(), 0.f});
}

Camera* Camera::main() {
    Scene* scene = Scene::Active();
    if (!scene) return nullptr;
    Camera* best = nullptr;
    for (Camera* c : Cameras()) {
        if (c->scene() != scene || c->destroyRequested() || !c->isActiveAndEnabled()) continue;
        // A camera that draws into a texture (item previews) is never the main one.
        if (CameraTarget* t = c->GetComponent<CameraTarget>(); t && t->isActiveAndEnabled()) continue;
        // The strict comparison lets the camera created first win when depths are equal.
        if (!best || c->depth < best->depth) best = c;
    }
    return best;
}

}  // namespace td
