#pragma once
// What the game reports outward: a listener on analytics events and the rewarded-video service. The
// services code installs the video hooks; without them no video is available.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace td {

// Every analytics event the game reports (Analytics::EventsManager), with its parameters as text, whether
// or not consent lets it out: a listener for tests and tools. Nothing is sent from here.
struct MatchEvents {
    using Params = std::vector<std::pair<std::string, std::string>>;
    static inline std::function<void(const std::string& event, const Params& params)> analytics;
};

// Rewarded videos: availability and showing with a placement; the handler gets true only when the
// reward was earned.
struct RewardedVideo {
    static inline std::function<bool()> isAvailable;
    static inline std::function<void(const std::string& placement, std::function<void(bool)> onFinished)>
        show;
    // The daily reward and the rate-us offer live elsewhere; the after-match step asks through these.
    static inline std::function<bool()> isDailyRewardDue;
    static inline std::function<void()> showRateUs;

    static bool Available() { return isAvailable && show && isAvailable(); }
    // False when no video could be shown; the handler then never runs.
    static bool Show(const std::string& placement, std::function<void(bool)> onFinished) {
        if (!Available()) return false;
        show(placement, std::move(onFinished));
        return true;
    }
};

}  // namespace td
