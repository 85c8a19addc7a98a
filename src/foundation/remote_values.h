#pragma once
// The remote tuning values the match and the shop read, with their defaults while remote configuration is absent.
namespace td {

struct RemoteValues {
    static constexpr int kDefaultRoundTime = 60;
    // The match length in seconds; a value below 1 s (a hostile or broken remote value) gives the default.
    static int RoundTime();
    static int PlayerKillGold();
    static int PropKillGold();
    static float CarCoinPriceMultipler();
    static float CarAdPriceMultipler();
    static float BowlerCoinPriceMultipler();
    static float BowlerAdPriceMultipler();
    static int ConstAdAmounts();
    static int GreedyUnlockAds();
    static int CarAds();
    static int BowlerAds();
    static bool ProposeRate();
    // The names the vehicles read.
    static int playerKillGold() { return PlayerKillGold(); }
    static int propKillGold() { return PropKillGold(); }
};

}  // namespace td
