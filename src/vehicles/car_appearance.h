#pragma once
// The drawing side of a car's look, kept to a few calls so the renderer connects in one place.
#include <memory>
#include <string>

#include "platform/engine.h"

namespace td {

// Gives `target` the named model in `color`. Does nothing until the renderer installs itself.
void ApplyModel(GameObject& target, const std::string& model, Color color);
inline void (*applyModelHook)(GameObject& target, const std::string& model, Color color) = nullptr;

// A material copy made for one flag display: the display's base material with the flag's picture.
struct FlagMaterial {
    std::string baseMaterial;
    std::string texture;
    FlagMaterial(std::string base, std::string tex) : baseMaterial(std::move(base)), texture(std::move(tex)) {
        ++live;
    }
    ~FlagMaterial() { --live; }
    FlagMaterial(const FlagMaterial&) = delete;
    FlagMaterial& operator=(const FlagMaterial&) = delete;
    // Copies alive now: every copy belongs to exactly one display and dies with it.
    static inline int live = 0;
};

// A flag display on a car. It owns the material copy it was given and releases it with itself (and
// when it is given a new one), so re-rendering a car leaves no copies behind.
class FlagDisplay : public Component {
  public:
    std::string baseMaterial = "flag";
    void SetMaterial(std::unique_ptr<FlagMaterial> m) { material_ = std::move(m); }
    const FlagMaterial* material() const { return material_.get(); }
    void OnDestroy() override { material_.reset(); }

  private:
    std::unique_ptr<FlagMaterial> material_;
};

}  // namespace td
