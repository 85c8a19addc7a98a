#include "ui/widgets/menu_btn.h"

#include "presentation/audio_manager.h"

namespace td {

void MenuBtn::Awake() {
    if (auto* button = GetComponent<Button>()) {
        // A button has no place in the world: the click is heard at full volume, not faded by the
        // distance between the canvas and the camera.
        button->onClick.AddListener([] { AudioManager::PlaySfx(nullptr, "menuClick", true); });
    }
}

}  // namespace td
