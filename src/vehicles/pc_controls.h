#pragma once
// Developer shortcuts of desktop builds; active only when the program runs with --developer.
#include <string>
#include <utility>
#include <vector>

#include "platform/engine.h"

namespace td {

class PcControls : public Component {
  public:
    static inline bool enabled = false;

    std::vector<std::pair<int, int>> resolutions;
    Ref<GameObject> uiObject;
    std::string resolutionText;
    float resolutionShownUntil = -1.f;

    void Update() override;
    void showResolution(int width, int height);

    // Platform effects the shortcuts ask for; the program installs them.
    static inline void (*setResolution)(int width, int height) = nullptr;
    static inline void (*toggleAudioPause)() = nullptr;
    static inline void (*reloadFirstScene)() = nullptr;
};

}  // namespace td
