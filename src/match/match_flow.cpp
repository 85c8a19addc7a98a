/*
 * Carries a match from the play press to the return to the menu by changing GameManager's state
 * and opening or closing dialogs through the bound panels. PressPlay builds the match and Update
 * runs its clock; the clock or the last bot's fall leads through EndMatch to the victory list,
 * while the player's death leads to a revive offer or the defeat list. CloseResults then opens the
 * coin overlay, and FinishCoinOverlay releases the match and reopens the menu, which leaving early
 * reaches directly. Steps that wait, and the revive answer, remember matchSerial_ and act only if
 * it and the expected state still hold.
 */
#include "match/match_flow.h"

#include <algorithm>

#include "economy/ads_manager.h"
#include "economy/leaderboard_manager.h"
#include "economy/shop_manager.h"
#include "economy/varnex_manager.h"
#include "foundation/coin_math.h"
#include "foundation/data.h"
#include "foundation/extensions.h"
#include "foundation/match_events.h"
#include "foundation/remote_values.h"
#include "foundation/utils.h"
#include "match/destructible.h"
#include "match/game_manager.h"
#include "match/kill_zone.h"
#include "match/powerup_manager.h"
#include "platform/json_reader.h"
#include "presentation/audio_manager.h"
#include "presentation/background_music.h"
#include "services/analytics_manager.h"
#include "services/events_manager.h"
#include "vehicles/car_base.h"
#include "vehicles/car_controller.h"
#include "vehicles/cars_manager.h"
#include "vehicles/game_link.h"

