#pragma once
// AdManager: rewarded videos over the bound provider. It turns the provider's events, which arrive in
// either order, into exactly one result per show for the handlers of OnVideoAdFinish: true when the
// reward was earned. It outlives scene loads; a second copy removes itself.
//
// Callers go through RewardedVideo::Show (match/match_events.h), which this component serves: the
// handler is registered alone, removes itself when called, and receives at most one result per show.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ads.h"
#include "platform/engine.h"

namespace td {

enum class RewardedState { Unknown = 0, Success = 1, Failed = 2, ClosedFirst = 3 };

class AdManager : public SingletonComponent<AdManager> {
  public:
    // Every show succeeds at once and no provider is asked (tests and headless runs).
    bool fakeAds = false;
    // The network's application key: the "adsAppKey" setting, empty by default.
    std::string appKey;
    RewardedState rewardedState = RewardedState::Unknown;
    bool wasEndVideoEvent = false;
    bool isVideoShowing = false;
    bool rewardedVideoAvailability = false;
    bool adConsent = false;
    // Seconds a close waits for a late rewarded event (and a failed show for its close).
    float closedFirstWait = 0.5f;

    // The provider shows come from; the program binds one (none: no video is available).
    static void BindProvider(std::shared_ptr<RewardedVideoProvider> provider);
    static RewardedVideoProvider* provider();

    // The finish event: handlers by token.
    using FinishHandler = std::function<void(bool)>;
    static int AddVideoAdFinish(FinishHandler handler);
    static void RemoveVideoAdFinish(int token);
    static void clearVideoAdFinishAction();
    static size_t videoAdFinishCount();

    bool isRewardedVideoAvailable(bool showMsg);
    void showRewardedVideo(const std::string& adPlacement);
    void setAdConsent(bool val);
    bool IsVideoShowing() const { return isVideoShowing; }
    // The caller contract in one place: availability (with the notice), the handler alone on the
    // finish event, removing itself when called, then the show. False when nothing was shown.
    static bool ShowWithHandler(const std::string& adPlacement, FinishHandler handler);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

  private:
    void OnOpened();
    void OnEnded();
    void OnRewarded();
    void OnClosed();
    void OnShowFailed();
    void InvokeFinish(bool result);
    Routine DeliverAfterClose(long show);
    Routine FailAfterNoClose(long show);
    void PauseGameAudio();
    void ResumeGameAudio();

    long show_ = 0;
    long deliveredShow_ = 0;
    bool audioPausedByUs_ = false;
};

}  // namespace td
