#pragma once
// MatchScreens: keeps the screens in step with the match flow. The flow decides which panels are
// open (menu, HUD, the dialogs of a match end); this opens and closes their panels to match, feeds
// the centre-screen strip and gives the back key to the top-most panel.
#include <utility>
#include <vector>

#include "match/match_flow.h"
#include "ui/animate_ui.h"

namespace td {

class ArenaSelectorScreen;
class CoinsOverlayScreen;
class ExitWindow;
class GameScreen;
class MainMenuScreen;
class PowerupShopScreen;
class SettingsView;

class MatchScreens : public SingletonComponent<MatchScreens> {
  public:
    Ref<MainMenuScreen> mainMenu;
    Ref<GameScreen> hud;
    Ref<CoinsOverlayScreen> coinsOverlay;
    Ref<ExitWindow> exitWindow;
    Ref<SettingsView> settings;
    Ref<ArenaSelectorScreen> arenaSelector;
    Ref<PowerupShopScreen> powerupShop;
    // Further panels opened over the main menu (garage, chest, leaderboard), top-most last.
    std::vector<Ref<AnimateUI>> menuPanels;
    // The panel of each dialog of the flow.
    std::vector<std::pair<Dialog, Ref<AnimateUI>>> dialogPanels;

    // Opens a menu-side panel (arena selector, shop, settings) over the main menu.
    void OpenOverMenu(AnimateUI* panel);
    // What the back key does now.
    void Back();

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

  private:
    void Sync();
};

}  // namespace td
