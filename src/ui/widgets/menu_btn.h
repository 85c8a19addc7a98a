#pragma once
// Plays the menu click sound when its button is clicked.
#include "platform/ui.h"

namespace td {

class MenuBtn : public Component {
  public:
    void Awake() override;
};

}  // namespace td
