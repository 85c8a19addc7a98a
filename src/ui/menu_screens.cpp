/*
 * Drives the screens around a match: starting play and the coin boost, browsing and buying arenas,
 * and buying powerups. Coin totals and the selected arena live in the shared GameManager, which
 * can be absent, so it is fetched and null-checked where it is used. The main menu and the powerup
 * counts are polled again in every Update, while the arena selector changes only through Render,
 * so whatever moves currentArena has to call Render afterwards. Coin purchases check the total,
 * take the coins and then grant the item; a powerup paid for by video is granted later, in the
 * video's callback.
 */
#include "ui/menu_screens.h"

#include <algorithm>
#include <chrono>

#include "economy/gatcha_controller.h"
#include "economy/shop_manager.h"
#include "economy/varnex_manager.h"
#include "foundation/coin_math.h"
#include "foundation/data.h"
#include "foundation/match_events.h"
#include "foundation/remote_config.h"
#include "match/game_manager.h"
#include "match/map.h"
#include "match/maps_manager.h"
#include "match/match_flow.h"
#include "match/powerup_manager.h"
#include "presentation/audio_manager.h"
#include "services/events_manager.h"
#include "ui/arena_preview.h"
#include "ui/boost_dialog.h"
#include "ui/match_screens.h"
#include "ui/shop_screen.h"
#include "ui/small_dialogs.h"
#include "ui/ui_style.h"

