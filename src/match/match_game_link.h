#pragma once
// MatchGameLink: the match as the cars see it (GameLink), answered from the game manager, the running
// match, the shop and powerup catalogues, the kill zone and the arena's props. The game manager binds
// it while it exists.
#include "vehicles/game_link.h"

namespace td {

class MatchGameLink : public GameLink {
  public:
    bool IsPlaying() const override;
    bool IsMenu() const override;
    int PlayerLevel() const override;
    void PlayerDied() override;
    int SelectedCarModel() const override;
    int SelectedBowler() const override;
    int SelectedFlag() const override;
    std::string SelectedArena() const override;
    float DamageDelayTime() const override;
    int ChainModVal() const override;
    float TimeLeft() const override;
    float GameTime() const override;
    float RespawnLockMult() const override;
    CarBase* PlayerCar() const override;
    const std::vector<std::unique_ptr<MatchPlayer>>* Players() const override;
    void AddCoins(int amount) override;
    void AddXp(int amount) override;
    void AddGlobalKill() override;
    int PlayerKillGold() const override;
    int PropKillGold() const override;
    std::optional<float> ZoneRadius() const override;
    float ZoneKillTime() const override;
    const std::vector<ShopCarModel>& Cars() const override;
    const std::vector<ShopBowlerModel>& Bowlers() const override;
    const std::vector<ShopFlagModel>& Flags() const override;
    const Powerup* GetPowerup(PowerupType type) const override;
    std::vector<const Powerup*> BasicPowerups() const override;
    bool IsDrop(GameObject* object) const override;
    std::optional<float> PropCoinChance(GameObject* object) const override;
    int PropRewardXp(GameObject* object) const override;
    std::optional<float> StuntTime(GameObject* object) const override;
    void DevLevelUp() override;
    void DevTakeTime(float seconds) override;
    void DevAddCoins(int amount) override;
};

}  // namespace td
