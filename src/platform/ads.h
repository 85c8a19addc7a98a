#pragma once
// Rewarded video as game code sees it: a provider that is initialised once, answers whether a video
// can be shown, shows one with a placement name and reports what happened through events. Events
// arrive on the main thread, in whatever order the provider produces them. Providers: the desktop's
// own clips (services/local_video_ads.h) and a scripted one for tests (platform/headless/).
#include <functional>
#include <memory>
#include <string>

namespace td {

struct RewardedVideoEvents {
    std::function<void()> opened;
    std::function<void()> started;
    std::function<void()> ended;     // the video played to its end
    std::function<void()> rewarded;  // the reward is earned
    std::function<void()> closed;
    std::function<void()> showFailed;
    std::function<void(bool)> availabilityChanged;

    // Raises one event; an unset one does nothing.
    static void Raise(const std::function<void()>& event) {
        if (event) event();
    }
};

class RewardedVideoProvider {
  public:
    virtual ~RewardedVideoProvider() = default;
    // `appKey` is the network's application key (a setting; empty when none); `consent` allows
    // personalised videos.
    virtual void Initialize(const std::string& appKey, bool consent, RewardedVideoEvents events) = 0;
    virtual void SetConsent(bool consent) = 0;
    virtual bool IsAvailable() = 0;
    // An empty placement shows without one.
    virtual void Show(const std::string& placement) = 0;
    virtual void SetPaused(bool paused) = 0;
    // Called every frame with the real time that passed (providers that keep time of their own).
    virtual void Update(double realSeconds) { (void)realSeconds; }
    // Whether showing needs the internet (the game then checks connectivity first).
    virtual bool needsConnectivity() const { return false; }
};

}  // namespace td
