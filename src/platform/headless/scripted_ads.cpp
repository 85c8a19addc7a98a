/*
 * Plays scripted ad events against a clock that Update advances. Show loads a script and restarts
 * the clock; events that have come due are then raised through the callbacks given to Initialize.
 */
#include "platform/headless/scripted_ads.h"

#include <algorithm>

namespace td {

void ScriptedAds::Show(const std::string& placement) {
    placements.push_back(placement);
    if (scripts.empty()) return;
    // The index stops at the last script: with two, shows use 0, 1, 1 and so on.
    const auto& script = scripts[std::min(shows_, scripts.size() - 1)];
    ++shows_;
    clock_ = 0.0;
    pending_ = script;
    // Stable, so steps with equal delays keep their scripted order.
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const Step& a, const Step& b) { return a.after < b.after; });
    Update(0.0);  // events due at once arrive during the show call, as some networks do
}

void ScriptedAds::Update(double realSeconds) {
    clock_ += realSeconds;
    // The small allowance absorbs rounding: ten steps of 0.1 add up to just under 1.0.
    while (!pending_.empty() && pending_.front().after <= clock_ + 1e-9) {
        const Event e = pending_.front().event;
        // Removed before delivery, since a handler may call Show and replace the queue.
        pending_.erase(pending_.begin());
        Deliver(e);
    }
}

void ScriptedAds::Deliver(Event e) {
    switch (e) {
        case Event::Opened:
            RewardedVideoEvents::Raise(events_.opened);
            break;
        case Event::Started:
            RewardedVideoEvents::Raise(events_.started);
            break;
        case Event::Ended:
            RewardedVideoEvents::Raise(events_.ended);
            break;
        case Event::Rewarded:
            RewardedVideoEvents::Raise(events_.rewarded);
            break;
        case Event::Closed:
            RewardedVideoEvents::Raise(events_.closed);
            break;
        case Event::ShowFailed:
            RewardedVideoEvents::Raise(events_.showFailed);
            break;
    }
}

}  // namespace td