namespace td {

namespace {
GameManager* GM() {
    return GameManager::Instance;
}
void NotEnoughCoins() {
    InfoScreen::NotEnoughCoins();
}

}  // namespace

// Main menu.
void MainMenuScreen::Play() {
    // The press time is read before PressPlay so that it includes the time PressPlay takes, but it
    // is stored only once the press is accepted. A refused press therefore leaves the earlier
    // value in place.
    MatchFlow* flow = MatchFlow::Instance;
    if (!flow || !flow->CanPlay()) return;
    if (SettingsView* settings = SettingsView::Instance; settings && settings->isOpen()) settings->CloseUI();
    const auto started = std::chrono::steady_clock::now();
    if (!flow->PressPlay()) return;
    // Seconds on the steady clock, which has no relation to the time of day. Only a difference
    // from another steady_clock reading means anything.
    playPressedAt = std::chrono::duration<double>(started.time_since_epoch()).count();
    // The play action marked the first match in this control mode; the hand shows it how to steer.
    if (flow->tutorialDue)
        if (Tutorial* t = Tutorial::Instance) {
            if (flow->tutorialMode == ControlMode::Joystick)
                t->OpenJoystick();
            else
                t->OpenTap();
        }
}

void MainMenuScreen::OnBack() {
    if (AssignedStack().GoBack(this)) return;
    if (MatchScreens* screens = MatchScreens::Instance) screens->OpenOverMenu(screens->exitWindow.get());
}

void MainMenuScreen::Boost() {
    // The button asks first; without an offer panel (bare layouts) it starts the boost itself.
    MatchScreens* screens = MatchScreens::Instance;
    if (BoostDialog* dialog = BoostDialog::Instance; screens && dialog)
        screens->OpenOverMenu(dialog);
    else if (GameManager* gm = GM())
        gm->ActivateBoost();
}

// Polls everything shown, so code that changes coins, level, streak or name need not notify the
// menu. The base Update has to be called here because this override replaces it.
void MainMenuScreen::Update() {
    AnimateUI::Update();
    GameManager* gm = GM();
    if (!gm) return;
    // The game manager decides which of the gated buttons are visible; the menu only copies its
    // flags.
    if (GameObject* button = boostButton.get()) button->SetActive(gm->boostButtonOpen);
    if (Label* b = boostLabel.get()) {
        const int cost = VarnexManager::Instance ? VarnexManager::Instance->boosterCost : 1000;
        // Compare first: the earliest date minus now does not fit the clock's count.
        const auto next = gm->nextBoostTime();
        const auto now = std::chrono::system_clock::now();
        // A date already reached counts as no wait. With 90.4 seconds left the label counts down;
        // with 0.6 left it is under the one-second limit below and already shows the offer.
        const float waitSeconds = next > now ? std::chrono::duration<float>(next - now).count() : 0.f;
        // The order of the cases matters: a running boost wins over the wait for the next one, and
        // the offer comes last, priced in coins in the Varnex edition and marked with the other
        // icon otherwise.
        b->text = gm->IsCashBoosted()     ? "x2 " + GameManager::FormatBoostTime(gm->boostActiveTime)
                  : waitSeconds >= 1.f    ? "x2 in " + GameManager::FormatBoostTime(waitSeconds)
                  : VarnexManager::IsOn() ? "x2 COINS <sprite=0> " + std::to_string(cost)
                                          : "x2 COINS <sprite=1>";
        // Two faces: the offer, and the running boost lit with its time left. (The button is hidden
        // while the boost waits, and in the Varnex edition while its price is out of reach.)
        ShowAffordable(b, true, gm->IsCashBoosted() ? "primary" : "accent");
    }
    if (Label* c = coinsAmount.get()) {
        c->text = "<sprite=0> " + std::to_string(gm->totalDisplayedPoints);
        c->gameObject()->SetActive(gm->coinCounterOpen);
    }
    if (GameObject* b = chestButton.get()) b->SetActive(gm->gatchaButtonOpen);
    if (GameObject* b = powerupButton.get()) b->SetActive(gm->powerupButtonOpen);
    // AnythingNew walks the arenas and the shop lists on each frame until it finds an unseen item,
    // so the badge goes out by itself once the last one has been seen.
    if (GameObject* b = garageBadge.get()) b->SetActive(AnythingNew());
    if (Label* t = chestTimer.get())
        if (const GatchaController* chest = GatchaController::Instance)
            t->text = std::to_string(chest->GatchaTalons()) +
                      (chest->GatchaTalons() == 1 ? " KEY  " : " KEYS  ") + chest->TimerText();
    // A sprite is created only when the texture differs from the one shown; without that test a
    // new one would be made every frame.
    if (Image* a = playerAvatar.get())
        if (const ShopAvatarModel* avatar = gm->currentPlayerAvatar(); avatar && avatar->picture)
            if (!a->sprite || a->sprite->texture != avatar->picture)
                a->sprite = Sprite::FromTexture(avatar->picture);
    if (Label* k = globalKills.get()) k->text = "Kills " + std::to_string(gm->GlobalKills());
    if (Label* l = levelText.get()) l->text = "LVL " + std::to_string(gm->currentPlayerLevel);
    // The name is the player's own text, so it goes through the literal setter and not through
    // text, where strings such as <sprite=0> stand for icons.
    if (Label* n = nickNameMenu.get()) n->SetLiteralText(gm->currentPlayerName());
    if (Label* s = streakText.get())
        s->text =
            "Win streak " + std::to_string(gm->WinStreak()) + " / " + std::to_string(gm->WinStreakForLevel());
    // Uses the same CanPlay test that Play repeats, so the button looks pressable only when a
    // press can be accepted.
    if (Button* b = playBtn.get()) b->interactable = MatchFlow::Instance && MatchFlow::Instance->CanPlay();
}

// Arena selector.
int ArenaSelectorScreen::ArenaCount() const {
    // The count is signed so that HasNext works with no maps: ArenaCount() - 1 is then -1, and
    // index 0 has no next.
    return MapsManager::Instance ? static_cast<int>(MapsManager::Instance->maps.size()) : 0;
}

// Null when there is no map manager or the index is out of range. The pointer goes into the
// manager's own list, so use it at once and do not keep it.
const Map* ArenaSelectorScreen::Current() const {
    MapsManager* maps = MapsManager::Instance;
    if (!maps || currentArena < 0 || currentArena >= ArenaCount()) return nullptr;
    return &maps->maps[static_cast<size_t>(currentArena)];
}

void ArenaSelectorScreen::OpenUI() {
    AnimateUI::OpenUI();
    if (SettingsView* settings = SettingsView::Instance; settings && settings->isOpen()) settings->CloseUI();
    // Index 0 is the fallback: if the selected code matches no map, the screen opens on the first
    // arena.
    currentArena = 0;
    if (MapsManager* maps = MapsManager::Instance; maps && GM())
        for (size_t i = 0; i < maps->maps.size(); ++i)
            if (maps->maps[i].mapCode == GM()->selectedArena) currentArena = static_cast<int>(i);
    Render();
}

// Redraws the whole panel from currentArena. With no current arena it returns early and leaves the
// widgets as they were.
void ArenaSelectorScreen::Render() {
    const Map* a = Current();
    auto show = [](const Ref<GameObject>& o, bool on) {
        if (GameObject* g = o.get()) g->SetActive(on);
    };
    if (!a) return;
    if (Label* u = unlockOn.get()) u->text = "Unlocks on level " + std::to_string(a->minLevel);
    if (Label* n = nameDisplay.get()) n->SetLiteralText(a->displayName);
    if (Image* preview = arenaPreview.get()) {
        // The arena's own picture; its ground colour where it has none.
        ArenaPreview* picture = preview->gameObject()->GetComponent<ArenaPreview>();
        if (!picture || !picture->Show(*a)) {
            preview->sprite = nullptr;
            preview->color = a->previewColor;
        }
    }
    // There are three outcomes: an available arena can be chosen, a locked one with a price can be
    // bought, and a locked one priced -1 shows just the padlock and its level. A default price of
    // 0 still counts as for sale.
    const bool available = a->IsAvalible();
    if (available) {
        if (unlockOn) unlockOn->gameObject()->SetActive(false);
        show(levelChooseButton, true);
        show(padlock, false);
        show(buyButton, false);
    } else {
        const bool sold = a->defaultPriceCoins >= 0;
        show(buyButton, sold);
        if (sold)
            if (Label* p = price.get()) p->text = "<sprite=0> " + std::to_string(a->PriceCoins());
        if (unlockOn) unlockOn->gameObject()->SetActive(true);
        show(padlock, true);
        show(levelChooseButton, false);
    }
    // The ends do not wrap: with four arenas, index 0 offers only the next arrow and index 3 only
    // the previous one.
    show(prevButton, currentArena > 0);
    show(nextButton, HasNext());
    const bool selected = GM() && a->mapCode == GM()->selectedArena;
    show(selectedImg, selected);
    // Has to come after the availability branch, which has just shown the choose button; the arena
    // already in use needs no such button.
    if (selected) show(levelChooseButton, false);
}

void ArenaSelectorScreen::Next() {
    if (!HasNext()) return;
    ++currentArena;
    Render();
}

void ArenaSelectorScreen::Prev() {
    if (currentArena <= 0) return;
    --currentArena;
    Render();
}

void ArenaSelectorScreen::SelectCurrent() {
    const Map* a = Current();
    GameManager* gm = GM();
    if (!a || !gm || !a->IsAvalible()) return;
    AudioManager::PlaySfx(nullptr, "skinChoose", true);
    // Clears the arena's share of the garage badge, since AnythingNew looks for available arenas
    // that were not yet played.
    a->SetWasPlayed(true);
    // The live field and the stored key are written together so they agree, and both before
    // InitializeGame, which builds the scene on the selected arena.
    gm->selectedArena = a->mapCode;
    Data::Set("selectedArena", a->mapCode);
    // The menu scene is rebuilt on the new arena, with a new player's car standing on the arena's player
    // spawn point, which is where a respawn onto that point would put it.
    gm->InitializeGame();
    if (MapsManager* maps = MapsManager::Instance) maps->lastLoadedMap = a->mapCode;
    Render();
    CloseUI();
}

bool ArenaSelectorScreen::PurchaseCoins() {
    const Map* a = Current();
    GameManager* gm = GM();
    if (!a || !gm) return false;
    // A negative coin price marks an arena that is not for sale.
    if (a->IsAvalible() || a->defaultPriceCoins < 0 || gm->totalPoints < a->PriceCoins()) {
        // The refusal tells two cases apart. An arena priced 500 with 300 coins in hand opens the
        // not-enough-coins screen, while one already owned or not for sale only plays the refusal
        // sound.
        if (!a->IsAvalible() && a->defaultPriceCoins >= 0)
            NotEnoughCoins();
        else
            AudioManager::PlaySfx(nullptr, "cantPurchaseCoins", true);
        return false;
    }
    AudioManager::PlaySfx(nullptr, "purchaseCoins", true);
    gm->TakeCoins(a->PriceCoins());
    // Must come before SelectCurrent, which returns without doing anything for an arena that is
    // not available.
    a->SetIsAvalible(true);
    // The position is kept across SelectCurrent, which rebuilds the game and closes this screen,
    // so that the last Render and the unlock event refer to the arena just bought.
    const int index = currentArena;
    SelectCurrent();
    currentArena = index;
    Render();
    Analytics::EventsManager::MapUnlock(index, ContentUnlockSource::Coins);
    return true;
}

// Goes back to the arena on show when the screen was last disabled, or to the first one if that
// has not happened yet.
void ArenaSelectorScreen::Restore() {
    currentArena = lastClosedId;
    Render();
}

// Powerup shop.
int PowerupShopScreen::PowerupCoinsPrice() {
    // The 200 applies only while no remote value exists; the same holds for the default of 3
    // below.
    return RemoteConfig::powerupCoinsPrice.exists() ? RemoteConfig::powerupCoinsPrice->Value() : 200;
}

int PowerupShopScreen::PowerupAdQuantity() {
    return RemoteConfig::powerupAdQuantity.exists() ? RemoteConfig::powerupAdQuantity->Value() : 3;
}

// With the defaults, 200 times (3 - 1) gives 400. For a pack of one the factor would be 0, and max
// raises it to 1, so the price stays 200.
int PowerupShopScreen::MultiplePrice() {
    // The pack costs one powerup less than it holds, but never nothing.
    return coin_math::Multiply(PowerupCoinsPrice(), std::max(1, PowerupAdQuantity() - 1));
}

void PowerupShopScreen::OpenUI() {
    AnimateUI::OpenUI();
    actualizePrices();
}

// Writes the button texts when the shop opens. Outside the Varnex edition the pack is paid for
// with a video, so its text carries an icon instead of a price.
void PowerupShopScreen::actualizePrices() {
    std::string single, multiple;
    if (VarnexManager::IsOn()) {
        single = "BUY 1   <sprite=0> " + std::to_string(varnexSinglePrice);
        multiple = "BUY " + std::to_string(varnexMultipleQuantity) + "    <sprite=0> " +
                   std::to_string(MultiplePrice());
    } else {
        single = "BUY 1   <sprite=0> " + std::to_string(PowerupCoinsPrice());
        multiple = "BUY " + std::to_string(PowerupAdQuantity()) + "       <size=130%><sprite=1>";
    }
    for (Label* l : {buySawTMP.get(), buyGunTMP.get(), buyShieldTMP.get()})
        if (l) l->text = single;
    for (Label* l : {buyAdSawTMP.get(), buyAdGunTMP.get(), buyAdShieldTMP.get()})
        if (l) l->text = multiple;
}

bool PowerupShopScreen::TryBuyCoin(PowerupType type) {
    GameManager* gm = GM();
    // The price is read once, so the amount compared with the total is the amount charged.
    const int cost = PowerupCoinsPrice();
    if (!gm) return false;
    if (gm->totalPoints < cost) {
        NotEnoughCoins();
        return false;
    }
    gm->TakeCoins(cost);
    PowerupManager::SetCount(type, coin_math::Add(PowerupManager::GetCount(type), 1));
    return true;
}

// In the Varnex edition true means the pack was bought. Otherwise the result is whatever
// RewardedVideo::Show returned, not that a reward was earned.
bool PowerupShopScreen::TryBuyAd(PowerupType type) {
    GameManager* gm = GM();
    if (!gm) return false;
    if (VarnexManager::IsOn()) {
        const int cost = MultiplePrice();
        if (gm->totalPoints < cost) {
            NotEnoughCoins();
            return false;
        }
        gm->TakeCoins(cost);
        PowerupManager::SetCount(type, coin_math::Add(PowerupManager::GetCount(type), PowerupAdQuantity()));
        return true;
    }
    if (!RewardedVideo::Available()) {
        InfoScreen::OpenWithMessage("No available ads!\nTry later!", 1.5f);
        return false;
    }
    // The callback captures only the powerup type, by value, so it does not need this screen to
    // exist when the video ends. Nothing is added for a video that earned no reward.
    return RewardedVideo::Show("powerup", [type](bool earned) {
        if (earned)
            PowerupManager::SetCount(type,
                                     coin_math::Add(PowerupManager::GetCount(type), PowerupAdQuantity()));
    });
}

void PowerupShopScreen::Update() {
    AnimateUI::Update();
    // A price the player cannot pay shows greyed (a press still says why).
    if (GameManager* gm = GM()) {
        // With 300 coins and the default prices the single buttons (200) stay lit while the Varnex
        // packs (400) are greyed. Packs paid for by video cost no coins and are left alone.
        const bool single = gm->totalPoints >= PowerupCoinsPrice();
        for (Label* l : {buySawTMP.get(), buyGunTMP.get(), buyShieldTMP.get()})
            ShowAffordable(l, single);
        if (VarnexManager::IsOn())
            for (Label* l : {buyAdSawTMP.get(), buyAdGunTMP.get(), buyAdShieldTMP.get()})
                ShowAffordable(l, gm->totalPoints >= MultiplePrice());
    }
    // The counts are read again each frame, so powerups granted by the video callback appear
    // without a redraw call.
    if (Label* l = sawCount.get()) l->text = std::to_string(PowerupManager::GetCount(PowerupType::CHAINSAW));
    if (Label* l = gunCount.get())
        l->text = std::to_string(PowerupManager::GetCount(PowerupType::MACHINEGUN));
    if (Label* l = shieldCount.get()) l->text = std::to_string(PowerupManager::GetCount(PowerupType::SHIELD));
}

}  // namespace td
