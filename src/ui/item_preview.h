#pragma once
// A live 3D picture of one catalogue model for a screen: a small stage far outside the arena with its
// own camera drawing into a texture, which this object's image shows. The model turns slowly and is
// fitted to a fixed size. The stage is active only while this object is, so a closed screen costs no
// drawing.
#include <string>

#include "platform/render.h"
#include "platform/ui.h"

namespace td {

// Turns its object about the world up axis (the garage's and the chest's models).
class SelectCarObjBtn : public Component {
  public:
    float rotSpeed = 30.f;  // degrees per second
    void Update() override;
};

class ItemPreview : public Component {
  public:
    static constexpr int kLayer = 21;  // drawn only by preview cameras
    int textureSize = 320;
    float fitSize = 2.2f;  // length of the model's bounds diagonal after the fit
    float rotSpeed = 30.f;
    Color background{0.16f, 0.18f, 0.24f, 1.f};
    Vector3 cameraEuler{18.f, 0.f, 0.f};  // the camera looks at the model from a little above

    // Shows the named model in `color` (replacing the one shown); an empty name clears it.
    GameObject* Show(const std::string& model, Color color);
    void Clear();
    GameObject* model() const { return model_.get(); }
    GameObject* stage() const { return stage_.get(); }
    const RenderTexturePtr& target() const { return target_; }

    // Scale that brings bounds of the given size to `fitSize`; 1 when the size is empty or not finite.
    static float FitScale(const Bounds& bounds, float fitSize);
    // The bounds of every renderer below `object` (empty bounds when there is none).
    static Bounds RendererBounds(GameObject& object);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void LateUpdate() override;

  private:
    void EnsureStage();
    void Fit();
    Ref<GameObject> stage_;
    Ref<GameObject> pivot_;
    Ref<GameObject> model_;
    RenderTexturePtr target_;
    static inline int stages_ = 0;
};

}  // namespace td
