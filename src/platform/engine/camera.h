#pragma once
// Screen size and perspective cameras: the projection math every backend and the game share.
// A camera looks along its +Z; viewport points run from (0, 0) bottom left to (1, 1) top right with z
// the distance in front of the camera.
#include <glm/mat4x4.hpp>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace td {

class Screen {
  public:
    static int width();
    static int height();
    static float dpi();
    // Set by the window backend (drawable size); headless runs keep 1280x720.
    static void SetSize(int width, int height);
    static void SetDpi(float dpi);
};

class Camera : public Component {
  public:
    Camera();
    ~Camera() override;
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    float fieldOfView = 60.f;  // vertical, degrees
    float farClipPlane = 1000.f;
    Color backgroundColor = Color::FromHex(0x6fa8dc);
    int depth = 0;

    float nearClipPlane() const { return nearClipPlane_; }
    // The near plane is kept strictly positive.
    void SetNearClipPlane(float value);
    float aspect() const;
    // Overrides the screen's aspect (render-to-texture); 0 follows the screen.
    void SetAspectOverride(float aspect) { aspectOverride_ = aspect; }

    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix() const;
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Ray ViewportPointToRay(const Vector3& viewport) const;
    Ray ScreenPointToRay(const Vector3& screen) const;

    // The enabled camera with the lowest depth in the active scene (the main camera).
    static Camera* main();

  private:
    float nearClipPlane_ = 0.1f;
    float aspectOverride_ = 0.f;
};

}  // namespace td
