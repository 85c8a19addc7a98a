#pragma once
// The desktop's rewarded-video provider: no network, the game's own clips. A show plays one clip full
// screen with a countdown; the reward is earned when the clip has played to its end, and closing it
// early (the close button, or the back key) earns nothing. Clips come from the first folder that has
// any playable one, so clips the player puts into `videos/` of the data folder replace the built-in
// trailers.
#include <map>
#include <string>
#include <vector>

#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/render.h"

namespace td {

struct VideoAdStyle {
    int sortingOrder = 900;  // above every screen
    Color background{0.f, 0.f, 0.f, 1.f};
    std::string countdownPrefix = "Reward in ";
    float countdownSize = 44.f;
    Color countdownColor{1.f, 1.f, 1.f, 1.f};
    std::string closeText = "X";
    float closeSize = 96.f;
    Color closeColor{0.f, 0.f, 0.f, 0.55f};
};

class LocalVideoAds : public RewardedVideoProvider {
  public:
    explicit LocalVideoAds(std::vector<std::string> folders, VideoAdStyle style = {});

    void Initialize(const std::string& appKey, bool consent, RewardedVideoEvents events) override;
    void SetConsent(bool) override {}
    bool IsAvailable() override;
    void Show(const std::string& placement) override;
    void SetPaused(bool) override {}

    // The clips a show can play now, in the order they are offered.
    const std::vector<std::string>& clips() const { return clips_; }
    bool showing() const { return static_cast<bool>(view_); }
    // Ends the show: after the whole clip (the reward) or early (nothing).
    void Finish(bool reachedEnd);

  private:
    void Rescan();
    std::vector<std::string> folders_;
    VideoAdStyle style_;
    RewardedVideoEvents events_;
    std::vector<std::string> clips_;
    std::map<std::string, int> shown_;  // shows per clip, so every clip gets its turn
    Ref<GameObject> view_;
    bool scanned_ = false;
};

}  // namespace td
