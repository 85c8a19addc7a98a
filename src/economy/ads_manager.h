#pragma once
// AdsManager: the bookkeeping of rewarded videos that earned their reward. It keeps the lifetime count
// ("totalAds") and a count per context ("RewardedCount" + context), reports each video to analytics,
// and in the global counting mode ("GreedyUnlockAds" 0) unlocks every car and ball whose video
// threshold the lifetime count has reached. The Varnex edition shows no videos, so nothing counts.
//
// Every caller of a rewarded video reports here when its handler got true:
//   AdsManager::Report("continue" | "payout" | "cash" | "gatcha" | "unlock");
// Videos for powerups are not reported.
#include <string>

#include "platform/engine.h"

namespace td {

class AdsManager : public SingletonComponent<AdsManager> {
  public:
    int totalAds = 0;

    void ShowedRewarded(const std::string& context);
    static int GetRewarded(const std::string& context);
    static void AddRewarded(const std::string& context);
    void ScanForNewUnlocks() const;
    // ShowedRewarded on the instance, when there is one.
    static void Report(const std::string& context);

    void Awake() override;
};

}  // namespace td
