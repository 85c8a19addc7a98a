#pragma once
// A text in the 3D world that rises, fades and goes away: the floating coin and hit texts.
#include <string>

#include "platform/render.h"

namespace td {

class TextFloat : public Component {
  public:
    Vector3 worldLocation{0.f};
    float timeMax = 1.f;
    float time = 0.f;
    float height = 1.f;

    void Init(const std::string& text, const Vector3& position);
    void Update() override;

  private:
    WorldLabel* label();
};

}  // namespace td
