/*
 * Builds the game's screens from the layout files of the ui folder and connects them to the code
 * behind them. BuildScreens registers the panel types, paints the pictures, finds or makes the
 * MatchScreens director, loads the layouts and passes their roots to the Wire functions. Those
 * find objects by name through Wiring, fill the screens' fields, put actions on the buttons and
 * hand panels to the director. Wiring logs a name that the layout lacks and leaves that part
 * unconnected, so the rest still works. The order matters: types are registered before the layouts
 * are loaded, and icons are painted before the wiring copies them into images.
 */
#include "content/screens_builder.h"

#include <nlohmann/json.hpp>

#include "content/item_art.h"
#include "content/ui_layout_loader.h"
#include "economy/shop_manager.h"
#include "foundation/match_events.h"
#include "match/game_manager.h"
#include "match/match_flow.h"
#include "platform/engine/startup_phases.h"
#include "platform/json_reader.h"
#include "presentation/game_quality_settings.h"
#include "services/gdpr_manager.h"
#include "ui/arena_preview.h"
#include "ui/boost_dialog.h"
#include "ui/daily_reward_window.h"
#include "ui/gatcha_screen.h"
#include "ui/hud.h"
#include "ui/item_preview.h"
#include "ui/leaderboard_window.h"
#include "ui/level_reward_view.h"
#include "ui/match_end_screens.h"
#include "ui/match_screens.h"
#include "ui/menu_focus.h"
#include "ui/menu_screens.h"
#include "ui/reward_picture.h"
#include "ui/shop_screen.h"
#include "ui/small_dialogs.h"
#include "ui/widgets/level_bar_positioner.h"
#include "ui/widgets/menu_btn.h"
#include "ui/widgets/progress_bars.h"
#include "ui/world_overlays.h"

namespace td {

namespace {

// The lambda adds a T and returns it as AnimateUI, so a T that neither is nor derives from
// AnimateUI does not compile.
template <typename T>
void RegisterPanel(const char* name) {
    UILayoutLoader::RegisterPanelType(name, [](GameObject& o) -> AnimateUI* { return o.AddComponent<T>(); });
}

// Finds the parts of one loaded layout by object name. It holds nothing but a plain pointer to the
// root and is used while the screens are built; the click handlers capture the screens they found
// and not the Wiring itself, which is a temporary in BuildScreens.
class Wiring {
  public:
    explicit Wiring(GameObject* root) : root_(root) {}
    GameObject* Object(const char* name) const {
        // A null root is treated like a name that is not there, so a layout that did not load
        // leads to warnings and skipped parts, not to a null access.
        GameObject* o = root_ ? UILayoutLoader::FindObject(root_, name) : nullptr;
        if (!o) Log::Warning(Str("Screens: the layout has no \"", name, "\""));
        return o;
    }
    template <typename T>
    T* Get(const char* name) const {
        // Null has two meanings here: the object is missing, which Object has logged, or it is
        // there without a T, which gets no log line from this class.
        GameObject* o = Object(name);
        return o ? o->GetComponent<T>() : nullptr;
    }
    // The field takes the object of that name, or the component of the field's type on it.
    template <typename T>
    void Set(Ref<T>& field, const char* name) const {
        // A GameObject is not a component and cannot be fetched by type, so the branch is picked
        // at compile time from the field's own type. A failed lookup stores null over whatever the
        // field held before.
        if constexpr (std::is_same_v<T, GameObject>)
            field = Object(name);
        else
            field = Get<T>(name);
    }
    template <typename F>
    void OnClick(const char* name, F&& action) const {
        // The action is added to the button's listeners and does not replace them, so wiring the
        // same name twice would run both actions on one click. If there is no such button the
        // action is dropped.
        if (auto* b = Get<Button>(name)) b->onClick.AddListener(std::forward<F>(action));
    }

