/*
 * Shows rewarded videos through a bound provider and turns its events, which can arrive in
 * different orders, into at most one result per show for the finish handlers. The provider must be
 * bound before Start, which hands it the event callbacks. showRewardedVideo resets the state and
 * takes a new show number; the reward, close and failure events then move rewardedState on, and
 * two delayed coroutines settle the shows where an event is missing. Every result passes through
 * InvokeFinish.
 */
#include "services/ad_manager.h"

#include "foundation/data.h"
#include "foundation/match_events.h"
#include "platform/audio.h"
#include "services/social_manager.h"
#include "ui/small_dialogs.h"

namespace td {

namespace {

std::shared_ptr<RewardedVideoProvider>& BoundProvider() {
    static std::shared_ptr<RewardedVideoProvider> provider;
    return provider;
}

// Tokens count up from 1 and are not reused, even after the list is cleared, so an old token
// cannot remove a newer handler.
struct FinishList {
    std::vector<std::pair<int, AdManager::FinishHandler>> handlers;
    int next = 1;
};
FinishList& Finish() {
    static FinishList list;
    return list;
}

}  // namespace

void AdManager::BindProvider(std::shared_ptr<RewardedVideoProvider> provider) {
    BoundProvider() = std::move(provider);
}

RewardedVideoProvider* AdManager::provider() {
    return BoundProvider().get();
}

int AdManager::AddVideoAdFinish(FinishHandler handler) {
    const int token = Finish().next++;
    Finish().handlers.emplace_back(token, std::move(handler));
    return token;
}

void AdManager::RemoveVideoAdFinish(int token) {
    std::erase_if(Finish().handlers, [token](const auto& h) { return h.first == token; });
}

void AdManager::clearVideoAdFinishAction() {
    Finish().handlers.clear();
}

size_t AdManager::videoAdFinishCount() {
    return Finish().handlers.size();
}

// Returns false without calling the handler when no video can be shown. Otherwise it first drops
// all other finish handlers, so only this one gets the result.
bool AdManager::ShowWithHandler(const std::string& adPlacement, FinishHandler handler) {
    AdManager* ads = Instance;
    if (!ads || !ads->isRewardedVideoAvailable(true)) return false;
    clearVideoAdFinishAction();
    // The handler needs its own token to remove itself, but the token exists only once it has been
    // added. The shared int is filled in before the show starts, so even a fake ad that answers
    // immediately finds the right value.
    auto token = std::make_shared<int>(0);
    *token = AddVideoAdFinish([token, handler = std::move(handler)](bool result) {
        RemoveVideoAdFinish(*token);
        if (handler) handler(result);
    });
    ads->showRewardedVideo(adPlacement);
    return true;
}

void AdManager::Awake() {
    if (!RegisterInstance(true)) return;
    RewardedVideo::isAvailable = [] { return Instance && Instance->isRewardedVideoAvailable(false); };
    RewardedVideo::show = [](const std::string& placement, std::function<void(bool)> onFinished) {
        ShowWithHandler(placement, std::move(onFinished));
    };
}

void AdManager::OnDestroy() {
    if (!isRegistered()) return;
    // Without this, a manager destroyed during a video would leave the game muted.
    ResumeGameAudio();
    RewardedVideo::isAvailable = nullptr;
    RewardedVideo::show = nullptr;
}

void AdManager::Start() {
    if (!isRegistered()) return;
    adConsent = Data::GetInt("AllowPersonalAds", 0) == 1;
    RewardedVideoProvider* p = provider();
    if (!p) return;
    RewardedVideoEvents e;
    // The callbacks look up Instance when they run instead of capturing this, so an event that
    // arrives after the manager is gone does nothing.
    e.opened = [] {
        if (Instance) Instance->OnOpened();
    };
    e.started = [] {};
    e.ended = [] {
        if (Instance) Instance->OnEnded();
    };
    e.rewarded = [] {
        if (Instance) Instance->OnRewarded();
    };
    e.closed = [] {
        if (Instance) Instance->OnClosed();
    };
    e.showFailed = [] {
        if (Instance) Instance->OnShowFailed();
    };
    e.availabilityChanged = [](bool available) {
        if (Instance) Instance->rewardedVideoAvailability = available;
    };
    p->Initialize(appKey, adConsent, std::move(e));
}

void AdManager::Update() {
    if (RewardedVideoProvider* p = provider(); p && isRegistered()) p->Update(Time::unscaledDeltaTime());
}

void AdManager::OnApplicationPause(bool paused) {
    if (RewardedVideoProvider* p = provider(); p && isRegistered()) p->SetPaused(paused);
}

void AdManager::setAdConsent(bool val) {
    adConsent = val;
    if (RewardedVideoProvider* p = provider()) p->SetConsent(val);
}

bool AdManager::isRewardedVideoAvailable(bool showMsg) {
    if (fakeAds) return true;
    RewardedVideoProvider* p = provider();
    const bool available = p && p->IsAvailable();
    if (!available && showMsg) InfoScreen::OpenWithMessage("No available ads!\nTry later!", 1.5f);
    return available;
}

void AdManager::showRewardedVideo(const std::string& adPlacement) {
    wasEndVideoEvent = false;
    rewardedState = RewardedState::Unknown;
    // Waits started for an earlier show compare their number with this one and give up if it has
    // moved on.
    ++show_;
    Log::Info(Str("Rewarded video shown for \"", adPlacement, "\""));
    // Fake ads answer inside this call, before any sound is muted.
    if (fakeAds) {
        InvokeFinish(true);
        return;
    }
    RewardedVideoProvider* p = provider();
    if (!p) {
        InvokeFinish(false);
        return;
    }
    PauseGameAudio();
    p->Show(adPlacement);
}

void AdManager::OnOpened() {
    isVideoShowing = true;
}

void AdManager::OnEnded() {
    wasEndVideoEvent = true;
}

// A reward before the close is only noted, and OnClosed delivers it once the video is gone. A
// reward after the close is delivered at once. After a failure it changes nothing.
void AdManager::OnRewarded() {
    if (SocialManager* social = SocialManager::Instance) social->sendSocialEvent("rewarded_shown");
    if (rewardedState == RewardedState::ClosedFirst) {
        rewardedState = RewardedState::Success;
        InvokeFinish(true);
    } else if (rewardedState == RewardedState::Unknown) {
        rewardedState = RewardedState::Success;
    }
}

void AdManager::OnShowFailed() {
    if (SocialManager* social = SocialManager::Instance) social->sendSocialEvent("rewarded_failed");
    rewardedState = RewardedState::Failed;
    // Some networks never close a show that failed: the answer and the game's sound must not wait
    // for a close that does not come.
    StartCoroutine(FailAfterNoClose(show_));
}

void AdManager::OnClosed() {
    isVideoShowing = false;
    ResumeGameAudio();
    switch (rewardedState) {
        case RewardedState::Failed:
            InvokeFinish(false);
            break;
        case RewardedState::Success:
            InvokeFinish(true);
            break;
        // The reward may still follow the close, so the answer waits for closedFirstWait.
        case RewardedState::Unknown:
            rewardedState = RewardedState::ClosedFirst;
            StartCoroutine(DeliverAfterClose(show_));
            break;
        case RewardedState::ClosedFirst:
            break;
    }
}

Routine AdManager::DeliverAfterClose(long show) {
    co_await WaitForSecondsRealtime{closedFirstWait};
    // If no reward came during the wait, a video that reported its end still counts as earned.
    if (show == show_ && rewardedState == RewardedState::ClosedFirst) InvokeFinish(wasEndVideoEvent);
}

Routine AdManager::FailAfterNoClose(long show) {
    co_await WaitForSecondsRealtime{closedFirstWait};
    // Does nothing if a close has already answered this show; otherwise it does the close's work
    // itself.
    if (show != show_ || deliveredShow_ == show_) co_return;
    isVideoShowing = false;
    ResumeGameAudio();
    InvokeFinish(false);
}

void AdManager::InvokeFinish(bool result) {
    // One result per show: a rewarded event after the close fallback already answered grants nothing
    // more, whether or not the handlers removed themselves.
    if (deliveredShow_ == show_) {
        Log::Info("A late result of a rewarded video that was already answered is ignored");
        return;
    }
    deliveredShow_ = show_;
    Log::Info(result ? "Rewarded video earned" : "Rewarded video not earned");
    // Handlers may remove themselves while they run, so the loop goes over a copy.
    auto handlers = Finish().handlers;
    for (auto& [token, handler] : handlers)
        if (handler) handler(result);
}

void AdManager::PauseGameAudio() {
    AudioBackend& audio = Audio::backend();
    // Sound that was already muted is left alone and the flag stays false, so ResumeGameAudio will
    // not undo a mute set elsewhere.
    if (audio.masterMute()) return;
    audio.SetMasterMute(true);
    audioPausedByUs_ = true;
}

void AdManager::ResumeGameAudio() {
    if (!audioPausedByUs_) return;
    audioPausedByUs_ = false;
    Audio::backend().SetMasterMute(false);
}

}  // namespace td
