#pragma once
// What the match reports outward: analytics events and the rewarded-video service. The services code
// installs the hooks; without them events go nowhere and no video is available.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "economy/shop_manager.h"

namespace td {

struct MatchEvents {
    using Params = std::vector<std::pair<std::string, std::string>>;
    static inline std::function<void(const std::string& event, const Params& params)> analytics;

    static void Send(const std::string& event, const Params& params = {}) {
        if (analytics) analytics(event, params);
    }
    static void GameStart() { Send("GameStart"); }
    static void GameEnd(bool won, int place, int coins) {
        Send("GameEnd",
             {{"won", won ? "1" : "0"}, {"place", std::to_string(place)}, {"coins", std::to_string(coins)}});
    }
    static void PlayerLevelUp(int level) { Send("PlayerLevelUp", {{"level", std::to_string(level)}}); }
    static void PlayerEarnCoins(int points, const std::string& source) {
        Send("PlayerEarnCoins", {{"points", std::to_string(points)}, {"source", source}});
    }
    static void GameRevive(int level) { Send("GameRevive", {{"level", std::to_string(level)}}); }
    static void PlayerKeepLevelProgress(int level) {
        Send("PlayerKeepLevelProgress", {{"level", std::to_string(level)}});
    }
    static void ContentUnlocked(const std::string& kind, const std::string& name,
                                ContentUnlockSource source) {
        static const char* kSources[] = {"Coins", "Level", "Gatcha", "Ads"};
        Send("ContentUnlocked",
             {{"kind", kind}, {"name", name}, {"source", kSources[static_cast<int>(source)]}});
    }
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
