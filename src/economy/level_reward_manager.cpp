/*
 * Looks up a level's reward in a loaded table and pays it to the system that holds it: coins and
 * arenas to the wallet, keys to the chest, other items to the shop. LevelRewardManager clamps the
 * level and picks the entry, and LevelReward::Claim pays by type. Separately, Update follows the
 * wallet's level and prepares the texts for the next reward.
 */
#include "economy/level_reward_manager.h"

#include <algorithm>
#include <map>

#include "economy/player_wallet.h"
#include "economy/shop_manager.h"
#include "foundation/data.h"
#include "platform/json_reader.h"

namespace td {

TD_JSON_ENUM(LevelReward::RewardType, {"COINS", LevelReward::RewardType::COINS},
             {"CAR", LevelReward::RewardType::CAR}, {"BOWLER", LevelReward::RewardType::BOWLER},
             {"MAP", LevelReward::RewardType::MAP}, {"AVATAR", LevelReward::RewardType::AVATAR},
             {"FLAG", LevelReward::RewardType::FLAG}, {"TALONS", LevelReward::RewardType::TALONS})
TD_JSON_FIELDS(LevelReward, winsForLevel, type, number, sprite)

namespace {
void Invalid(LevelReward::RewardType t, int id) {
    Log::Error(
        Str("Level reward ", json_reader::EnumName(t), " names item ", id, ", which the catalogue lacks"));
}

}  // namespace

void LevelReward::Claim() const {
    PlayerWallet* wallet = PlayerWallet::Current();
    const ShopManager* shop = ShopManager::Instance;
    // Stays true for coins and keys, which carry an amount and no item id to check.
    bool given = true;
    switch (type) {
        case RewardType::COINS:
            if (wallet) wallet->AddFinalCoins(number, "level_reward");
            break;
        case RewardType::MAP:
            given = wallet && wallet->UnlockArena(number, ContentUnlockSource::Level);
            break;
        case RewardType::TALONS:
            if (LevelRewardManager::addTalons)
                LevelRewardManager::addTalons(number);
            else
                Data::Set("GatchaTalons", Data::GetInt("GatchaTalons", 0) + number);
            break;
        case RewardType::CAR:
        case RewardType::BOWLER:
        case RewardType::AVATAR:
        case RewardType::FLAG:
            // For these types number is a catalogue id, and kind() translates the type for the
            // shop.
            given = shop && shop->UnlockItem(kind(), number, ContentUnlockSource::Level);
            break;
    }
    if (!given) Invalid(type, number);
}

RewardKind LevelReward::kind() const {
    using T = RewardType;
    static const std::map<T, RewardKind> kinds = {
        {T::COINS, RewardKind::Coins}, {T::CAR, RewardKind::Car},       {T::BOWLER, RewardKind::Bowler},
        {T::MAP, RewardKind::Map},     {T::AVATAR, RewardKind::Avatar}, {T::FLAG, RewardKind::Flag},
        {T::TALONS, RewardKind::Keys}};
    // at() throws for a type missing from the map, so a new RewardType needs an entry here as well
    // as a case in Claim.
    return kinds.at(type);
}

std::string LevelReward::AmountText() const {
    // A single coin or key shows no number: 1 gives "" and 2 gives "2".
    if ((type == RewardType::COINS || type == RewardType::TALONS) && number >= 2)
        return std::to_string(number);
    return "";
}

const LevelReward* LevelRewardManager::ForLevel(int level) const {
    if (rewards.empty()) return nullptr;
    // With 10 rewards, level 25 reads entry 9 and level -1 entry 0. The empty table is handled
    // first because std::clamp needs an upper bound not below the lower.
    const int last = static_cast<int>(rewards.size()) - 1;
    return &rewards[static_cast<size_t>(std::clamp(level, 0, last))];
}

void LevelRewardManager::Claim(int level) const {
    if (const LevelReward* r = ForLevel(level)) r->Claim();
}

void LevelRewardManager::UpdateDisplay(int level) {
    // Past the end of the table the clamp keeps showing the last reward, while the level texts go
    // on counting.
    const LevelReward* next = ForLevel(level + 1);
    rewardImage = next ? next->sprite : "";
    coinAmount = next ? next->AmountText() : "";
    currentLevelTop = std::to_string(level) + "\n<size=40%>LEVEL";
    nextLevelTop = std::to_string(level + 1) + "\n<size=40%>LEVEL";
}

void LevelRewardManager::Update() {
    if (PlayerWallet* wallet = PlayerWallet::Current()) UpdateDisplay(wallet->PlayerLevel());
}

bool LevelRewardManager::Load(const std::string& path) {
    // A level whose entry is damaged pays its defaults, so the levels after it keep their rewards.
    return json_reader::ReadListFile(path, "rewards", rewards);
}

}  // namespace td