namespace td {

TD_JSON_ENUM(EndReason, {"none", EndReason::None}, {"time", EndReason::Time},
             {"last_car", EndReason::LastCar}, {"player_destroyed", EndReason::PlayerDestroyed})

const char* EndReasonName(EndReason reason) {
    return json_reader::EnumName(reason, "none");
}

const char* MatchFlow::EndText(EndReason reason) {
    // Time and None both fall out of the switch to the shared return, so an end reason that was
    // never set also reads "TIME OVER".
    switch (reason) {
        case EndReason::LastCar:
            return "LAST CAR STANDING";
        case EndReason::PlayerDestroyed:
            return "DESTROYED";
        case EndReason::Time:
        case EndReason::None:
            break;
    }
    return "TIME OVER";
}

namespace {
GameManager* GM() {
    return GameManager::Instance;
}

// The music steps back for a match-end sound and returns to full volume a little later.
void DuckMusicFor(float seconds) {
    if (BackgroundMusic* music = BackgroundMusic::Instance) music->SetVolume(0.3f);
    Utils::SetTimeout(
        [] {
            // Looked up again when the timer fires, because the music object may be gone by then.
            if (BackgroundMusic* music = BackgroundMusic::Instance) music->SetVolume(1.f);
        },
        seconds);
}
}  // namespace

void MatchFlow::Awake() {
    // The rewarded-video answers find the flow through Instance, so it has to be registered before
    // a video is requested.
    RegisterInstance();
}

ControlMode MatchFlow::CurrentControlMode() {
    if (CarController* controller = GameLink::PlayerController()) return controller->controlMode;
    // With no controller the stored setting decides, and a missing one counts as 1. The clamp
    // keeps a bad stored number within 0 to 2 before the cast, so a stored 7 becomes 2.
    return static_cast<ControlMode>(std::clamp(Data::GetInt("ControlMode", 1), 0, 2));
}

// These names are also part of the stored tutorial keys, such as TutorialMatches_Tap. Changing one
// would make that mode's tutorial appear again for players who have already seen it.
const char* MatchFlow::ControlModeName(ControlMode mode) {
    switch (mode) {
        case ControlMode::Joystick:
            return "Joystick";
        case ControlMode::Tap:
            return "Tap";
        case ControlMode::Swipe:
            return "Swipe";
    }
    return "Tap";
}

bool MatchFlow::IsOpen(Dialog d) const {
    // With no screen bound, no dialog counts as open, so the steps that first check IsOpen do
    // nothing.
    return panels && panels->IsOpen(d);
}

std::optional<Dialog> MatchFlow::Top() const {
    return panels ? panels->Top() : std::nullopt;
}

void MatchFlow::OpenDialog(Dialog d) {
    if (IsOpen(d)) return;
    if (!panels) {
        Log::Error("No screen to open a dialog of the match on");
        return;
    }
    panels->Open(d);
    if (d == Dialog::StreakReset) {
        Log::Info("opened reset dialog");
        // Cleared before the check below, because DeclineKeepStreak zeroes the streak only while
        // this is false. The panel is opened first for a similar reason: declining does nothing
        // unless the dialog is open. With a cost of 50, a player holding 49 points loses the
        // streak here, and one holding 50 keeps the choice.
        levelResetWatched = false;
        // In the Varnex edition a player who cannot pay for keeping the streak loses it at once.
        if (VarnexManager::IsOn() && GM() &&
            GM()->totalPoints < (VarnexManager::Instance ? VarnexManager::Instance->keepLevelCost : 50))
            DeclineKeepStreak();
    }
}

void MatchFlow::CloseDialog(Dialog d) {
    if (panels) panels->Close(d);
}

void MatchFlow::CloseTopDialog() {
    if (const std::optional<Dialog> top = Top()) Back(*top);
}

void MatchFlow::Back(Dialog d) {
    if (!IsOpen(d)) return;
    // There is no default case, so a new Dialog value needs its own entry here or the back key
    // will do nothing on it.
    switch (d) {
        case Dialog::PowerupOffer:
            DeclinePowerupOffer();
            break;
        case Dialog::LeaveMatch:
            PressBack();
            break;
        case Dialog::Revive:
            DeclineRevive();
            break;
        case Dialog::Defeat:
        case Dialog::Victory:
            CloseResults();
            break;
        case Dialog::CoinOverlay:
            ClaimCoins();
            break;
        case Dialog::StreakReset:
            DeclineKeepStreak();
            break;
        case Dialog::LevelUp:
            ConfirmLevelUp();
            break;
        case Dialog::DailyReward:
        case Dialog::RateUs:
            CloseDialog(d);
            break;
    }
}

void MatchFlow::OnDialogDestroyed(Dialog d) {
    GameManager* gm = GM();
    // While the scene is torn down the managers may be gone: a level-up not granted here stays
    // pending in the stored streak and is offered again at the next start.
    if (!gm) return;
    if (d == Dialog::LevelUp) {
        // Granted directly and not through ConfirmLevelUp, which does nothing once the dialog no
        // longer counts as open.
        gm->LevelUp();
        CloseDialog(Dialog::StreakReset);
    } else if (d == Dialog::StreakReset) {
        // A true flag means that keeping the streak has been paid for, so the streak survives. The
        // flag is then used up and cannot protect a later streak.
        if (!levelResetWatched) gm->SetWinStreak(0);
        levelResetWatched = false;
    }
}

void MatchFlow::ShowMessage(const std::string& text) {
    messages.push_back(text);
    // Keeps the newest 16 messages: the 17th pushes out the oldest.
    if (messages.size() > 16) messages.erase(messages.begin());
}

// Main menu.
bool MatchFlow::CanPlay() const {
    GameManager* gm = GM();
    // A dialog over the menu (streak, level-up, daily reward) covers the play button.
    return gm && menuOpen && !Top() && !gm->currentMatch && gm->state == GameState::Menu &&
           Time::time() >= playLockUntil;
}

bool MatchFlow::PressPlay() {
    GameManager* gm = GM();
    // CanPlay is false without a GameManager, so gm needs no further null check below.
    if (!CanPlay()) return false;
    gm->AssertSelectedAvalible();
    gm->SetPlayCount(coin_math::Add(gm->playCount(), 1));
    // Set before timeLeft is copied from it. The last-car check and the revive lock both compare
    // timeLeft with a share of this value.
    gm->gameTime = static_cast<float>(RemoteValues::RoundTime());
    // The first match in a control mode shows that mode's tutorial; the screen draws the hand.
    tutorialMode = CurrentControlMode();
    const std::string tutorialKey = std::string("TutorialMatches_") + ControlModeName(tutorialMode);
    tutorialDue = Data::GetInt(tutorialKey, 0) == 0;
    // Stored at the start of the match, so leaving early still counts as having seen this mode's
    // tutorial.
    if (tutorialDue) Data::Set(tutorialKey, 1);
    if (AnalyticsManager* analytics = AnalyticsManager::Instance) analytics->UpdateProperties();
    Analytics::EventsManager::GameStart();
    gm->currentMatch = std::make_unique<Match>();
    if (!gm->playerCar) {
        // Cars left from a menu scene that failed half-way go before the next physics step, so the
        // match starts clean.
        for (CarBase* old : gm->gameObject()->scene()->FindObjectsOfType<CarBase>(true))
            old->Erase();
        if (CarBase* car = CarsManager::Instance ? CarsManager::Instance->SpawnCar(true) : nullptr) {
            car->isPlayer = true;
            gm->playerCar = car;
            car->RenderCar(gm->selectedCarModel);
        }
    }
    // playerCar has to be settled by now, since Initialize enters that car as the player ahead of
    // the bots.
    gm->currentMatch->Initialize(gm->botsCount);
    gm->timeLeft = gm->gameTime;
    menuOpen = false;
    hudOpen = true;
    endReason = EndReason::None;
    coinsMultiplied = false;
    lastBankedCoins = 0;
    reviveAdRunning = false;
    ++matchSerial_;
    // Set before ProposePowerup, so that a state chosen during the offer, such as the Idle that
    // DeclinePowerupOffer ends, is not overwritten here.
    gm->state = GameState::Playing;
    if (KillZone* zone = KillZone::Instance) zone->OnStart();
    gm->ProposePowerup();
    if (!VarnexManager::IsOn()) {
        ShopManager* shop = ShopManager::Instance;
        CarBase* car = gm->playerCar.get();
        const ShopCarModel* model = shop ? Extensions::TryAt(shop->shopCars, gm->selectedCarModel) : nullptr;
        // A perk car starts with its own powerup, on top of the offer above. A missing car, shop
        // model or powerup entry just skips this step.
        if (car && model && model->isPerkCar) {
            PowerupManager* powerups = PowerupManager::Instance;
            if (const Powerup* p =
                    powerups ? Extensions::TryAt(powerups->powerups, model->initialPowerupIndex) : nullptr)
                car->ApplyPowerup(*p);
        }
    }
    return true;
}

void MatchFlow::ChoosePowerup(PowerupType type) {
    if (GameManager* gm = GM()) gm->ActivatePowerup(type);
}

void MatchFlow::DeclinePowerupOffer() {
    if (!IsOpen(Dialog::PowerupOffer)) return;
    CloseDialog(Dialog::PowerupOffer);
    // Only Idle goes back to Playing. Closing the offer in another state, such as Dead or
    // MatchEnd, must not set the match running again.
    if (GameManager* gm = GM(); gm && gm->state == GameState::Idle) gm->state = GameState::Playing;
}

void MatchFlow::PressBack() {
    GameManager* gm = GM();
    if (!gm) return;
    if (IsOpen(Dialog::LeaveMatch)) {
        // Back on the leave-match panel: while dead it only closes, otherwise it resumes.
        if (gm->state == GameState::Dead)
            CloseDialog(Dialog::LeaveMatch);
        else
            BackToGame();
        return;
    }
    if (gm->state == GameState::Playing) {
        // Idle stops the clock, because Update calls TickClock only while Playing. In other
        // states, with the panel closed, the back press is ignored.
        gm->state = GameState::Idle;
        OpenDialog(Dialog::LeaveMatch);
    }
}

void MatchFlow::BackToGame() {
    CloseDialog(Dialog::LeaveMatch);
    // Does not look at the current state, which is why PressBack handles Dead before it comes
    // here. Called while dead, this would set the clock running for a destroyed car.
    if (GameManager* gm = GM()) gm->state = GameState::Playing;
}

void MatchFlow::BackToMenu() {
    Log::Info("ExitGamePlay - BackToMenu");
    CloseDialog(Dialog::LeaveMatch);
    // A reason already set by a finished match is kept; only a match left before its end is given
    // this one.
    if (endReason == EndReason::None) endReason = EndReason::PlayerDestroyed;
    // Leaving counts as a loss in fifth place; the match's coins stay unbanked in currentPoints.
    FinishCoinOverlay(false, 5, 0, true);
}

// The player's death and the revive offer.
void MatchFlow::OnPlayerDeath() {
    AudioManager::PlaySfx(nullptr, "gameLostSfx", true);
    GameManager* gm = GM();
    // The caller must have set Dead already, otherwise the death has no effect beyond the sound
    // above.
    if (!gm || gm->state != GameState::Dead || !gm->currentMatch) return;
    hudOpen = false;
    CloseDialog(Dialog::PowerupOffer);
    CloseDialog(Dialog::LeaveMatch);
    DuckMusicFor(3.5f);
    AudioManager::PlaySfx(nullptr, "gameLostTimer", true);
    // One revive per match, and none near the end. With a gameTime of 120 and a respawnLockMult of
    // 0.25, a death with 30 seconds or less on the clock gets no offer.
    const bool locked =
        gm->currentMatch->hasPlayerUsedRespawn || gm->timeLeft <= gm->gameTime * gm->respawnLockMult;
    const int cost = VarnexManager::Instance ? VarnexManager::Instance->reviveCost : 50;
    if (locked || (VarnexManager::IsOn() && gm->totalPoints < cost)) {
        // Still Dead at this point, so this goes straight to the defeat list without showing the
        // offer.
        CloseRevive();
        return;
    }
    // The countdown stays off during the delay; ReviveOfferAfterDelay switches it on once the
    // dialog is open.
    reviveTimerRunning = false;
    StartCoroutine(ReviveOfferAfterDelay());
}

Routine MatchFlow::ReviveOfferAfterDelay() {
    const long serial = matchSerial_;
    co_await WaitForSeconds{reviveOfferDelay};
    GameManager* gm = GM();
    // During the wait the player may have left for the menu, or even started another match. Either
    // raises matchSerial_, so an old death cannot open an offer there.
    if (serial != matchSerial_ || !gm || gm->state != GameState::Dead) co_return;
    OpenDialog(Dialog::Revive);
    Log::Info("Initialized Game Over");
    // The full decision time counts from the opening of the dialog. With the default settings, an
    // unanswered offer turns into the defeat list about 7 seconds after the death: 2 of delay and
    // 5 of countdown.
    reviveTime = reviveMaxTime;
    reviveTimerRunning = true;
}

bool MatchFlow::ReviveOffered() const {
    if (!IsOpen(Dialog::Revive)) return false;
    if (VarnexManager::IsOn()) {
        // The price and its fallback of 50 have to match those in OnPlayerDeath and AcceptRevive,
        // or the screen would offer a revive that is then refused.
        const int cost = VarnexManager::Instance ? VarnexManager::Instance->reviveCost : 50;
        return GM() && GM()->totalPoints >= cost;
    }
    return RewardedVideo::Available();
}

bool MatchFlow::AcceptRevive() {
    GameManager* gm = GM();
    if (!gm || !gm->currentMatch || !IsOpen(Dialog::Revive)) return false;
    // Read at the next death, which then gets no offer. Setting it before the answer does not
    // block another try at this offer, because AcceptRevive does not check it.
    gm->currentMatch->hasPlayerUsedRespawn = true;
    // Captures only the serial and looks up the flow and manager when it runs, since a video can
    // outlast both.
    auto after = [serial = matchSerial_](bool result) {
        MatchFlow* flow = MatchFlow::Instance;
        GameManager* g = GameManager::Instance;
        if (!flow || !g) return;
        // Cleared first, because CloseRevive returns at once while it is true and a failed video
        // would then never reach the defeat list.
        flow->reviveAdRunning = false;
        // An answer that arrives after the match is over, or once the player is no longer down, revives
        // nobody.
        if (serial != flow->matchSerial_ || g->state != GameState::Dead || !g->currentMatch) return;
        if (!result) {
            flow->CloseRevive();
            return;
        }
        // Idle holds the clock during the countdown, and it is the state ResumeAfterCountdown
        // expects to find before it resumes play.
        g->state = GameState::Idle;
        // All four messages are added at once; the actual wait is the one in ResumeAfterCountdown.
        for (const char* t : {"<color=white>3", "<color=white>2", "<color=white>1", "<color=white>GO!!!"})
            flow->ShowMessage(t);
        flow->StartCoroutine(flow->ResumeAfterCountdown());
        if (CarBase* car = g->playerCar.get()) car->Respawn(false);
        flow->hudOpen = true;
        flow->CloseDialog(Dialog::Revive);
        Analytics::EventsManager::GameRevive(g->currentPlayerLevel);
        AdsManager::Report("continue");
    };
    if (VarnexManager::IsOn()) {
        const int cost = VarnexManager::Instance ? VarnexManager::Instance->reviveCost : 50;
        if (gm->totalPoints < cost) return false;
        gm->TakeCoins(cost);
        // Points need no video, so the answer handler runs at once with true and both ways of
        // paying share the same revive steps.
        after(true);
        return true;
    }
    reviveTimerRunning = false;
    // Set before Show, because the handler may run inside that call and clears this flag. Set
    // afterwards, it could stay true with no answer left to come, and the offer could not close.
    reviveAdRunning = true;
    if (!RewardedVideo::Show("play_revive", after)) {
        reviveAdRunning = false;
        reviveTimerRunning = true;  // no video: the countdown goes on
        return false;
    }
    return true;
}

Routine MatchFlow::ResumeAfterCountdown() {
    const long serial = matchSerial_;
    co_await WaitForSeconds{reviveCountdown};
    GameManager* gm = GM();
    // Play resumes only if this is still the same match and still Idle; a state set by something
    // else during the countdown is left alone.
    if (serial == matchSerial_ && gm && gm->state == GameState::Idle && gm->currentMatch) {
        gm->state = GameState::Playing;
        Log::Info("Revived: the match goes on");
    }
}

void MatchFlow::DeclineRevive() {
    CloseRevive();
}

// The common end of a declined, expired, failed or locked revive. Only a player who is still Dead
// goes on to the defeat list.
void MatchFlow::CloseRevive() {
    // While the revive video plays, the offer waits for its answer.
    if (reviveAdRunning) return;
    CloseDialog(Dialog::Revive);
    reviveTimerRunning = false;
    GameManager* gm = GM();
    if (!gm || gm->state != GameState::Dead) return;
    endReason = EndReason::PlayerDestroyed;
    OpenDialog(Dialog::Defeat);
    // The kills are read while currentMatch still exists; FinishCoinOverlay destroys it later.
    if (LeaderboardManager* board = LeaderboardManager::Instance; board && gm->currentMatch)
        board->AddPlayerKills(gm->currentMatch->PlayerKills());
}

// The clock and both ends of a match.
void MatchFlow::TickClock(float dt) {
    GameManager* gm = GM();
    if (!gm || gm->state != GameState::Playing || !gm->currentMatch) return;
    // The clamp stops a long frame at exactly 0. Time is checked before the bots, so when the
    // clock runs out in the same frame as the last bot falls, the reason is Time.
    gm->timeLeft = std::clamp(gm->timeLeft - dt, 0.f, gm->gameTime);
    if (gm->timeLeft <= 0.f) {
        EndMatch(EndReason::Time);
        return;
    }
    // The last-car check waits until 2.5 percent of the round has passed. In a 120-second round it
    // starts below 117, a little over 3 seconds in.
    if (gm->timeLeft < gm->gameTime * 0.975f) {
        // With no bot at all the player is the last car too.
        bool botAlive = false;
        for (auto& p : gm->currentMatch->players) {
            if (p->isPlayer) continue;
            // A bot counts as down when its car is gone or its object is inactive; one active bot
            // is enough to keep the match going.
            if (CarBase* car = p->car.get(); car && car->gameObject()->activeSelf()) botAlive = true;
        }
        if (!botAlive) EndMatch(EndReason::LastCar);
    }
}

void MatchFlow::EndMatch(EndReason reason) {
    GameManager* gm = GM();
    if (!gm) return;
    // Leaving Playing stops TickClock, so the same match is not ended again on the next frame.
    gm->state = GameState::MatchEnd;
    // Must be set before VictoryAfterDelay starts, as that routine picks its message from it.
    endReason = reason;
    DuckMusicFor(3.f);
    AudioManager::PlaySfx(nullptr, "gameWon", true);
    StartCoroutine(VictoryAfterDelay());
}

Routine MatchFlow::VictoryAfterDelay() {
    const long serial = matchSerial_;
    ShowMessage(EndText(endReason));
    co_await WaitForSeconds{screenDelay};
    GameManager* gm = GM();
    // Leaving for the menu during the delay raises matchSerial_, which keeps the victory list from
    // opening over the menu.
    if (serial != matchSerial_ || !gm || gm->state != GameState::MatchEnd) co_return;
    Log::Info("Game won!");
    hudOpen = false;
    OpenDialog(Dialog::Victory);
    if (LeaderboardManager* board = LeaderboardManager::Instance; board && gm->currentMatch)
        board->AddPlayerKills(gm->currentMatch->PlayerKills());
}

// Result lists and the coin overlay.
void MatchFlow::CloseResults() {
    if (IsOpen(Dialog::Victory)) {
        CloseDialog(Dialog::Victory);
        // Time over and last car both end in the victory list, so either counts as won whatever
        // the player's place; the place only decides the bonus.
        OpenCoinOverlay(true);
    } else if (IsOpen(Dialog::Defeat)) {
        CloseDialog(Dialog::Defeat);
        OpenCoinOverlay(false);
    }
}

void MatchFlow::OpenCoinOverlay(bool won) {
    GameManager* gm = GM();
    if (!gm) return;
    coinOverlayWon = won;
    coinsMultiplied = false;
    if (!gm->currentMatch) {
        Log::Warning("Match null when opening coins overlay");
        FinishCoinOverlay(won, coinOverlayPlace, 0, false);
        return;
    }
    coinOverlayPlace = gm->currentMatch->PlayerPlace();
    // Places count from 0. With 5 coins per place, the first gets 5 * 4 = 20 and the fourth gets
    // 5; lower places, and -1 for no player, get nothing.
    if (won && coinOverlayPlace >= 0 && coinOverlayPlace <= 3)
        gm->AddCoins(coinsPerPlace * (4 - coinOverlayPlace));
    // Checked after the bonus. With no coins to claim, the overlay is skipped and the match
    // finishes at once.
    if (gm->currentPoints == 0) {
        FinishCoinOverlay(won, coinOverlayPlace, 0, false);
        return;
    }
    OpenDialog(Dialog::CoinOverlay);
}

bool MatchFlow::MultiplyCoins() {
    if (!IsOpen(Dialog::CoinOverlay) || coinsMultiplied || VarnexManager::IsOn()) return false;
    return RewardedVideo::Show("multi_coins", [](bool result) {
        if (MatchFlow::Instance) MatchFlow::Instance->afterMultiplyCoinsAd(result);
    });
}

void MatchFlow::afterMultiplyCoinsAd(bool result) {
    GameManager* gm = GM();
    // coinsMultiplied is checked again here, because a second video may have been requested before
    // the first one answered. The coins are multiplied once: 30 become 120 with the default factor
    // of 4.
    if (!result || !gm || coinsMultiplied) return;
    gm->currentPoints = coin_math::Multiply(gm->currentPoints, coinsMultiplier);
    coinsMultiplied = true;
    AdsManager::Report("payout");
}

void MatchFlow::ClaimCoins() {
    GameManager* gm = GM();
    if (!gm || !IsOpen(Dialog::CoinOverlay)) return;
    // The coins, the streak, the level and what it unlocks reach the disk together.
    Data::Transaction banked(/*durable=*/true);
    // Read before the coins are banked, so the after-match step and lastBankedCoins get the amount
    // that was claimed.
    const int coins = gm->currentPoints;
    gm->AddFinalCoins(coins, "gameplay");
    FinishCoinOverlay(coinOverlayWon, coinOverlayPlace, coins, false);
}

void MatchFlow::CloseCoinOverlay() {
    ClaimCoins();
}

void MatchFlow::FinishCoinOverlay(bool won, int place, int coins, bool) {
    // Needed here as well, because BackToMenu and an overlay with no coins arrive without going
    // through ClaimCoins.
    Data::Transaction banked(/*durable=*/true);
    GameManager* gm = GM();
    CloseDialog(Dialog::CoinOverlay);
    for (Dialog d : {Dialog::Revive, Dialog::Defeat, Dialog::Victory, Dialog::PowerupOffer})
        CloseDialog(d);
    hudOpen = false;
    lastBankedCoins = coins;
    reviveAdRunning = false;
    ++matchSerial_;  // routines of the finished match stop acting
    // The main menu opens: it releases the finished match.
    menuOpen = true;
    playLockUntil = Time::time() + playLockTime;
    if (DropSpawner* spawner = DropSpawner::Current()) spawner->ClearDrops();
    // The flow's own fields are reset above this check, so the menu opens even when the manager is
    // gone.
    if (!gm) return;
    gm->state = GameState::Menu;
    if (gm->currentMatch) {
        // The cars are erased through the match's records, so this has to come before the reset
        // that destroys those records. currentMatch must end up empty, because CanPlay refuses
        // while one exists.
        gm->currentMatch->Terminate();
        gm->currentMatch.reset();
        gm->playerCar.reset();
    }
    // The match is already released, so the result is passed as plain values. The menu scene is
    // set up after this step.
    gm->AfterMatch(won, place, coins);
    gm->InitializeGame();
}

// Win-streak dialogs.
void MatchFlow::ConfirmLevelUp() {
    if (!IsOpen(Dialog::LevelUp)) return;
    CloseDialog(Dialog::LevelUp);
    Data::Transaction levelled(/*durable=*/true);
    if (GameManager* gm = GM()) gm->LevelUp();
    // The level took the streak: an offer to keep it would sell nothing.
    CloseDialog(Dialog::StreakReset);
    levelResetWatched = false;
}

bool MatchFlow::KeepStreak() {
    GameManager* gm = GM();
    if (!gm || !IsOpen(Dialog::StreakReset)) return false;
    if (VarnexManager::IsOn()) {
        const int cost = VarnexManager::Instance ? VarnexManager::Instance->keepLevelCost : 50;
        // A false return means that nothing was paid or shown; the dialog stays open and the
        // streak is untouched.
        if (gm->totalPoints < cost) return false;
        gm->TakeCoins(cost);
        AfterNoResetAd(true);
        return true;
    }
    return RewardedVideo::Show("keep_win_streak", [](bool result) {
        if (MatchFlow::Instance) MatchFlow::Instance->AfterNoResetAd(result);
    });
}

void MatchFlow::AfterNoResetAd(bool result) {
    levelResetWatched = result;
    if (result) {
        AdsManager::Report("payout");
        if (GM()) Analytics::EventsManager::PlayerKeepLevelProgress(GM()->currentPlayerLevel);
    }
    // Closes the dialog for both answers. The flag stored above decides the rest: true keeps the
    // streak, while false, from a video that earned no reward, sets it to 0.
    DeclineKeepStreak();
}

void MatchFlow::DeclineKeepStreak() {
    if (!IsOpen(Dialog::StreakReset)) return;
    CloseDialog(Dialog::StreakReset);
    Data::Transaction reset(/*durable=*/true);
    if (!levelResetWatched)
        if (GameManager* gm = GM()) gm->SetWinStreak(0);
    levelResetWatched = false;
}

void MatchFlow::Update() {
    GameManager* gm = GM();
    if (!gm) return;
    // Both conditions are needed: the clock stands still while the HUD is hidden, even if the
    // state is Playing.
    if (gm->state == GameState::Playing && hudOpen) TickClock(Time::deltaTime());
    // Runs only while the offer is open and no video is playing. CloseRevive clears the running
    // flag, so the timeout fires once.
    if (IsOpen(Dialog::Revive) && reviveTimerRunning) {
        reviveTime -= Time::deltaTime();
        if (reviveTime < 0.f) CloseRevive();
    }
}

}  // namespace td
