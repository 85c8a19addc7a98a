#include "content/screens_builder.h"

#include <nlohmann/json.hpp>

#include "content/item_art.h"
#include "content/ui_layout_loader.h"
#include "economy/shop_manager.h"
#include "match/game_manager.h"
#include "match/match_events.h"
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

template <typename T>
void RegisterPanel(const char* name) {
    UILayoutLoader::RegisterPanelType(name, [](GameObject& o) -> AnimateUI* { return o.AddComponent<T>(); });
}

class Wiring {
  public:
    explicit Wiring(GameObject* root) : root_(root) {}
    GameObject* Object(const char* name) const {
        GameObject* o = root_ ? UILayoutLoader::FindObject(root_, name) : nullptr;
        if (!o) Log::Warning(Str("Screens: the layout has no \"", name, "\""));
        return o;
    }
    template <typename T>
    T* Get(const char* name) const {
        GameObject* o = Object(name);
        return o ? o->GetComponent<T>() : nullptr;
    }
    template <typename F>
    void OnClick(const char* name, F&& action) const {
        if (auto* b = Get<Button>(name)) b->onClick.AddListener(std::forward<F>(action));
    }

  private:
    GameObject* root_;
};

MatchFlow* Flow() {
    return MatchFlow::Instance;
}

void WireHud(const Wiring& w, MatchScreens& director) {
    auto* hud = w.Get<GameScreen>("GameScreen");
    if (!hud) return;
    director.hud = hud;
    hud->topName = w.Get<Label>("TopName");
    hud->topKills = w.Get<Label>("TopKills");
    hud->topRow = w.Object("TopRow");
    hud->nd2Name = w.Get<Label>("Nd2Name");
    hud->nd2Kills = w.Get<Label>("Nd2Kills");
    hud->nd2Row = w.Object("Nd2Row");
    hud->rd3Name = w.Get<Label>("Rd3Name");
    hud->rd3Kills = w.Get<Label>("Rd3Kills");
    hud->rd3Row = w.Object("Rd3Row");
    hud->playerKills = w.Get<Label>("PlayerKills");
    hud->timeText = w.Get<Label>("TimeText");
    hud->img = w.Get<Image>("PlayerBadge");
    hud->timeOverText = w.Object("TimeOverText");
    hud->zoneWarning = w.Object("ZoneWarning");
    hud->zoneWarningText = w.Get<Label>("ZoneWarningText");
    hud->boostTime = w.Object("BoostTimeBack");
    hud->boostTimeText = w.Get<Label>("BoostTimeText");
    w.OnClick("PauseButton", [hud] { hud->OnBack(); });

    if (GameObject* stripObject = w.Object("CenterStrip")) {
        auto* strip = stripObject->AddComponent<ScreenCenterInfo>();
        strip->rt = stripObject->GetComponent<RectTransform>();
        strip->lastText = w.Get<Label>("LastText");
        strip->newText = w.Get<Label>("NewText");
    }
    if (GameObject* timerObject = w.Object("PowerupTimer")) {
        auto* timer = timerObject->AddComponent<PowerupTimer>();
        timer->powerUp = w.Object("PowerUp");
        timer->icon = w.Get<Image>("PowerUpIcon");
        timer->nameText = w.Get<Label>("PowerUpName");
        if (GameObject* ring = w.Object("PowerUpRing")) {
            auto* bar = ring->AddComponent<CircularProgressBar>();
            bar->fillImage = ring->GetComponent<Image>();
            timer->powerUpTimer = bar;
        }
    }
    if (GameObject* t = w.Object("Tutorial")) {
        auto* tutorial = t->AddComponent<Tutorial>();
        tutorial->tapHand = w.Object("TapHand");
        tutorial->infiniteHand = w.Object("InfiniteHand");
        tutorial->tapped = w.Object("HandDown");
        tutorial->untapped = w.Object("HandUp");
        tutorial->swingHint = w.Object("SwingHint");
    }
}

