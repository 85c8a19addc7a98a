#include "match/game_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "economy/ads_manager.h"
#include "economy/gatcha_controller.h"
#include "economy/level_reward_manager.h"
#include "economy/shop_manager.h"
#include "economy/varnex_manager.h"
#include "foundation/coin_math.h"
#include "foundation/extensions.h"
#include "foundation/match_events.h"
#include "match/maps_manager.h"
#include "match/match_flow.h"
#include "match/match_game_link.h"
#include "match/powerup_manager.h"
#include "presentation/audio_manager.h"
#include "services/events_manager.h"
#include "vehicles/car_base.h"
#include "vehicles/cars_manager.h"
#include "vehicles/follow_camera.h"

namespace td {

namespace {
// Placeholders for panels the window code draws: the flow only needs to know what would be shown.
void ShowNotice(const std::string& text, float seconds) {
    if (GameManager::onNotice) return GameManager::onNotice(text, seconds);
    Log::Info(Str("Notice (", seconds, " s): ", text));
}

// The cars' view of this game.
MatchGameLink gameLink;
}  // namespace

void GameManager::Awake() {
    if (RegisterInstance()) {
        GameLink::Bind(&gameLink);
        PlayerWallet::Bind(this);
    }
    currentMatch.reset();
}

void GameManager::OnDestroy() {
    if (currentMatch) currentMatch.reset();
    if (Instance == this) GameLink::Unbind(&gameLink);
    PlayerWallet::Unbind(this);
}

void GameManager::Start() {
    if (MatchFlow* flow = MatchFlow::Instance) flow->menuOpen = true;
    LoadProfile();
    InitializeGame();
    // A level-up earned but never confirmed (the game quit with its dialog open) is offered again:
    // the stored streak still equals the next level's.
    if (WinStreak() > 0 && WinStreak() == WinStreakForLevel())
        if (MatchFlow* flow = MatchFlow::Instance) flow->OpenDialog(Dialog::LevelUp);
    if (RewardedVideo::isDailyRewardDue && RewardedVideo::isDailyRewardDue())
        if (MatchFlow* flow = MatchFlow::Instance) flow->OpenDialog(Dialog::DailyReward);
    AssertSelectedAvalible();
}

void GameManager::LoadProfile() {
    selectedBowler = Data::GetInt("selectedBowler", 0);
    selectedCarModel = Data::GetInt("selectedCarModel", 0);
    selectedFlag = Data::GetInt("selectedFlag", 0);
    selectedArena = Data::GetString("selectedArena", "map01");
    currentPoints = 0;
    totalPoints = Data::GetInt("totalPoints", 0);
    totalDisplayedPoints = totalPoints;
    currentPlayerExp = Data::GetInt("currentPlayerExp", 0);
    currentPlayerLevel = Data::GetInt("currentPlayerLevel", 1);
    // A stored selection beyond its catalogue (an authoring slip, a damaged store) is treated like an
    // item that is not owned.
    if (ShopManager* shop = ShopManager::Instance) {
        if (selectedCarModel < 0 || static_cast<size_t>(selectedCarModel) >= shop->shopCars.size())
            selectedCarModel = 0;
        if (selectedBowler < 0 || static_cast<size_t>(selectedBowler) >= shop->shopBowlers.size())
            selectedBowler = 0;
        if (selectedFlag < 0 || static_cast<size_t>(selectedFlag) >= shop->shopFlags.size()) selectedFlag = 0;
    }
}

// Properties kept only in the key-value store.
std::string GameManager::currentPlayerName() const {
    return Data::GetString("currentPlayerName", "Player");
}
void GameManager::SetCurrentPlayerName(const std::string& name) {
    Data::Set("currentPlayerName", name);
}
int GameManager::currentPlayerAvatarId() const {
    return Data::GetInt("AvatarId", 0);
}
const ShopAvatarModel* GameManager::currentPlayerAvatar() const {
    ShopManager* shop = ShopManager::Instance;
    if (!shop || shop->shopAvatars.empty()) return nullptr;
    const int id = currentPlayerAvatarId();
    if (id < 0 || static_cast<size_t>(id) >= shop->shopAvatars.size()) return &shop->shopAvatars.front();
    return &shop->shopAvatars[static_cast<size_t>(id)];
}
int GameManager::WinStreak() const {
    return Data::GetInt("WinStreak", 0);
}
void GameManager::SetWinStreak(int value) {
    Data::Set("WinStreak", static_cast<int32_t>(value));
}
int GameManager::GlobalKills() const {
    return Data::GetInt("GlobalKills", 0);
}
void GameManager::SetGlobalKills(int value) {
    Data::Set("GlobalKills", static_cast<int32_t>(value));
}
DateTime GameManager::nextBoostTime() const {
    return Data::GetDateTime("NextBoostTime", Data::MinDateTime());
}
void GameManager::SetNextBoostTime(DateTime value) {
    Data::SetDateTime("NextBoostTime", value);
}
int GameManager::MaxSC() const {
    return Data::GetInt("MaxSC", 0);
}
int GameManager::SpentSC() const {
    return Data::GetInt("SpentSC", 0);
}
int GameManager::playCount() const {
    return Data::GetInt("PlayCount", 0);
}
void GameManager::SetPlayCount(int value) {
    Data::Set("PlayCount", static_cast<int32_t>(value));
}

int GameManager::WinStreakForLevel() const {
    LevelRewardManager* rewards = LevelRewardManager::Instance;
    const LevelReward* r = rewards ? rewards->ForLevel(currentPlayerLevel + 1) : nullptr;
    return r ? r->winsForLevel : 3;
}

void GameManager::AddCoins(int points) {
    Data::Transaction batch(false);  // one write for both counters (this runs on every kill)
    currentPoints = coin_math::Add(currentPoints, IsCashBoosted() ? int64_t{points} * 2 : points);
    Data::Set("currentPoints", static_cast<int32_t>(currentPoints));
    Data::Set("totalPoints", static_cast<int32_t>(totalPoints));
}

void GameManager::AddFinalCoins(int points, const std::string& source) {
    if (points < 0) {
        Log::Warning(Str("AddFinalCoins was asked to bank ", points, " coins; nothing is banked"));
        points = 0;
    }
    totalPoints = coin_math::Add(totalPoints, points);
    currentPoints = 0;
    Data::Set("currentPoints", static_cast<int32_t>(currentPoints));
    Data::Set("totalPoints", static_cast<int32_t>(totalPoints));
    Data::Set("MaxSC", static_cast<int32_t>(std::max(MaxSC(), totalPoints)));
    Analytics::EventsManager::PlayerEarnCoins(points, source);
}

void GameManager::TakeCoins(int points) {
    // Spending never raises the balance, whatever a price came to.
    if (points <= 0) return;
    totalPoints = coin_math::Add(totalPoints, -int64_t{points});
    Data::Set("SpentSC", coin_math::Add(SpentSC(), points));
    Data::Set("totalPoints", static_cast<int32_t>(totalPoints));
}

bool GameManager::UnlockArena(int id, ContentUnlockSource source) {
    MapsManager* maps = MapsManager::Instance;
    return maps && UnlockEntry(maps->maps, id, source, &Analytics::EventsManager::MapUnlock);
}

void GameManager::Notice(const std::string& text, float seconds) {
    // Only where the screens show notices: a chest with no video to show says nothing in the log.
    if (onNotice) onNotice(text, seconds);
}

void GameManager::AddXp(int) {
    Data::Transaction batch(false);
    Data::Set("currentPlayerExp", static_cast<int32_t>(currentPlayerExp));
    Data::Set("currentPlayerLevel", static_cast<int32_t>(currentPlayerLevel));
}

void GameManager::SetPlayerAvatar(int id) {
    Data::Set("AvatarId", static_cast<int32_t>(id));
}

void GameManager::LevelUp() {
    SetWinStreak(0);
    currentPlayerLevel = coin_math::Add(currentPlayerLevel, 1);
    Data::Set("currentPlayerLevel", static_cast<int32_t>(currentPlayerLevel));
    Analytics::EventsManager::PlayerLevelUp(currentPlayerLevel);
    if (LevelRewardManager* rewards = LevelRewardManager::Instance) rewards->Claim(currentPlayerLevel);
    CheckAvailableMaps();
}

void GameManager::CheckAvailableMaps() {
    MapsManager* maps = MapsManager::Instance;
    if (!maps) return;
    for (const Map& m : maps->maps)
        if (m.minLevel <= currentPlayerLevel && !m.IsAvalible()) m.SetIsAvalible(true);
}

void GameManager::ActivateBoost() {
    const auto now = std::chrono::system_clock::now();
    if (nextBoostTime() > now) {
        ShowNotice("How did you even click this?", 2.f);
        return;
    }
    if (VarnexManager::IsOn()) {
        const int cost = VarnexManager::Instance ? VarnexManager::Instance->boosterCost : 1000;
        if (totalPoints >= cost) {
            TakeCoins(cost);
            afterBoosterAd(true);
        }
        return;
    }
    RewardedVideo::Show("booster", [](bool result) {
        if (GameManager::Instance) GameManager::Instance->afterBoosterAd(result);
    });
}

void GameManager::afterBoosterAd(bool result) {
    if (MatchFlow* flow = MatchFlow::Instance) flow->menuOpen = true;
    if (onBoostAnswered) onBoostAnswered();
    if (!result) return;
    boostActiveTime = 300.f;
    const auto cooldown = std::chrono::minutes(VarnexManager::IsOn() ? 10 : 6);
    SetNextBoostTime(std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        std::chrono::system_clock::now() + cooldown));
    AdsManager::Report("cash");
}

