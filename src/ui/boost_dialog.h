#pragma once
// BoostDialog: the offer of the coin boost, opened over the menu by the boost button. Its confirm
// button starts the boost (a video, or coins in the Varnex edition); the game manager closes it once
// the purchase is answered.
#include "ui/animate_ui.h"

namespace td {

class BoostDialog : public AnimateUI {
  public:
    static inline BoostDialog* Instance = nullptr;
    void Confirm();
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace td