void WireMenu(const Wiring& w, MatchScreens& director) {
    auto* menu = w.Get<MainMenuScreen>("MainMenu");
    if (!menu) return;
    director.mainMenu = menu;
    menu->nickNameMenu = w.Get<Label>("NickName");
    menu->coinsAmount = w.Get<Label>("CoinsAmount");
    menu->levelText = w.Get<Label>("LevelText");
    menu->globalKills = w.Get<Label>("GlobalKills");
    menu->streakText = w.Get<Label>("StreakText");
    menu->playBtn = w.Get<Button>("PlayButton");
    w.OnClick("PlayButton", [menu] { menu->Play(); });
    menu->boostLabel = w.Get<Label>("BoostButtonLabel");
    menu->boostButton = w.Object("BoostButton");
    if (GameObject* pips = w.Object("StreakPips"))
        for (Transform* pip : pips->transform()->children()) {
            auto* d = pip->gameObject()->AddComponent<WinstreakDisplayer>();
            const std::string n = pip->gameObject()->name;
            d->ticked = UILayoutLoader::FindObject(pip->gameObject(), n + "Ticked");
            d->red = UILayoutLoader::FindObject(pip->gameObject(), n + "Red");
            d->text = UILayoutLoader::Find<Label>(pip->gameObject(), n + "Number");
            d->numbered = d->text ? d->text->gameObject() : nullptr;
        }
    if (GameObject* row = w.Object("LevelRow")) {
        auto* view = row->AddComponent<LevelRewardView>();
        view->currentLevelTop = w.Get<Label>("CurrentLevelTop");
        view->nextLevelTop = w.Get<Label>("NextLevelTop");
        view->coinAmount = w.Get<Label>("LevelRewardAmount");
    }
    if (GameObject* bar = w.Object("LevelProgress")) {
        auto* level = bar->AddComponent<LevelBarPositioner>();
        level->track = bar->GetComponent<RectTransform>();
        level->levelProgress = w.Get<RectTransform>("LevelProgressFill");
    }
    w.OnClick("BoostButton", [menu] { menu->Boost(); });
    menu->chestButton = w.Object("ChestButton");
    menu->powerupButton = w.Object("ShopButton");
    menu->garageBadge = w.Object("GarageBadge");
    menu->chestTimer = w.Get<Label>("ChestButtonTimer");
    menu->playerAvatar = w.Get<Image>("PlayerAvatar");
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

void WireResults(const Wiring& w, ResultListScreen* list, const char* prefix, const nlohmann::json& row) {
    if (!list) return;
    const std::string p(prefix);
    list->playerKills = w.Get<Label>((p + "Kills").c_str());
    list->listContainer = w.Get<RectTransform>((p + "List").c_str());
    list->scroll2 = w.Get<ScrollView>((p + "Scroll").c_str());
    list->makeRow = [row](Transform* parent) -> PlayerStatView* {
        GameObject* r = UILayoutLoader::Build(*parent->gameObject()->scene(), row, parent);
        if (!r) return nullptr;
        auto* view = r->AddComponent<PlayerStatView>();
        view->img = r->GetComponent<Image>();
        view->playerName = UILayoutLoader::Find<Label>(r, "StatName");
        view->playerKills = UILayoutLoader::Find<Label>(r, "StatKills");
        view->playerAvatarPlace = UILayoutLoader::Find<Image>(r, "StatPlace");
        view->wasDead = UILayoutLoader::FindObject(r, "StatDead");
        return view;
    };
    w.OnClick((p + "Continue").c_str(), [] {
        if (MatchFlow* flow = Flow()) flow->CloseResults();
    });
}

void WireMatchEnd(const Wiring& w, MatchScreens& director, const nlohmann::json& row) {
    if (auto* revive = w.Get<GameOverTimerScreen>("ReviveScreen")) {
        director.SetPanel(Dialog::Revive, revive);
        revive->killDisplay = w.Get<Label>("ReviveKills");
        revive->varnexPriceDisplay = w.Get<Label>("RevivePrice");
        revive->secondsText = w.Get<Label>("ReviveSeconds");
        revive->reviveButton = w.Object("ReviveButton");
        revive->destroyedBy = w.Get<Label>("ReviveDestroyedBy");
        if (GameObject* ring = w.Object("ReviveRing")) {
            auto* bar = ring->AddComponent<CircularProgressBar>();
            bar->fillImage = ring->GetComponent<Image>();
            revive->timeLeft = bar;
        }
        w.OnClick("ReviveButton", [revive] { revive->WatchAdvertisement(); });
        w.OnClick("ReviveSkipButton", [] {
            if (MatchFlow* flow = Flow()) flow->DeclineRevive();
        });
    }
    auto* lost = w.Get<GameOverScreen>("GameOverScreen");
    auto* won = w.Get<GameWonScreen>("GameWonScreen");
    WireResults(w, lost, "GameOverScreen", row);
    WireResults(w, won, "GameWonScreen", row);
    if (lost) {
        lost->destroyedBy = w.Get<Label>("GameOverScreenDestroyedBy");
        director.SetPanel(Dialog::Defeat, lost);
    }
    if (won) {
        won->placeText = w.Get<Label>("PlaceText");
        director.SetPanel(Dialog::Victory, won);
    }
    if (auto* overlay = w.Get<CoinsOverlayScreen>("CoinsOverlay")) {
        director.coinsOverlay = overlay;
        director.SetPanel(Dialog::CoinOverlay, overlay);
        overlay->coinsText = w.Get<Label>("CoinsText");
        overlay->killsText = w.Get<Label>("OverlayKills");
        overlay->resultText = w.Get<Label>("ResultText");
        overlay->adsButton = w.Object("MultiplyButton");
        overlay->claimButton = w.Get<RectTransform>("ClaimButton");
        overlay->wonScreen = won;
        w.OnClick("ClaimButton", [overlay] { overlay->Claim(); });
        w.OnClick("MultiplyButton", [overlay] { overlay->MultiplyCoins(); });
    }
    if (auto* levelUp = w.Get<LevelUpDialog>("LevelUpDialog")) {
        director.SetPanel(Dialog::LevelUp, levelUp);
        levelUp->level = w.Get<Label>("LevelUpLevel");
        levelUp->amount = w.Get<Label>("LevelUpAmount");
        levelUp->prizeImage = w.Get<Image>("LevelUpPrizeImage");
        if (GameObject* o = w.Object("LevelUpPrizeModel"))
            levelUp->prizeModel = o->AddComponent<ItemPreview>();
        w.OnClick("ClaimLevelButton", [levelUp] { levelUp->ClaimLevel(); });
    }
    if (auto* reset = w.Get<LevelResetDialog>("LevelResetDialog")) {
        director.SetPanel(Dialog::StreakReset, reset);
        reset->priceText = w.Get<Label>("KeepStreakButtonLabel");
        reset->keepButton = w.Object("KeepStreakButton");
        reset->declineButton = w.Get<RectTransform>("DeclineStreakButton");
        w.OnClick("KeepStreakButton", [reset] { reset->TryVideo(); });
        w.OnClick("DeclineStreakButton", [reset] { reset->OnBack(); });
    }
    if (auto* leave = w.Get<AnimateUI>("LeaveMatchPanel")) {
        director.SetPanel(Dialog::LeaveMatch, leave);
        w.OnClick("StayButton", [] {
            if (MatchFlow* flow = Flow()) flow->BackToGame();
        });
        w.OnClick("LeaveButton", [] {
            if (MatchFlow* flow = Flow()) flow->BackToMenu();
        });
    }
    if (auto* offer = w.Get<AnimateUI>("PowerupOffer")) {
        director.SetPanel(Dialog::PowerupOffer, offer);
        for (auto [button, type] :
             {std::pair{"OfferSaw", PowerupType::CHAINSAW}, std::pair{"OfferGun", PowerupType::MACHINEGUN},
              std::pair{"OfferShield", PowerupType::SHIELD}})
            w.OnClick(button, [type] {
                if (MatchFlow* flow = Flow()) flow->ChoosePowerup(type);
            });
        w.OnClick("OfferSkip", [] {
            if (MatchFlow* flow = Flow()) flow->DeclinePowerupOffer();
        });
        for (auto [label, type] : {std::pair{"OfferSawCount", PowerupType::CHAINSAW},
                                   std::pair{"OfferGunCount", PowerupType::MACHINEGUN},
                                   std::pair{"OfferShieldCount", PowerupType::SHIELD}})
            if (GameObject* o = w.Object(label)) o->AddComponent<PowerupCountDisplayer>()->type = type;
    }
}

void WireDialogs(const Wiring& w, MatchScreens& director, const nlohmann::json& links) {
    if (auto* arena = w.Get<ArenaSelectorScreen>("ArenaSelector")) {
        director.arenaSelector = arena;
        arena->nameDisplay = w.Get<Label>("ArenaName");
        arena->arenaPreview = w.Get<Image>("ArenaPreview");
        if (Image* preview = arena->arenaPreview.get()) preview->gameObject()->AddComponent<ArenaPreview>();
        arena->padlock = w.Object("Padlock");
        arena->selectedImg = w.Object("SelectedMark");
        arena->unlockOn = w.Get<Label>("UnlockOn");
        arena->prevButton = w.Object("ArenaPrev");
        arena->nextButton = w.Object("ArenaNext");
        arena->levelChooseButton = w.Object("ArenaSelect");
        arena->buyButton = w.Object("ArenaBuy");
        arena->price = w.Get<Label>("ArenaPrice");
        w.OnClick("ArenaPrev", [arena] { arena->Prev(); });
        w.OnClick("ArenaNext", [arena] { arena->Next(); });
        w.OnClick("ArenaSelect", [arena] { arena->SelectCurrent(); });
        w.OnClick("ArenaBuy", [arena] { arena->PurchaseCoins(); });
        w.OnClick("ArenaClose", [arena] { arena->CloseUI(); });
    }
    if (auto* shop = w.Get<PowerupShopScreen>("PowerupShop")) {
        director.powerupShop = shop;
        shop->buySawTMP = w.Get<Label>("ShopSawCoinsLabel");
        shop->buyAdSawTMP = w.Get<Label>("ShopSawAdLabel");
        shop->buyGunTMP = w.Get<Label>("ShopGunCoinsLabel");
        shop->buyAdGunTMP = w.Get<Label>("ShopGunAdLabel");
        shop->buyShieldTMP = w.Get<Label>("ShopShieldCoinsLabel");
        shop->buyAdShieldTMP = w.Get<Label>("ShopShieldAdLabel");
        shop->sawCount = w.Get<Label>("ShopSawCount");
        shop->gunCount = w.Get<Label>("ShopGunCount");
        shop->shieldCount = w.Get<Label>("ShopShieldCount");
        for (auto [key, type] :
             {std::pair{"Saw", PowerupType::CHAINSAW}, std::pair{"Gun", PowerupType::MACHINEGUN},
              std::pair{"Shield", PowerupType::SHIELD}}) {
            const std::string k(key);
            w.OnClick(("Shop" + k + "Coins").c_str(), [shop, type] { shop->TryBuyCoin(type); });
            w.OnClick(("Shop" + k + "Ad").c_str(), [shop, type] { shop->TryBuyAd(type); });
        }
        w.OnClick("ShopClose", [shop] { shop->CloseUI(); });
    }
    if (auto* settings = w.Get<SettingsView>("Settings")) {
        director.settings = settings;
        settings->controlValue = w.Get<Label>("ControlValue");
        settings->musicEnabled = w.Object("MusicOn");
        settings->sfxEnabled = w.Object("SfxOn");
        settings->joystickControl = w.Get<Image>("JoystickChoice");
        settings->leftRightControl = w.Get<Image>("TapChoice");
        settings->joystickLabel = w.Get<Label>("JoystickChoiceText");
        settings->leftRightLabel = w.Get<Label>("TapChoiceText");
        w.OnClick("MusicButton", [settings] { settings->ChangeMusic(); });
        w.OnClick("SfxButton", [settings] { settings->ChangeSfx(); });
        w.OnClick("ControlsButton", [settings] { settings->ToggleControls(); });
        w.OnClick("PrivacyButton", [] { GDPRManager::OpenPrivacyPolicyPage(); });
        // The graphics level lives beside the sun in the windowed game; headless scenes have none.
        if (auto* quality = settings->gameObject()->scene()->FindObjectOfType<GameQualitySettings>()) {
            quality->checkImage = w.Get<Image>("QualityTick");
            w.OnClick("QualityButton", [quality] { quality->SwapQuality(); });
        }
        w.OnClick("SettingsClose", [settings] { settings->CloseUI(); });
    }
    if (auto* rate = w.Get<RateUsScreen>("RateUs")) {
        director.SetPanel(Dialog::RateUs, rate);
        rate->supportUrl = json_reader::Get<std::string>(links, "rateUsSupport", "");
        rate->appStoreUrl = json_reader::Get<std::string>(links, "appStore", "");
        w.OnClick("RateGood", [rate] { rate->RateGood(); });
        w.OnClick("RateBad", [rate] { rate->RateBad(); });
        w.OnClick("RateLater", [rate] { rate->CloseMe(); });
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
    return o ? o->AddComponent<ItemPreview>() : nullptr;
}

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
    // Close buttons go back through the stack, so no frame of a closed screen stays behind.
    auto closeBack = [](AnimateUI* panel) {
        return [p = Ref<AnimateUI>(panel)] {
            if (!p) return;
            if (UIStack& stack = p->AssignedStack(); stack.Top() == p.get()) stack.GoBack(p.get());
            if (p->isOpen()) p->CloseUI();
        };
    };
    auto overMenu = [d](AnimateUI* panel) {
        return [d, p = Ref<AnimateUI>(panel)] {
            if (d && p) d->OpenOverMenu(p.get());
        };
    };
    if (auto* garage = w.Get<ShopScreen>("Garage")) {
        garage->preview = Preview(w, "GaragePreview");
        garage->carName = w.Get<Label>("GarageItemName");
        garage->coinsPrice = w.Get<Label>("GarageBuyCoinsLabel");
        garage->adsPrice = w.Get<Label>("GarageBuyAdsLabel");
        garage->levelUnlock = w.Get<Label>("GarageLevelUnlock");
        garage->progress = w.Get<Label>("GarageProgress");
        garage->modelView = w.Object("GarageModelView");
        garage->gridView = w.Object("GarageGridView");
        garage->purchaseCoinsButton = w.Object("GarageBuyCoins");
        garage->purchaseAdsButton = w.Object("GarageBuyAds");
        garage->selectCar = w.Object("GarageSelect");
        garage->isSelected = w.Object("GarageSelected");
        garage->next = w.Object("GarageNext");
        garage->prev = w.Object("GaragePrev");
        garage->grid = w.Get<RectTransform>("GarageGrid");
        garage->nickEditor = w.Get<TextInput>("GarageName");
        int tab = 0;
        for (const char* name : {"GarageTabCars", "GarageTabFlags", "GarageTabBalls", "GarageTabAvatars"}) {
            garage->viewButtons.emplace_back(w.Get<Image>(name));
            w.OnClick(name, [garage, tab] { garage->SelectView(tab); });
            ++tab;
        }
        garage->makeCell = [cell](Transform* parent) {
            return UILayoutLoader::Build(*parent->gameObject()->scene(), cell, parent);
        };
        w.OnClick("GaragePrev", [garage] { garage->Previous(); });
        w.OnClick("GarageNext", [garage] { garage->Next(); });
        w.OnClick("GarageSelect", [garage] { garage->SelectCurrent(true); });
        w.OnClick("GarageBuyCoins", [garage] { garage->PurchaseCoins(); });
        w.OnClick("GarageBuyAds", [garage] { garage->PurchaseAds(); });
        w.OnClick("GarageClose", closeBack(garage));
        if (TextInput* input = garage->nickEditor.get()) {
            input->characterLimit = static_cast<int>(kMaxNameLength);
            input->onEndEdit.AddListener([garage](const std::string& text) { garage->UpdateName(text); });
        }
        menu.OnClick("GarageButton", overMenu(garage));
    }
    if (auto* chest = w.Get<GatchaScreen>("Chest")) {
        chest->talonsMain = w.Get<Label>("ChestKeys");
        chest->gatchaTimerGatcha = w.Get<Label>("ChestTimer");
        chest->gatchaTimer = w.Object("ChestTimerBox");
        chest->ads = w.Get<Label>("ChestKeyLabel");
        chest->coinsValue = w.Get<Label>("ChestCoinsValue");
        chest->prizeName = w.Get<Label>("ChestPrizeName");
        chest->openScreen = w.Object("ChestOpenScreen");
        chest->resultScreen = w.Object("ChestResult");
        chest->coinsPrefab = w.Object("ChestCoins");
        chest->adsIcon = w.Object("ChestKeyVideo");
        chest->coinsIcon = w.Object("ChestKeyCoins");
        chest->secondKey = w.Object("ChestSecondKey");
        chest->freeButton = w.Get<Button>("ChestOpen");
        chest->chest = Preview(w, "ChestView");
        chest->prizeModel = Preview(w, "ChestPrizeModel");
        chest->prizeImage = w.Get<Image>("ChestPrizeImage");
        SetIcon(w, "ChestKeysIcon", RewardIcons::key);
        SetIcon(w, "ChestKeyVideo", RewardIcons::video);
        SetIcon(w, "ChestKeyCoins", RewardIcons::coin);
        SetIcon(w, "ChestKeyIcon", RewardIcons::key);
        SetIcon(w, "ChestSecondKey", RewardIcons::key);
        w.OnClick("ChestOpen", [chest] { chest->TryOpen(); });
        w.OnClick("ChestKey", [chest] { chest->LoadAdChest(); });
        w.OnClick("ChestClaim", [chest] { chest->Claim(); });
        w.OnClick("ChestClose", closeBack(chest));
        menu.OnClick("ChestButton", overMenu(chest));
    }
    if (auto* board = w.Get<LeaderboardWindow>("LeaderboardWindow")) {
        board->peopleParent = w.Get<RectTransform>("LeaderboardList");
        board->nextRanking = w.Get<Label>("NextRanking");
        if (GameObject* mine = w.Object("LeaderboardMyRow")) {
            auto* p = mine->AddComponent<LeaderboardPerson>();
            p->mainText = w.Get<Label>("LeaderboardMyRowName");
            p->kills = w.Get<Label>("LeaderboardMyRowKills");
            p->icon = w.Get<Image>("LeaderboardMyRowIcon");
            board->myScore = p;
        }
        board->makeRow = [row](Transform* parent) -> LeaderboardPerson* {
            GameObject* r = UILayoutLoader::Build(*parent->gameObject()->scene(), row, parent);
            if (!r) return nullptr;
            auto* p = r->AddComponent<LeaderboardPerson>();
            p->mainText = UILayoutLoader::Find<Label>(r, "RowName");
            p->kills = UILayoutLoader::Find<Label>(r, "RowKills");
            p->icon = UILayoutLoader::Find<Image>(r, "RowIcon");
            p->bar = r->GetComponent<Image>();
            return p;
        };
        w.OnClick("LeaderboardClose", closeBack(board));
        menu.OnClick("LeaderboardButton", overMenu(board));
    }
    if (auto* daily = w.Get<DailyRewardWindow>("DailyRewardWindow")) {
        director.SetPanel(Dialog::DailyReward, daily);
        daily->rewardCoinsText = w.Get<Label>("DailyCoins");
        daily->rewardKeysText = w.Get<Label>("DailyKeys");
        SetIcon(w, "DailyCoinsIcon", RewardIcons::coin);
        SetIcon(w, "DailyKeysIcon", RewardIcons::key);
        w.OnClick("DailyRewardClaim", [daily] { daily->Claim(); });
    }
}

// The consent window and its way back in from the settings.
void WireConsent(const Wiring& w, const Wiring& dialogs, GDPRManager& consent) {
    Ref<GDPRManager> c(&consent);
    if (auto* window = w.Get<AnimateUI>("ConsentWindow")) consent.screens.emplace_back(window);
    consent.analytics = w.Get<Label>("ConsentAnalyticsValue");
    consent.personalAds = w.Get<Label>("ConsentPersonalAdsValue");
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
    dialogs.OnClick("SettingsConsentButton", [c] {
        if (c) c->OpenScreenInStack(0);
    });
}

}  // namespace