std::string GameManager::FormatBoostTime(float seconds) {
    const int whole = std::max(0, static_cast<int>(seconds));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d", whole / 60, whole % 60);
    return buf;
}

void GameManager::HandleBoost(float unscaledDelta) {
    if (playCount() < 3 || state == GameState::Dead) {
        boostButtonOpen = false;
        return;
    }
    if (IsCashBoosted()) {
        boostActiveTime -= unscaledDelta;
        boostButtonOpen = true;
        boostText = FormatBoostTime(boostActiveTime);
        return;
    }
    boostText.clear();
    const bool ready = nextBoostTime() <= std::chrono::system_clock::now();
    const int cost = VarnexManager::Instance ? VarnexManager::Instance->boosterCost : 1000;
    boostButtonOpen = ready && (!VarnexManager::IsOn() || totalPoints >= cost);
}

void GameManager::StartCountingSound() {
    if (countingSound_) return;
    countingSound_ = true;
    AudioManager::PlaySfx(nullptr, "coinsCountingStart", true);
    AudioSource* loop = AudioManager::PlayEditableSfx("coinsCountingLoop");
    if (!loop) return;  // no such sound: the counter counts silently
    auto* fade = loop->gameObject()->AddComponent<SfxCoinsFade>();
    fade->source = loop;
    fade->gameMgr = true;
    fade->playing = true;
    countingFade_ = fade;
}

