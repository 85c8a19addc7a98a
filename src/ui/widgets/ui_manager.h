#pragma once
// Holds the revive timer screen for the code that opens it.
#include "platform/engine.h"
#include "ui/animate_ui.h"

namespace td {

class UIManager : public SingletonComponent<UIManager> {
  public:
    Ref<AnimateUI> gameover;
    void Awake() override { RegisterInstance(); }
};

}  // namespace td