  private:
    GameObject* root_;
};

// A button's action on the match flow, when there is one.
auto FlowAction(void (MatchFlow::*action)()) {
    // The instance is read when the button is clicked, not when it is wired, so the screens can be
    // built before a match flow exists and follow the one that is current at the click.
    return [action] {
        if (MatchFlow* flow = MatchFlow::Instance) (flow->*action)();
    };
}

// The ring of a round timer: a progress bar over the image of that name.
CircularProgressBar* Ring(const Wiring& w, const char* name) {
    // The layout supplies the object and its image; the bar component is added here. Without an
    // Image on the object the bar is still returned, with a null fillImage.
    GameObject* ring = w.Object(name);
    if (!ring) return nullptr;
    auto* bar = ring->AddComponent<CircularProgressBar>();
    bar->fillImage = ring->GetComponent<Image>();
    return bar;
}

// Builds a row (or cell) of a list from its layout under `parent`, with the view T on it that `fill`
// connects to the row's parts.
template <typename T, typename Fill>
auto RowMaker(const nlohmann::json& layout, Fill fill) {
    // The layout is captured by copy on purpose: the caller's JSON is a local or a temporary of
    // BuildScreens and is gone when a list asks for its rows later. The parent must not be null,
    // since the row is built into the parent's scene. A build that gives nothing makes the maker
    // return null, so its callers have to expect that.
    return [layout, fill](Transform* parent) -> T* {
        GameObject* r = UILayoutLoader::Build(*parent->gameObject()->scene(), layout, parent);
        if (!r) return nullptr;
        auto* view = r->AddComponent<T>();
        fill(*view, r);
        return view;
    };
}

// Without a GameScreen in the layout this returns at once, and the centre strip, powerup timer and
// tutorial further down stay unwired as well.
void WireHud(const Wiring& w, MatchScreens& director) {
    auto* hud = w.Get<GameScreen>("GameScreen");
    if (!hud) return;
    director.hud = hud;
    w.Set(hud->topName, "TopName");
    w.Set(hud->topKills, "TopKills");
    w.Set(hud->topRow, "TopRow");
    w.Set(hud->nd2Name, "Nd2Name");
    w.Set(hud->nd2Kills, "Nd2Kills");
    w.Set(hud->nd2Row, "Nd2Row");
    w.Set(hud->rd3Name, "Rd3Name");
    w.Set(hud->rd3Kills, "Rd3Kills");
    w.Set(hud->rd3Row, "Rd3Row");
    w.Set(hud->playerKills, "PlayerKills");
    w.Set(hud->timeText, "TimeText");
    w.Set(hud->img, "PlayerBadge");
    w.Set(hud->timeOverText, "TimeOverText");
    w.Set(hud->zoneWarning, "ZoneWarning");
    w.Set(hud->zoneWarningText, "ZoneWarningText");
    w.Set(hud->boostTime, "BoostTimeBack");
    w.Set(hud->boostTimeText, "BoostTimeText");
    w.OnClick("PauseButton", [hud] { hud->OnBack(); });

    // The strip, and the timer and tutorial after it, are components added here to plain layout
    // objects. Each block stands alone, so a layout may lack one of them without losing the
    // others.
    if (GameObject* stripObject = w.Object("CenterStrip")) {
        auto* strip = stripObject->AddComponent<ScreenCenterInfo>();
        strip->rt = stripObject->GetComponent<RectTransform>();
        w.Set(strip->lastText, "LastText");
        w.Set(strip->newText, "NewText");
    }
    if (GameObject* timerObject = w.Object("PowerupTimer")) {
        auto* timer = timerObject->AddComponent<PowerupTimer>();
        w.Set(timer->powerUp, "PowerUp");
        w.Set(timer->icon, "PowerUpIcon");
        w.Set(timer->nameText, "PowerUpName");
        timer->powerUpTimer = Ring(w, "PowerUpRing");
    }
    if (GameObject* t = w.Object("Tutorial")) {
        auto* tutorial = t->AddComponent<Tutorial>();
        w.Set(tutorial->tapHand, "TapHand");
        w.Set(tutorial->infiniteHand, "InfiniteHand");
        w.Set(tutorial->tapped, "HandDown");
        w.Set(tutorial->untapped, "HandUp");
        w.Set(tutorial->swingHint, "SwingHint");
    }
}

// Connects the main menu in two ways: Play and Boost call the menu screen directly, while the
// buttons that open another screen go through the director, which puts that screen over the menu.
void WireMenu(const Wiring& w, MatchScreens& director) {
    auto* menu = w.Get<MainMenuScreen>("MainMenu");
    if (!menu) return;
    director.mainMenu = menu;
    w.Set(menu->nickNameMenu, "NickName");
    w.Set(menu->coinsAmount, "CoinsAmount");
    w.Set(menu->levelText, "LevelText");
    w.Set(menu->globalKills, "GlobalKills");
    w.Set(menu->streakText, "StreakText");
    w.Set(menu->playBtn, "PlayButton");
    w.OnClick("PlayButton", [menu] { menu->Play(); });
    w.Set(menu->boostLabel, "BoostButtonLabel");
    w.Set(menu->boostButton, "BoostButton");
    if (GameObject* pips = w.Object("StreakPips"))
        for (Transform* pip : pips->transform()->children()) {
            // A pip's parts are named after the pip itself: one called Pip3 would need Pip3Ticked,
            // Pip3Red and Pip3Number beneath it. Renaming a pip in the layout therefore means
            // renaming its parts too, and this search gives no Wiring warning when one is absent.
            auto* d = pip->gameObject()->AddComponent<WinstreakDisplayer>();
            const std::string n = pip->gameObject()->name;
            d->ticked = UILayoutLoader::FindObject(pip->gameObject(), n + "Ticked");
            d->red = UILayoutLoader::FindObject(pip->gameObject(), n + "Red");
            d->text = UILayoutLoader::Find<Label>(pip->gameObject(), n + "Number");
            // The object that carries the number label, or null when the label was not found.
            d->numbered = d->text ? d->text->gameObject() : nullptr;
        }
    if (GameObject* row = w.Object("LevelRow")) {
        auto* view = row->AddComponent<LevelRewardView>();
        w.Set(view->currentLevelTop, "CurrentLevelTop");
        w.Set(view->nextLevelTop, "NextLevelTop");
        w.Set(view->coinAmount, "LevelRewardAmount");
    }
    if (GameObject* bar = w.Object("LevelProgress")) {
        auto* level = bar->AddComponent<LevelBarPositioner>();
        // The bar's own rectangle is the track; the fill is a separate object found by name.
        level->track = bar->GetComponent<RectTransform>();
        w.Set(level->levelProgress, "LevelProgressFill");
    }
    w.OnClick("BoostButton", [menu] { menu->Boost(); });
    w.Set(menu->chestButton, "ChestButton");
    w.Set(menu->powerupButton, "ShopButton");
    w.Set(menu->garageBadge, "GarageBadge");
    w.Set(menu->chestTimer, "ChestButtonTimer");
    w.Set(menu->playerAvatar, "PlayerAvatar");
    // The handlers below read the target screen from the director at the click. They must not
    // capture the screens here, because arenaSelector, powerupShop, settings and exitWindow are
    // filled by WireDialogs, which BuildScreens calls after this function.
    Ref<MatchScreens> d(&director);
    w.OnClick("ArenaButton", [d] {
        if (d) d->OpenOverMenu(d->arenaSelector.get());
    });
    w.OnClick("ShopButton", [d] {
        if (d) d->OpenOverMenu(d->powerupShop.get());
    });
    w.OnClick("SettingsButton", [d] {
        if (d) d->OpenOverMenu(d->settings.get());
    });
    w.OnClick("QuitButton", [d] {
        if (d) d->OpenOverMenu(d->exitWindow.get());
    });
}

// Wires what the defeat and victory screens have in common. The prefix picks the objects:
// "GameWonScreen" leads to "GameWonScreenKills", "GameWonScreenList", "GameWonScreenScroll" and
// "GameWonScreenContinue". A null list is allowed and does nothing, so the caller need not test
// it.
void WireResults(const Wiring& w, ResultListScreen* list, const char* prefix, const nlohmann::json& row) {
    if (!list) return;
    const std::string p(prefix);
    list->playerKills = w.Get<Label>((p + "Kills").c_str());
    list->listContainer = w.Get<RectTransform>((p + "List").c_str());
    list->scroll2 = w.Get<ScrollView>((p + "Scroll").c_str());
    // The parts are searched inside the new row and not through `w`, because the rows share one
    // layout and so repeat the same names.
    list->makeRow = RowMaker<PlayerStatView>(row, [](PlayerStatView& view, GameObject* r) {
        view.img = r->GetComponent<Image>();
        view.playerName = UILayoutLoader::Find<Label>(r, "StatName");
        view.playerKills = UILayoutLoader::Find<Label>(r, "StatKills");
        view.playerAvatarPlace = UILayoutLoader::Find<Image>(r, "StatPlace");
        view.wasDead = UILayoutLoader::FindObject(r, "StatDead");
    });
    // The joined name is a temporary that lasts to the end of this statement, which is enough
    // because OnClick uses it for the lookup and does not keep it.
    w.OnClick((p + "Continue").c_str(), FlowAction(&MatchFlow::CloseResults));
}

// Each dialog is looked up and wired on its own, so a layout that lacks one still gets the others.
// SetPanel ties a panel to its Dialog value, so the director can be asked for the dialog without
// knowing the panel's class.
void WireMatchEnd(const Wiring& w, MatchScreens& director, const nlohmann::json& row) {
    if (auto* revive = w.Get<GameOverTimerScreen>("ReviveScreen")) {
        director.SetPanel(Dialog::Revive, revive);
        w.Set(revive->killDisplay, "ReviveKills");
        w.Set(revive->varnexPriceDisplay, "RevivePrice");
        w.Set(revive->secondsText, "ReviveSeconds");
        w.Set(revive->reviveButton, "ReviveButton");
        w.Set(revive->destroyedBy, "ReviveDestroyedBy");
        revive->timeLeft = Ring(w, "ReviveRing");
        // Accepting is handled by the revive screen itself, whereas declining goes straight to the
        // match flow.
        w.OnClick("ReviveButton", [revive] { revive->WatchAdvertisement(); });
        w.OnClick("ReviveSkipButton", FlowAction(&MatchFlow::DeclineRevive));
    }
    // Both are fetched up front because `won` is needed again by the coins overlay below, outside
    // its own block.
    auto* lost = w.Get<GameOverScreen>("GameOverScreen");
    auto* won = w.Get<GameWonScreen>("GameWonScreen");
    WireResults(w, lost, "GameOverScreen", row);
    WireResults(w, won, "GameWonScreen", row);
    if (lost) {
        w.Set(lost->destroyedBy, "GameOverScreenDestroyedBy");
        director.SetPanel(Dialog::Defeat, lost);
    }
    if (won) {
        w.Set(won->placeText, "PlaceText");
        director.SetPanel(Dialog::Victory, won);
    }
    if (auto* overlay = w.Get<CoinsOverlayScreen>("CoinsOverlay")) {
        // The overlay is registered twice: as a field with its full type, and as the panel for
        // Dialog::CoinOverlay.
        director.coinsOverlay = overlay;
        director.SetPanel(Dialog::CoinOverlay, overlay);
        w.Set(overlay->coinsText, "CoinsText");
        w.Set(overlay->killsText, "OverlayKills");
        w.Set(overlay->resultText, "ResultText");
        w.Set(overlay->adsButton, "MultiplyButton");
        w.Set(overlay->claimButton, "ClaimButton");
        // May be null when the layout has no victory screen.
        overlay->wonScreen = won;
        w.OnClick("ClaimButton", [overlay] { overlay->Claim(); });
        w.OnClick("MultiplyButton", [overlay] { overlay->MultiplyCoins(); });
    }
    if (auto* levelUp = w.Get<LevelUpDialog>("LevelUpDialog")) {
        director.SetPanel(Dialog::LevelUp, levelUp);
        w.Set(levelUp->level, "LevelUpLevel");
        w.Set(levelUp->amount, "LevelUpAmount");
        w.Set(levelUp->prizeImage, "LevelUpPrizeImage");
        if (GameObject* o = w.Object("LevelUpPrizeModel"))
            levelUp->prizeModel = o->AddComponent<ItemPreview>();
        w.OnClick("ClaimLevelButton", [levelUp] { levelUp->ClaimLevel(); });
    }
    if (auto* reset = w.Get<LevelResetDialog>("LevelResetDialog")) {
        director.SetPanel(Dialog::StreakReset, reset);
        w.Set(reset->priceText, "KeepStreakButtonLabel");
        w.Set(reset->keepButton, "KeepStreakButton");
        w.Set(reset->declineButton, "DeclineStreakButton");
        w.OnClick("KeepStreakButton", [reset] { reset->TryVideo(); });
        w.OnClick("DeclineStreakButton", [reset] { reset->OnBack(); });
    }
    // The base type is enough here, since this panel has no fields to fill and both of its buttons
    // act on the match flow. The powerup offer below is fetched the same way.
    if (auto* leave = w.Get<AnimateUI>("LeaveMatchPanel")) {
        director.SetPanel(Dialog::LeaveMatch, leave);
        w.OnClick("StayButton", FlowAction(&MatchFlow::BackToGame));
        w.OnClick("LeaveButton", FlowAction(&MatchFlow::BackToMenu));
    }
    if (auto* offer = w.Get<AnimateUI>("PowerupOffer")) {
        director.SetPanel(Dialog::PowerupOffer, offer);
        // One handler per powerup, each with its own copy of the type: a click on OfferGun calls
        // ChoosePowerup with MACHINEGUN. The copy is needed because the loop variables are gone by
        // the time of the click.
        for (auto [button, type] :
             {std::pair{"OfferSaw", PowerupType::CHAINSAW}, std::pair{"OfferGun", PowerupType::MACHINEGUN},
              std::pair{"OfferShield", PowerupType::SHIELD}})
            w.OnClick(button, [type] {
                if (MatchFlow* flow = MatchFlow::Instance) flow->ChoosePowerup(type);
            });
        w.OnClick("OfferSkip", FlowAction(&MatchFlow::DeclinePowerupOffer));
        // The counters are labels apart from the buttons, and each is told which powerup it
        // counts.
        for (auto [label, type] : {std::pair{"OfferSawCount", PowerupType::CHAINSAW},
                                   std::pair{"OfferGunCount", PowerupType::MACHINEGUN},
                                   std::pair{"OfferShieldCount", PowerupType::SHIELD}})
            if (GameObject* o = w.Object(label)) o->AddComponent<PowerupCountDisplayer>()->type = type;
    }
}

// The screens here reach the player by different ways. Arena selector, powerup shop, settings and
// exit window are stored in the director's fields, which the menu's handlers read at the click;
// the rating screen is registered as a Dialog panel. The boost dialog gets its button actions here
// and is not handed to the director.
void WireDialogs(const Wiring& w, MatchScreens& director, const nlohmann::json& links) {
    if (auto* arena = w.Get<ArenaSelectorScreen>("ArenaSelector")) {
        director.arenaSelector = arena;
        w.Set(arena->nameDisplay, "ArenaName");
        w.Set(arena->arenaPreview, "ArenaPreview");
        // Goes on the object of the image found just above, so the field has to be set before this
        // line.
        if (Image* preview = arena->arenaPreview.get()) preview->gameObject()->AddComponent<ArenaPreview>();
        w.Set(arena->padlock, "Padlock");
        w.Set(arena->selectedImg, "SelectedMark");
        w.Set(arena->unlockOn, "UnlockOn");
        w.Set(arena->prevButton, "ArenaPrev");
        w.Set(arena->nextButton, "ArenaNext");
        w.Set(arena->levelChooseButton, "ArenaSelect");
        w.Set(arena->buyButton, "ArenaBuy");
        w.Set(arena->price, "ArenaPrice");
        w.OnClick("ArenaPrev", [arena] { arena->Prev(); });
        w.OnClick("ArenaNext", [arena] { arena->Next(); });
        w.OnClick("ArenaSelect", [arena] { arena->SelectCurrent(); });
        w.OnClick("ArenaBuy", [arena] { arena->PurchaseCoins(); });
        w.OnClick("ArenaClose", [arena] { arena->CloseUI(); });
    }
    if (auto* shop = w.Get<PowerupShopScreen>("PowerupShop")) {
        director.powerupShop = shop;
        w.Set(shop->buySawTMP, "ShopSawCoinsLabel");
        w.Set(shop->buyAdSawTMP, "ShopSawAdLabel");
        w.Set(shop->buyGunTMP, "ShopGunCoinsLabel");
        w.Set(shop->buyAdGunTMP, "ShopGunAdLabel");
        w.Set(shop->buyShieldTMP, "ShopShieldCoinsLabel");
        w.Set(shop->buyAdShieldTMP, "ShopShieldAdLabel");
        w.Set(shop->sawCount, "ShopSawCount");
        w.Set(shop->gunCount, "ShopGunCount");
        w.Set(shop->shieldCount, "ShopShieldCount");
        for (auto [key, type] :
             {std::pair{"Saw", PowerupType::CHAINSAW}, std::pair{"Gun", PowerupType::MACHINEGUN},
              std::pair{"Shield", PowerupType::SHIELD}}) {
            // The key makes both button names: "Saw" gives "ShopSawCoins" and "ShopSawAd". The
            // labels set above follow the same pattern with "Label" at the end, so a new powerup
            // needs its labels there and an entry in this list.
            const std::string k(key);
            w.OnClick(("Shop" + k + "Coins").c_str(), [shop, type] { shop->TryBuyCoin(type); });
            w.OnClick(("Shop" + k + "Ad").c_str(), [shop, type] { shop->TryBuyAd(type); });
        }
        w.OnClick("ShopClose", [shop] { shop->CloseUI(); });
    }
    if (auto* settings = w.Get<SettingsView>("Settings")) {
        director.settings = settings;
        w.Set(settings->controlValue, "ControlValue");
        w.Set(settings->musicEnabled, "MusicOn");
        w.Set(settings->sfxEnabled, "SfxOn");
        w.Set(settings->joystickControl, "JoystickChoice");
        w.Set(settings->leftRightControl, "TapChoice");
        w.Set(settings->joystickLabel, "JoystickChoiceText");
        w.Set(settings->leftRightLabel, "TapChoiceText");
        w.OnClick("MusicButton", [settings] { settings->ChangeMusic(); });
        w.OnClick("SfxButton", [settings] { settings->ChangeSfx(); });
        w.OnClick("ControlsButton", [settings] { settings->ToggleControls(); });
        w.OnClick("PrivacyButton", [] { GDPRManager::OpenPrivacyPolicyPage(); });
        // The graphics level lives beside the sun in the windowed game; headless scenes have none.
        if (auto* quality = settings->gameObject()->scene()->FindObjectOfType<GameQualitySettings>()) {
            // The search for the settings object happens once, during wiring. SetUpSceneLook
            // therefore has to run before BuildScreens, or the quality button is left without an
            // action.
            w.Set(quality->checkImage, "QualityTick");
            w.OnClick("QualityButton", [quality] { quality->SwapQuality(); });
        }
        w.OnClick("SettingsClose", [settings] { settings->CloseUI(); });
    }
    if (auto* rate = w.Get<RateUsScreen>("RateUs")) {
        director.SetPanel(Dialog::RateUs, rate);
        // Both addresses come from links.json and are empty strings when the file or the key is
        // missing.
        rate->supportUrl = json_reader::Get<std::string>(links, "rateUsSupport", "");
        rate->appStoreUrl = json_reader::Get<std::string>(links, "appStore", "");
        w.OnClick("RateGood", [rate] { rate->RateGood(); });
        w.OnClick("RateBad", [rate] { rate->RateBad(); });
        w.OnClick("RateLater", [rate] { rate->CloseMe(); });
        // Set only when the layout has a rating screen. The hook captures no pointer and goes
        // through the static TryOpen.
        RewardedVideo::showRateUs = [] { RateUsScreen::TryOpen(); };
    }
    if (auto* quit = w.Get<ExitWindow>("ExitWindow")) {
        director.exitWindow = quit;
        w.OnClick("ExitCancel", [quit] { quit->CloseUI(); });
        w.OnClick("ExitQuit", [quit] { quit->QuitGame(); });
    }
    if (auto* boost = w.Get<BoostDialog>("BoostDialog")) {
        w.OnClick("BoostConfirm", [boost] { boost->Confirm(); });
        w.OnClick("BoostClose", [boost] { boost->CloseUI(); });
    }
}

// An image that shows a live model (the chest, garage and prize previews).
ItemPreview* Preview(const Wiring& w, const char* name) {
    GameObject* o = w.Object(name);
    // The preview component is added here and need not be in the layout. A missing object gives
    // null, which the callers store in the screen's field as it is.
    return o ? o->AddComponent<ItemPreview>() : nullptr;
}

// The sprite is taken as it is at this moment, so RewardIcons must be painted before the wiring;
// an icon made later would not reach the image. The object needs an Image component, otherwise
// nothing is set.
void SetIcon(const Wiring& w, const char* name, const SpritePtr& icon) {
    if (auto* img = w.Get<Image>(name)) {
        img->sprite = icon;
        img->preserveAspect = true;
    }
}

// The screens between matches: garage, chest, leaderboard and daily reward.
void WireBetween(const Wiring& w, const Wiring& menu, MatchScreens& director, const nlohmann::json& cell,
                 const nlohmann::json& row) {
    Ref<MatchScreens> d(&director);
    // A screen the menu's button opens over the menu and its close button shuts.
    auto fromMenu = [&w, &menu, d](AnimateUI* panel, const char* closeButton, const char* menuButton) {
        // Works across two layouts: the close button is looked up in the screen's own layout and
        // the opening button in the menu's. `w` and `menu` are captured by reference, which is
        // fine as long as fromMenu is called inside this function; the handlers it makes copy just
        // the Refs.
        Ref<AnimateUI> p(panel);
        // Going back through the stack, so no frame of a closed screen stays behind.
        w.OnClick(closeButton, [p] {
            if (!p) return;
            // Going back is right only while the panel is on top of its stack, since otherwise
            // another screen would be the one in front. The isOpen test that follows closes a
            // panel that was not on top, and leaves alone one that going back has already closed.
            if (UIStack& stack = p->AssignedStack(); stack.Top() == p.get()) stack.GoBack(p.get());
            if (p->isOpen()) p->CloseUI();
        });
        menu.OnClick(menuButton, [d, p] {
            if (d && p) d->OpenOverMenu(p.get());
        });
    };
    if (auto* garage = w.Get<ShopScreen>("Garage")) {
        garage->preview = Preview(w, "GaragePreview");
        w.Set(garage->carName, "GarageItemName");
        w.Set(garage->coinsPrice, "GarageBuyCoinsLabel");
        w.Set(garage->adsPrice, "GarageBuyAdsLabel");
        w.Set(garage->levelUnlock, "GarageLevelUnlock");
        w.Set(garage->progress, "GarageProgress");
        w.Set(garage->modelView, "GarageModelView");
        w.Set(garage->gridView, "GarageGridView");
        w.Set(garage->purchaseCoinsButton, "GarageBuyCoins");
        w.Set(garage->purchaseAdsButton, "GarageBuyAds");
        w.Set(garage->selectCar, "GarageSelect");
        w.Set(garage->isSelected, "GarageSelected");
        w.Set(garage->next, "GarageNext");
        w.Set(garage->prev, "GaragePrev");
        w.Set(garage->grid, "GarageGrid");
        w.Set(garage->nickEditor, "GarageName");
        // Tab numbers follow the order of the list: cars 0, flags 1, balls 2, avatars 3. The
        // number goes to SelectView, and viewButtons holds the images in the same order, so the
        // two must change together. A tab missing from the layout still adds a null image, which
        // keeps the later numbers in place.
        int tab = 0;
        for (const char* name : {"GarageTabCars", "GarageTabFlags", "GarageTabBalls", "GarageTabAvatars"}) {
            garage->viewButtons.emplace_back(w.Get<Image>(name));
            w.OnClick(name, [garage, tab] { garage->SelectView(tab); });
            ++tab;
        }
        // Hands back the bare object with no view component on it, unlike RowMaker. The cell
        // layout is copied into the lambda because the one passed in is a temporary that ends with
        // the call to WireBetween.
        garage->makeCell = [cell](Transform* parent) {
            return UILayoutLoader::Build(*parent->gameObject()->scene(), cell, parent);
        };
        w.OnClick("GaragePrev", [garage] { garage->Previous(); });
        w.OnClick("GarageNext", [garage] { garage->Next(); });
        w.OnClick("GarageSelect", [garage] { garage->SelectCurrent(true); });
        w.OnClick("GarageBuyCoins", [garage] { garage->PurchaseCoins(); });
        w.OnClick("GarageBuyAds", [garage] { garage->PurchaseAds(); });
        fromMenu(garage, "GarageClose", "GarageButton");
        if (TextInput* input = garage->nickEditor.get()) {
            // The input itself holds names to kMaxNameLength characters; the finished text then
            // goes to the garage through onEndEdit.
            input->characterLimit = static_cast<int>(kMaxNameLength);
            input->onEndEdit.AddListener([garage](const std::string& text) { garage->UpdateName(text); });
        }
    }
    if (auto* chest = w.Get<GatchaScreen>("Chest")) {
        w.Set(chest->talonsMain, "ChestKeys");
        w.Set(chest->gatchaTimerGatcha, "ChestTimer");
        w.Set(chest->gatchaTimer, "ChestTimerBox");
        w.Set(chest->ads, "ChestKeyLabel");
        w.Set(chest->coinsValue, "ChestCoinsValue");
        w.Set(chest->prizeName, "ChestPrizeName");
        w.Set(chest->openScreen, "ChestOpenScreen");
        w.Set(chest->resultScreen, "ChestResult");
        w.Set(chest->coinsPrefab, "ChestCoins");
        w.Set(chest->adsIcon, "ChestKeyVideo");
        w.Set(chest->coinsIcon, "ChestKeyCoins");
        w.Set(chest->secondKey, "ChestSecondKey");
        w.Set(chest->freeButton, "ChestOpen");
        chest->chest = Preview(w, "ChestView");
        chest->prizeModel = Preview(w, "ChestPrizeModel");
        w.Set(chest->prizeImage, "ChestPrizeImage");
        // ChestKeyVideo, ChestKeyCoins and ChestSecondKey are also fields of the screen, set
        // above. Here they just get their pictures.
        SetIcon(w, "ChestKeysIcon", RewardIcons::key);
        SetIcon(w, "ChestKeyVideo", RewardIcons::video);
        SetIcon(w, "ChestKeyCoins", RewardIcons::coin);
        SetIcon(w, "ChestKeyIcon", RewardIcons::key);
        SetIcon(w, "ChestSecondKey", RewardIcons::key);
        w.OnClick("ChestOpen", [chest] { chest->TryOpen(); });
        w.OnClick("ChestKey", [chest] { chest->LoadAdChest(); });
        w.OnClick("ChestClaim", [chest] { chest->Claim(); });
        fromMenu(chest, "ChestClose", "ChestButton");
    }
    if (auto* board = w.Get<LeaderboardWindow>("LeaderboardWindow")) {
        w.Set(board->peopleParent, "LeaderboardList");
        w.Set(board->nextRanking, "NextRanking");
        // The player's own row is part of the layout and its parts have names of their own. The
        // other rows are built later by makeRow and are searched from their own root, because they
        // repeat the same names.
        if (GameObject* mine = w.Object("LeaderboardMyRow")) {
            auto* p = mine->AddComponent<LeaderboardPerson>();
            w.Set(p->mainText, "LeaderboardMyRowName");
            w.Set(p->kills, "LeaderboardMyRowKills");
            w.Set(p->icon, "LeaderboardMyRowIcon");
            board->myScore = p;
        }
        board->makeRow = RowMaker<LeaderboardPerson>(row, [](LeaderboardPerson& p, GameObject* r) {
            p.mainText = UILayoutLoader::Find<Label>(r, "RowName");
            p.kills = UILayoutLoader::Find<Label>(r, "RowKills");
            p.icon = UILayoutLoader::Find<Image>(r, "RowIcon");
            p.bar = r->GetComponent<Image>();
        });
        fromMenu(board, "LeaderboardClose", "LeaderboardButton");
    }
    if (auto* daily = w.Get<DailyRewardWindow>("DailyRewardWindow")) {
        // This window has no button on the menu, so it goes to the director as a Dialog panel and
        // not through fromMenu.
        director.SetPanel(Dialog::DailyReward, daily);
        w.Set(daily->rewardCoinsText, "DailyCoins");
        w.Set(daily->rewardKeysText, "DailyKeys");
        SetIcon(w, "DailyCoinsIcon", RewardIcons::coin);
        SetIcon(w, "DailyKeysIcon", RewardIcons::key);
        w.OnClick("DailyRewardClaim", [daily] { daily->Claim(); });
    }
}

// The consent window and its way back in from the settings.
void WireConsent(const Wiring& w, const Wiring& dialogs, GDPRManager& consent) {
    Ref<GDPRManager> c(&consent);
    // The settings button below opens the manager's screen number 0, so this window has to be the
    // first one added to the list.
    if (auto* window = w.Get<AnimateUI>("ConsentWindow")) consent.screens.emplace_back(window);
    w.Set(consent.analytics, "ConsentAnalyticsValue");
    w.Set(consent.personalAds, "ConsentPersonalAdsValue");
    // Takes the action as a pointer to member, so the test of the manager before the call is
    // written once for all the buttons bound below.
    auto bind = [&w, c](const char* name, void (GDPRManager::*action)()) {
        w.OnClick(name, [c, action] {
            if (c) (c.get()->*action)();
        });
    };
    bind("ConsentAnalyticsToggle", &GDPRManager::ToggleAnalytics);
    bind("ConsentPersonalAdsToggle", &GDPRManager::TogglePersonalAds);
    bind("ConsentAllowAll", &GDPRManager::AllowAll);
    bind("ConsentAllowCurrent", &GDPRManager::AllowCurrent);
    bind("ConsentPrivacyPolicy", &GDPRManager::OpenPrivacyPolicy);
    // This button belongs to the settings, which are in the dialogs layout, hence the second
    // Wiring.
    dialogs.OnClick("SettingsConsentButton", [c] {
        if (c) c->OpenScreenInStack(0);
    });
}

}  // namespace

// Works with what the scene already has: an existing EventSystem or director is used and a missing
// one is made here, but without a ShopManager the catalogue pictures are simply not painted. The
// panel types come first because loading a layout has to find them by name.
void BuildScreens(Scene& scene, const std::string& dataDir) {
    RegisterPanel<GameScreen>("GameScreen");
    RegisterPanel<MainMenuScreen>("MainMenuScreen");
    RegisterPanel<GameOverTimerScreen>("GameOverTimerScreen");
    RegisterPanel<GameOverScreen>("GameOverScreen");
    RegisterPanel<GameWonScreen>("GameWonScreen");
    RegisterPanel<CoinsOverlayScreen>("CoinsOverlayScreen");
    RegisterPanel<LevelUpDialog>("LevelUpDialog");
    RegisterPanel<LevelResetDialog>("LevelResetDialog");
    // This name and the next share one class, because both panels are plain dialogs whose buttons
    // act on the match flow.
    RegisterPanel<FlowDialogPanel>("ExitGamePlay");
    RegisterPanel<FlowDialogPanel>("PowerupView");
    RegisterPanel<ArenaSelectorScreen>("ArenaSelectorScreen");
    RegisterPanel<PowerupShopScreen>("PowerupShopScreen");
    RegisterPanel<SettingsView>("SettingsView");
    RegisterPanel<ExitWindow>("ExitWindow");
    RegisterPanel<BoostDialog>("BoostDialog");
    RegisterPanel<InfoScreen>("InfoScreen");
    RegisterPanel<RateUsScreen>("RateUsScreen");
    RegisterPanel<ShopScreen>("ShopScreen");
    RegisterPanel<GatchaScreen>("GatchaScreen");
    RegisterPanel<LeaderboardWindow>("LeaderboardWindow");
    RegisterPanel<DailyRewardWindow>("DailyRewardWindow");
    RegisterPanel<AnimateUI>("ConsentWindow");
    // The pictures of the catalogue and the screens' icons are painted once, before any screen shows them.
    if (ShopManager* shop = ShopManager::Instance) PaintCatalogue(*shop);
    // The coin stands for all three icons, which are made together. They are shared and outlast
    // this call, so building the screens again reuses them.
    if (!RewardIcons::coin) {
        RewardIcons::coin = Sprite::FromTexture(MakeIcon("coin"), "coin");
        RewardIcons::key = Sprite::FromTexture(MakeIcon("key"), "key");
        RewardIcons::video = Sprite::FromTexture(MakeIcon("video"), "video");
    }
    // Placed between the painting and the loading of layouts, so the two can be told apart in the
    // startup phases.
    StartupPhases::Mark("catalogue_pictures");

    if (!EventSystem::Instance) scene.CreateGameObject("EventSystem")->AddComponent<EventSystem>();
    // The game scene made the screens' director already (its dialogs are panels headless too).
    MatchScreens* director = MatchScreens::Instance;
    if (!director) director = scene.CreateGameObject("Screens")->AddComponent<MatchScreens>();
    director->gameObject()->AddComponent<WorldOverlays>();
    director->gameObject()->AddComponent<MenuFocus>();
    const std::string dir = dataDir + "/ui/";
    // The file's object, or an empty one (after a log line) when it is missing or damaged.
    auto objectIn = [&dir](const char* file) {
        return json_reader::ReadObjectFile(dir + file).value_or(nlohmann::json::object());
    };
    // One row layout serves both result screens. RowMaker copies it, so these locals need to last
    // no longer than the wiring.
    const nlohmann::json row = objectIn("stat_row.json"), links = objectIn("links.json");

    // The roots are kept in variables because some are used more than once: the menu's again by
    // WireBetween, the dialogs' again by WireConsent, and most of them by the loop over the
    // buttons at the end. Any of them may be null.
    GameObject* hud = UILayoutLoader::LoadFile(scene, dir + "hud.json");
    GameObject* menu = UILayoutLoader::LoadFile(scene, dir + "menu.json");
    GameObject* matchEnd = UILayoutLoader::LoadFile(scene, dir + "match_end.json");
    GameObject* dialogs = UILayoutLoader::LoadFile(scene, dir + "dialogs.json");
    GameObject* between = UILayoutLoader::LoadFile(scene, dir + "between.json");
    WireHud(Wiring(hud), *director);
    WireMenu(Wiring(menu), *director);
    WireMatchEnd(Wiring(matchEnd), *director, row);
    WireDialogs(Wiring(dialogs), *director, links);
    WireBetween(Wiring(between), Wiring(menu), *director, objectIn("garage_cell.json"),
                objectIn("leaderboard_row.json"));
    GameObject* consentWindow = UILayoutLoader::LoadFile(scene, dir + "consent.json");
    // The manager lives on the director's object and is made even when the consent layout does not
    // load; WireConsent then finds no parts in that layout, and the settings button is still
    // wired.
    auto* consent = director->gameObject()->AddComponent<GDPRManager>();
    WireConsent(Wiring(consentWindow), Wiring(dialogs), *consent);
    // The notice has a single label and no buttons to wire, so it is connected here directly
    // without a Wiring.
    if (GameObject* info = UILayoutLoader::LoadFile(scene, dir + "info.json"))
        if (auto* notice = UILayoutLoader::Find<InfoScreen>(info, "InfoScreen"))
            notice->text = UILayoutLoader::Find<Label>(info, "InfoText");
    // Every button of the screens clicks audibly.
    for (GameObject* root : {hud, menu, matchEnd, dialogs, between, consentWindow})
        if (root)
            for (Button* b : root->GetComponentsInChildren<Button>(true))
                if (!b->GetComponent<MenuBtn>()) b->gameObject()->AddComponent<MenuBtn>();
    SettingsView::ApplyStored();
    // Gives GameManager a way to show a message without knowing the screens. The lambda captures
    // nothing and goes through a static function, so it does not depend on the locals of this
    // call.
    GameManager::onNotice = [](const std::string& text, float seconds) {
        InfoScreen::OpenWithMessage(text, seconds);
    };
}

}  // namespace td