void GameManager::StopCountingSound() {
    if (!countingSound_) return;
    countingSound_ = false;
    if (SfxCoinsFade* fade = countingFade_.get()) fade->playing = false;  // fades out and goes
    countingFade_.reset();
}

void GameManager::UpdateCoinCounter(float delta) {
    if (totalDisplayedPoints == totalPoints) {
        coinCounterCarry = 0.f;
        StopCountingSound();
        return;
    }
    if (totalDisplayedPoints < totalPoints) StartCountingSound();
    // Fractions add up across frames: at 60 frames a second one frame's share of 20 coins is 0.33.
    coinCounterCarry += std::max(0.f, delta) * static_cast<float>(coinsIncreasePerSecond);
    const int step = static_cast<int>(coinCounterCarry);
    coinCounterCarry -= static_cast<float>(step);
    if (totalDisplayedPoints < totalPoints)
        totalDisplayedPoints = std::min(totalPoints, totalDisplayedPoints + step);
    else if (totalDisplayedPoints > totalPoints)
        totalDisplayedPoints = std::max(totalPoints, totalDisplayedPoints - step);
}

void GameManager::Update() {
    HandleBoost(Time::unscaledDeltaTime());
    UpdateCoinCounter(Time::deltaTime());
    gatchaButtonOpen = currentPlayerLevel > 1;
    powerupButtonOpen = currentPlayerLevel > 2;
    coinCounterOpen = state == GameState::Menu || state == GameState::OtherMenu ||
                      (VarnexManager::IsOn() && state == GameState::Dead);
    // The chest's own panel shows keys, not coins, outside the Varnex edition.
    if (!VarnexManager::IsOn() && GatchaController::Instance && GatchaController::Instance->panelOpen)
        coinCounterOpen = false;
}

