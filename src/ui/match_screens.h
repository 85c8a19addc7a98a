#pragma once
// MatchScreens: the screens of the match flow. The flow decides which dialogs open and close; this
// opens them as panels of the stack (so the stack alone records what is open and what is drawn on
// top), keeps the menu and the HUD in step with the flow, feeds the centre-screen strip, and gives the
// back key to the panel drawn on top. A dialog without a layout panel (headless runs, tests) gets a
// bare panel, so every run uses the same stack.
#include <optional>
#include <utility>
#include <vector>

#include "match/match_dialogs.h"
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

// A dialog panel whose back key, and whose removal while open, go to the flow's rule for its dialog.
class FlowDialogPanel : public AnimateUI {
  public:
    Dialog dialog = Dialog::PowerupOffer;
    void OnBack() override;
    void OnDestroy() override;
};

class MatchScreens : public SingletonComponent<MatchScreens>, public MatchDialogs {
  public:
    Ref<MainMenuScreen> mainMenu;
    Ref<GameScreen> hud;
    Ref<CoinsOverlayScreen> coinsOverlay;
    Ref<ExitWindow> exitWindow;
    Ref<SettingsView> settings;
    Ref<ArenaSelectorScreen> arenaSelector;
    Ref<PowerupShopScreen> powerupShop;

    // The panel that shows the dialog (replacing a bare one).
    void SetPanel(Dialog d, AnimateUI* panel);
    // The dialog's panel; a bare one is made when the layout has none.
    AnimateUI* PanelFor(Dialog d);
    // Opens a menu-side panel (arena selector, shop, settings, quit dialog) in stack over the menu.
    void OpenOverMenu(AnimateUI* panel);
    // One press of the back key, given to the panel drawn on top (as the key itself is).
    void Back();

    // The flow's dialogs, answered from the panel stack.
    void Open(Dialog d) override;
    void Close(Dialog d) override;
    bool IsOpen(Dialog d) const override;
    std::optional<Dialog> Top() const override;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

  private:
    AnimateUI* Find(Dialog d) const;
    void Sync();
    std::vector<std::pair<Dialog, Ref<AnimateUI>>> dialogPanels_;
};

}  // namespace td
