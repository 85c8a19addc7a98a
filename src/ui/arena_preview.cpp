#include "ui/arena_preview.h"

namespace td {

bool ArenaPreview::Show(const Map& map) {
    Image* image = gameObject()->GetComponent<Image>();
    auto found = pictures_.find(map.mapCode);
    if (found == pictures_.end()) {
        if (map.mapPreview.empty() || !Templates::Has(map.mapPreview)) return false;
        // One stage at a time: a picture left half-made is made again when next shown.
        EndStage();
        GameObject* stage = Templates::Instantiate(map.mapPreview, stagePosition, IdentityRotation(), nullptr,
                                                   gameObject()->scene());
        CameraTarget* camera = stage ? stage->GetComponentInChildren<CameraTarget>(true) : nullptr;
        if (!camera) {
            if (stage) DestroyImmediate(stage);
            return false;
        }
        Entry entry;
        entry.target = std::make_shared<RenderTexture>();
        entry.target->width = textureWidth;
        entry.target->height = textureHeight;
        camera->target = entry.target;
        found = pictures_.emplace(map.mapCode, entry).first;
        stage_ = stage;
        stageCode_ = map.mapCode;
        stageFrame_ = Time::frameSerial();
    }
    if (image) {
        image->sprite = Sprite::FromTexture(found->second.target->color, "arenaPreview");
        image->color = Color{1.f, 1.f, 1.f, 1.f};
    }
    return true;
}

RenderTexturePtr ArenaPreview::Picture(const std::string& mapCode) const {
    auto it = pictures_.find(mapCode);
    return it == pictures_.end() ? nullptr : it->second.target;
}

void ArenaPreview::LateUpdate() {
    // The frame in which the stage was built has drawn it; the picture stays in its texture.
    if (stage_ && Time::frameSerial() > stageFrame_) {
        pictures_[stageCode_].drawn = true;
        Destroy(stage_.get());
        stage_.reset();
    }
}

void ArenaPreview::EndStage() {
    if (GameObject* s = stage_.get()) {
        // Not drawn yet: forget the picture, so the next Show builds it again.
        if (!pictures_[stageCode_].drawn) pictures_.erase(stageCode_);
        DestroyImmediate(s);
    }
    stage_.reset();
}

void ArenaPreview::OnDisable() {
    EndStage();
}

void ArenaPreview::OnDestroy() {
    EndStage();
}

}  // namespace td
