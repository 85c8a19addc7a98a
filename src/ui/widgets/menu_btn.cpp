#include "ui/widgets/menu_btn.h"

#include "presentation/audio_manager.h"

namespace td {

void MenuBtn::Awake() {
    if (auto* button = GetComponent<Button>()) {
        Ref<GameObject> self(gameObject());
        button->onClick.AddListener([self] { AudioManager::PlaySfx(self.get(), "menuClick"); });
    }
}

}  // namespace td
