#pragma once
// KillZone: the safe circle around the world origin. Its diameter shrinks linearly with the match clock
// from startSize to endSize; a car outside it for longer than killTime is destroyed (the car runs that
// rule and reads CurrentRadius).
#include "platform/engine.h"
#include "platform/render.h"

namespace td {

class KillZone : public SingletonComponent<KillZone> {
  public:
    float startSize = 25.f;
    float endSize = 0.f;
    float killTime = 5.f;
    // The wall's vertical scale; its model is sized against it.
    static constexpr float wallScaleY = 7.f;

    float CurrentRadius() const;
    // Sets the wall's scale from the clock: startSize in the menu, else by timeLeft / gameTime.
    void Resize();
    void OnStart() {}
    // Diameter for a fraction f of the match time left (clamped to be at least 0).
    float DiameterFor(float fractionLeft) const;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
};

// ZoneDirector: the guide line from the player's car to the nearest point of the circle while outside.
// It draws through the line renderer of its own object (none: it only keeps the points).
class ZoneDirector : public Component {
  public:
    float offsetSpeed = 1.f;
    float offset = 0.f;
    bool visible = false;
    Vector3 pointA{0.f};
    Vector3 pointB{0.f};
    Ref<LineRenderer> line;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void ShowLine(bool show);
};

}  // namespace td