void GameManager::AssertSelectedAvalible() {
    if (VarnexManager::IsOn()) return;
    ShopManager* shop = ShopManager::Instance;
    if (!shop) return;
    // A selection that is not owned (or not in the catalogue) falls back to the first entry.
    auto keepOwned = [&](int& selected, const auto& list, const char* key) {
        if (const auto* item = Extensions::TryAt(list, selected); item && item->IsAvalible()) return;
        selected = 0;
        if (CarBase* car = playerCar.get()) car->RenderCar(selectedCarModel);
        Data::Set(key, static_cast<int32_t>(selected));
    };
    keepOwned(selectedBowler, shop->shopBowlers, "selectedBowler");
    keepOwned(selectedCarModel, shop->shopCars, "selectedCarModel");
}

void GameManager::InitializeGame() {
    if (currentMatch) currentMatch->Terminate();
    // A car left from an earlier menu scene goes too: there is one player car at a time.
    if (CarBase* old = playerCar.get(); old && !old->destroyRequested()) old->Erase();
    playerCar.reset();

    selectedArena = Data::GetString("selectedArena", "map01");
    if (MapsManager* maps = MapsManager::Instance) {
        if (!maps->FindMap(selectedArena) && !maps->maps.empty()) {
            Log::Warning(Str("The stored arena \"", selectedArena, "\" is not in the catalogue; using \"",
                             maps->maps.front().mapCode, "\""));
            selectedArena = maps->maps.front().mapCode;
        }
        maps->LoadMap(selectedArena);
        if (LoadedMapObject* arena = maps->loadedMap.get(); arena && onArenaPlaced) onArenaPlaced(*arena);
    }
    CarBase* car = CarsManager::Instance ? CarsManager::Instance->SpawnCar(true) : nullptr;
    if (!car) {
        Log::Error("The player's car could not be spawned");
        return;
    }
    car->isPlayer = true;
    playerCar = car;
    car->RenderCar(selectedCarModel);
    if (CamFollow* cam = CamFollow::Instance) cam->target = car->gameObject();
}

void GameManager::AfterMatch(bool won, int place, int coins) {
    MatchFlow* flow = MatchFlow::Instance;
    bool dialogOpened = false;
    if (place >= 0 && place <= 2) {
        SetWinStreak(coin_math::Add(WinStreak(), 1));
    } else if (WinStreak() > 0) {
        if (flow)
            flow->OpenDialog(Dialog::StreakReset);
        else
            SetWinStreak(0);
        dialogOpened = true;
    }
    if (WinStreak() == WinStreakForLevel()) {
        if (flow)
            flow->OpenDialog(Dialog::LevelUp);
        else
            LevelUp();
        dialogOpened = true;
    }
    Analytics::EventsManager::GameEnd(won, place, coins);
    if (RewardedVideo::isDailyRewardDue && RewardedVideo::isDailyRewardDue()) {
        if (flow) flow->OpenDialog(Dialog::DailyReward);
        return;
    }
    if (!dialogOpened && RewardedVideo::showRateUs) RewardedVideo::showRateUs();
}

bool GameManager::ProposePowerup() {
    const int stock = PowerupManager::GetCount(PowerupType::CHAINSAW) +
                      PowerupManager::GetCount(PowerupType::MACHINEGUN) +
                      PowerupManager::GetCount(PowerupType::SHIELD);
    if (stock == 0) return false;
    if (MatchFlow* flow = MatchFlow::Instance) flow->OpenDialog(Dialog::PowerupOffer);
    state = GameState::Idle;
    return true;
}

void GameManager::ActivatePowerup(PowerupType type) {
    const int count = PowerupManager::GetCount(type);
    if (count == 0) return;
    const Powerup* entry = PowerupManager::Instance ? PowerupManager::Instance->GetPowerup(type) : nullptr;
    CarBase* car = playerCar.get();
    // The stock is spent only when the powerup can really be applied: without a catalogue entry or a
    // car there is nothing to give, and the player keeps the powerup.
    if (!entry || !car) {
        Log::Warning(Str("Powerup ", PowerupTypeName(type), " could not be applied; the stock is kept"));
        return;
    }
    PowerupManager::SetCount(type, count - 1);
    if (MatchFlow* flow = MatchFlow::Instance) flow->CloseDialog(Dialog::PowerupOffer);
    state = GameState::Playing;
    car->ApplyPowerup(*entry);
}

}  // namespace td
