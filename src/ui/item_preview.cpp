/*
 * Builds a private stage on first need and keeps one model on it at a time. Show makes sure that
 * the stage exists, removes the old model, builds the new one under the turning pivot and has Fit
 * scale and centre it; the stage's camera renders into target_, whose colour texture the object's
 * Image displays. The stage follows its owner when that is enabled, disabled or destroyed. Awake
 * has to run before the stage is built, because it creates the render target.
 */
#include "ui/item_preview.h"

#include <cmath>

#include "vehicles/car_appearance.h"

namespace td {

namespace {
// The preview camera's mask admits this one layer, so a child left on another layer would be
// missing from the picture.
void SetLayer(GameObject& o) {
    o.layer = ItemPreview::kLayer;
    for (Transform* child : o.transform()->children())
        SetLayer(*child->gameObject());
}
}  // namespace

// Unscaled time keeps the model turning when game time is slowed or stopped.
void SelectCarObjBtn::Update() {
    transform()->RotateAround(transform()->position(), vec3::up, rotSpeed * Time::unscaledDeltaTime());
}

// The diagonal of the full size is what gets fitted: extents of (1.5, 0, 2) give a size of (3, 0,
// 4) and a length of 5, so a fitSize of 2.2 yields 0.44.
float ItemPreview::FitScale(const Bounds& bounds, float fitSize) {
    const float length = glm::length(bounds.extents * 2.f);
    // A model with no size (nothing drawn yet, or degenerate) keeps its own scale.
    if (!std::isfinite(length) || length < 1e-4f) return 1.f;
    const float scale = fitSize / length;
    return std::isfinite(scale) ? scale : 1.f;
}

Bounds ItemPreview::RendererBounds(GameObject& object) {
    Bounds b;
    bool any = false;
    for (MeshRenderer* r : object.GetComponentsInChildren<MeshRenderer>(true)) {
        if (!r->mesh) continue;
        // The first bounds replace the default ones instead of joining them, so the default centre
        // does not stretch the result.
        const Bounds rb = r->worldBounds();
        if (!any)
            b = rb;
        else
            b.Encapsulate(rb);
        any = true;
    }
    return b;
}

void ItemPreview::Awake() {
    target_ = std::make_shared<RenderTexture>();
    target_->width = target_->height = textureSize;
}

// The public settings are read here once. Later changes to the background, angles, texture size or
// turning speed do not reach an existing stage; a new fitSize affects the next fit but not the
// camera's distance.
void ItemPreview::EnsureStage() {
    if (stage_) return;
    Scene* scene = gameObject()->scene();
    // Each stage far from the arena and from the others, beyond the main camera's far plane.
    const float x = 4000.f + 100.f * static_cast<float>(stages_++ % 64);
    // The places run from 4000 to 10300 in steps of 100, then start again.
    GameObject* stage = scene->CreateGameObject("previewStage");
    stage->transform()->SetPosition(Vector3(x, 0.f, 0.f));
    GameObject* pivot = scene->CreateGameObject("previewPivot", stage->transform());
    pivot->layer = kLayer;
    pivot->AddComponent<SelectCarObjBtn>()->rotSpeed = rotSpeed;
    GameObject* camObject = scene->CreateGameObject("previewCamera", stage->transform());
    auto* cam = camObject->AddComponent<Camera>();
    cam->fieldOfView = 30.f;
    cam->farClipPlane = 40.f;
    cam->backgroundColor = background;
    cam->depth = 50;
    auto* t = camObject->AddComponent<CameraTarget>();
    target_->width = target_->height = textureSize;
    t->target = target_;
    t->layerMask = 1u << kLayer;
    // Looking at the stage's centre from the front (the models face +Z) and a little above.
    const float distance = fitSize * 2.6f;
    // The half turn puts the camera on the +Z side. With the default values it stands 2.2 * 2.6 =
    // 5.72 units away, well within the far plane of 40.
    const Quaternion look = Euler(Vector3(cameraEuler.x, 180.f + cameraEuler.y, 0.f));
    camObject->transform()->SetLocalRotation(look);
    camObject->transform()->SetLocalPosition(look * Vector3(0.f, 0.f, -distance));
    stage_ = stage;
    pivot_ = pivot;
    // The owner may already have been enabled or disabled before the stage existed, so its present
    // state is copied.
    stage->SetActive(gameObject()->activeInHierarchy());
    if (Image* image = gameObject()->GetComponent<Image>()) {
        image->sprite = Sprite::FromTexture(target_->color, "preview");
        image->color = Color{1.f, 1.f, 1.f, 1.f};
    }
}

GameObject* ItemPreview::Show(const std::string& modelName, Color color) {
    EnsureStage();
    Clear();
    if (modelName.empty() || !pivot_) return nullptr;
    GameObject* m = gameObject()->scene()->CreateGameObject("previewModel", pivot_->transform());
    m->layer = kLayer;
    ApplyModel(*m, modelName, color);
    // Must follow ApplyModel, as only children that exist by now are reached.
    SetLayer(*m);
    model_ = m;
    Fit();
    return m;
}

void ItemPreview::Clear() {
    if (GameObject* m = model_.get()) DestroyImmediate(m);
    model_.reset();
}

void ItemPreview::Fit() {
    GameObject* m = model_.get();
    if (!m) return;
    // Measured at scale 1 in the rest pose, then scaled and centred on the pivot.
    m->transform()->SetLocalScale(vec3::one);
    m->transform()->SetLocalPosition(vec3::zero);
    // World bounds change as the pivot turns, so it is set upright for measuring and turned back
    // at the end; otherwise the scale would depend on the moment of the call.
    const Quaternion turn = pivot_ ? pivot_->transform()->rotation() : Quaternion(1.f, 0.f, 0.f, 0.f);
    if (pivot_) pivot_->transform()->SetRotation(Quaternion(1.f, 0.f, 0.f, 0.f));
    const float scale = FitScale(RendererBounds(*m), fitSize);
    m->transform()->SetLocalScale(Vector3(scale));
    // Measured again because scaling also moves the bounds' centre relative to the model's origin.
    // Putting that centre on the pivot makes the model turn about its own middle.
    const Bounds fitted = RendererBounds(*m);
    if (std::isfinite(fitted.center.x) && glm::length(fitted.extents) > 0.f)
        m->transform()->SetPosition(m->transform()->position() -
                                    (fitted.center - pivot_->transform()->position()));
    if (pivot_) pivot_->transform()->SetRotation(turn);
}

void ItemPreview::OnEnable() {
    if (GameObject* s = stage_.get()) s->SetActive(true);
}

void ItemPreview::OnDisable() {
    if (GameObject* s = stage_.get()) s->SetActive(false);
}

void ItemPreview::OnDestroy() {
    // The stage is created without a parent, so it has to be removed explicitly.
    if (GameObject* s = stage_.get()) Destroy(s);
    stage_.reset();
}

void ItemPreview::LateUpdate() {
    // Builds the stage even if Show was never called.
    if (!stage_) EnsureStage();
}

}  // namespace td
