#include "economy/level_reward_manager.h"

#include <algorithm>

#include "economy/shop_manager.h"
#include "foundation/data.h"
#include "match/game_manager.h"
#include "match/maps_manager.h"
#include "match/match_events.h"
#include "platform/json_reader.h"
#include "services/events_manager.h"

namespace td {

TD_JSON_ENUM(LevelReward::RewardType, {"COINS", LevelReward::RewardType::COINS},
             {"CAR", LevelReward::RewardType::CAR}, {"BOWLER", LevelReward::RewardType::BOWLER},
             {"MAP", LevelReward::RewardType::MAP}, {"AVATAR", LevelReward::RewardType::AVATAR},
             {"FLAG", LevelReward::RewardType::FLAG}, {"TALONS", LevelReward::RewardType::TALONS})
TD_JSON_FIELDS(LevelReward, winsForLevel, type, number, sprite)

namespace {
std::string_view TypeName(LevelReward::RewardType t) {
    for (const auto& [name, type] : TdJsonEnumNames(t))
        if (type == t) return name;
    return "?";
}

bool InRange(int id, size_t size) {
    return id >= 0 && static_cast<size_t>(id) < size;
}

void Invalid(LevelReward::RewardType t, int id) {
    Log::Error(Str("Level reward ", TypeName(t), " names item ", id, ", which the catalogue lacks"));
}
}  // namespace

void LevelReward::Claim() const {
    ShopManager* shop = ShopManager::Instance;
    switch (type) {
        case RewardType::COINS:
            if (GameManager* gm = GameManager::Instance) gm->AddFinalCoins(number, "level_reward");
            break;
        case RewardType::CAR:
            if (!shop || !InRange(number, shop->shopCars.size())) return Invalid(type, number);
            shop->shopCars[static_cast<size_t>(number)].SetIsAvalible(true);
            Analytics::EventsManager::CarUnlock(number, ContentUnlockSource::Level);
            break;
        case RewardType::BOWLER:
            if (!shop || !InRange(number, shop->shopBowlers.size())) return Invalid(type, number);
            shop->shopBowlers[static_cast<size_t>(number)].SetIsAvalible(true);
            Analytics::EventsManager::BowlerUnlock(number, ContentUnlockSource::Level);
            break;
        case RewardType::MAP: {
            MapsManager* maps = MapsManager::Instance;
            if (!maps || !InRange(number, maps->maps.size())) return Invalid(type, number);
            maps->maps[static_cast<size_t>(number)].SetIsAvalible(true);
            Analytics::EventsManager::MapUnlock(number, ContentUnlockSource::Level);
            break;
        }
        case RewardType::AVATAR:
            if (!shop || !InRange(number, shop->shopAvatars.size())) return Invalid(type, number);
            shop->shopAvatars[static_cast<size_t>(number)].SetIsAvalible(true);
            Analytics::EventsManager::AvatarUnlock(number, ContentUnlockSource::Level);
            break;
        case RewardType::FLAG:
            if (!shop || !InRange(number, shop->shopFlags.size())) return Invalid(type, number);
            shop->shopFlags[static_cast<size_t>(number)].SetIsAvalible(true);
            Analytics::EventsManager::FlagUnlock(number, ContentUnlockSource::Level);
            break;
        case RewardType::TALONS:
            if (LevelRewardManager::addTalons)
                LevelRewardManager::addTalons(number);
            else
                Data::Set("GatchaTalons", Data::GetInt("GatchaTalons", 0) + number);
            break;
    }
}

std::string LevelReward::AmountText() const {
    if ((type == RewardType::COINS || type == RewardType::TALONS) && number >= 2)
        return std::to_string(number);
    return "";
}

const LevelReward* LevelRewardManager::ForLevel(int level) const {
    if (rewards.empty()) return nullptr;
    const int last = static_cast<int>(rewards.size()) - 1;
    return &rewards[static_cast<size_t>(std::clamp(level, 0, last))];
}

void LevelRewardManager::Claim(int level) const {
    if (const LevelReward* r = ForLevel(level)) r->Claim();
}

void LevelRewardManager::UpdateDisplay(int level) {
    const LevelReward* next = ForLevel(level + 1);
    rewardImage = next ? next->sprite : "";
    coinAmount = next ? next->AmountText() : "";
    currentLevelTop = std::to_string(level) + "\n<size=40%>LEVEL";
    nextLevelTop = std::to_string(level + 1) + "\n<size=40%>LEVEL";
}

void LevelRewardManager::Update() {
    if (GameManager* gm = GameManager::Instance) UpdateDisplay(gm->currentPlayerLevel);
}

bool LevelRewardManager::Load(const std::string& path) {
    // A level whose entry is damaged pays its defaults, so the levels after it keep their rewards.
    return json_reader::ReadListFile(path, "rewards", rewards);
}

}  // namespace td
