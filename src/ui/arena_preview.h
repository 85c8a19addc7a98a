#pragma once
// The arena selector's picture of an arena, rendered from the arena itself: its picture-only model
// (the catalogue entry's `mapPreview` template) is built on a stage far outside the world, its camera
// draws it into a texture once, and the stage goes again. Each arena's picture is kept, so paging
// back and forth draws nothing more.
#include <map>
#include <string>

#include "match/map.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace td {

class ArenaPreview : public Component {
  public:
    int textureWidth = 512;
    int textureHeight = 240;
    // Where the stage stands: beyond the main camera's far plane and the item previews' stages.
    Vector3 stagePosition{-5000.f, 0.f, 0.f};

    // Shows the arena's picture on this object's image, rendering it first if it has none yet. False
    // when the arena has no picture model (the image then keeps the arena's colour).
    bool Show(const Map& map);
    // The picture of the arena with this code, or null before it was asked for.
    RenderTexturePtr Picture(const std::string& mapCode) const;
    // The stage being drawn this frame, or null.
    GameObject* stage() const { return stage_.get(); }

    void LateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    struct Entry {
        RenderTexturePtr target;
        bool drawn = false;
    };
    void EndStage();
    std::map<std::string, Entry> pictures_;
    Ref<GameObject> stage_;
    std::string stageCode_;
    unsigned long stageFrame_ = 0;
};

}  // namespace td