void BuildScreens(Scene& scene, const std::string& dataDir) {
    RegisterPanel<GameScreen>("GameScreen");
    RegisterPanel<MainMenuScreen>("MainMenuScreen");
    RegisterPanel<GameOverTimerScreen>("GameOverTimerScreen");
    RegisterPanel<GameOverScreen>("GameOverScreen");
    RegisterPanel<GameWonScreen>("GameWonScreen");
    RegisterPanel<CoinsOverlayScreen>("CoinsOverlayScreen");
    RegisterPanel<LevelUpDialog>("LevelUpDialog");
    RegisterPanel<LevelResetDialog>("LevelResetDialog");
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
    if (!RewardIcons::coin) {
        RewardIcons::coin = Sprite::FromTexture(MakeIcon("coin"), "coin");
        RewardIcons::key = Sprite::FromTexture(MakeIcon("key"), "key");
        RewardIcons::video = Sprite::FromTexture(MakeIcon("video"), "video");
    }
    StartupPhases::Mark("catalogue_pictures");

    if (!EventSystem::Instance) scene.CreateGameObject("EventSystem")->AddComponent<EventSystem>();
    // The game scene made the screens' director already (its dialogs are panels headless too).
    MatchScreens* director = MatchScreens::Instance;
    if (!director) director = scene.CreateGameObject("Screens")->AddComponent<MatchScreens>();
    director->gameObject()->AddComponent<WorldOverlays>();
    director->gameObject()->AddComponent<MenuFocus>();
    const std::string dir = dataDir + "/ui/";
    nlohmann::json row = nlohmann::json::object();
    if (auto doc = json_reader::ReadObjectFile(dir + "stat_row.json"); doc && doc->is_object()) row = *doc;
    nlohmann::json links = nlohmann::json::object();
    if (auto doc = json_reader::ReadObjectFile(dir + "links.json"); doc && doc->is_object()) links = *doc;

    GameObject* hud = UILayoutLoader::LoadFile(scene, dir + "hud.json");
    GameObject* menu = UILayoutLoader::LoadFile(scene, dir + "menu.json");
    GameObject* matchEnd = UILayoutLoader::LoadFile(scene, dir + "match_end.json");
    GameObject* dialogs = UILayoutLoader::LoadFile(scene, dir + "dialogs.json");
    GameObject* between = UILayoutLoader::LoadFile(scene, dir + "between.json");
    WireHud(Wiring(hud), *director);
    WireMenu(Wiring(menu), *director);
    WireMatchEnd(Wiring(matchEnd), *director, row);
    WireDialogs(Wiring(dialogs), *director, links);
    nlohmann::json cell = nlohmann::json::object(), boardRow = nlohmann::json::object();
    if (auto doc = json_reader::ReadObjectFile(dir + "garage_cell.json"); doc && doc->is_object())
        cell = *doc;
    if (auto doc = json_reader::ReadObjectFile(dir + "leaderboard_row.json"); doc && doc->is_object())
        boardRow = *doc;
    WireBetween(Wiring(between), Wiring(menu), *director, cell, boardRow);
    GameObject* consentWindow = UILayoutLoader::LoadFile(scene, dir + "consent.json");
    auto* consent = director->gameObject()->AddComponent<GDPRManager>();
    WireConsent(Wiring(consentWindow), Wiring(dialogs), *consent);
    if (GameObject* info = UILayoutLoader::LoadFile(scene, dir + "info.json"))
        if (auto* notice = UILayoutLoader::Find<InfoScreen>(info, "InfoScreen"))
            notice->text = UILayoutLoader::Find<Label>(info, "InfoText");
    // Every button of the screens clicks audibly.
    for (GameObject* root : {hud, menu, matchEnd, dialogs, between, consentWindow})
        if (root)
            for (Button* b : root->GetComponentsInChildren<Button>(true))
                if (!b->GetComponent<MenuBtn>()) b->gameObject()->AddComponent<MenuBtn>();
    SettingsView::ApplyStored();
    GameManager::onNotice = [](const std::string& text, float seconds) {
        InfoScreen::OpenWithMessage(text, seconds);
    };
}

}  // namespace td
