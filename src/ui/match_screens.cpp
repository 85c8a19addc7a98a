#include "ui/match_screens.h"

#include <chrono>

#include "match/game_manager.h"
#include "match/match_events.h"
#include "platform/input.h"
#include "ui/hud.h"
#include "ui/match_end_screens.h"
#include "ui/menu_screens.h"
#include "ui/small_dialogs.h"
#include "vehicles/combat_feedback.h"

namespace td {

void MatchScreens::Awake() {
    RegisterInstance();
    CombatFeedback::nextText = [](const std::string& text, Color color) {
        if (ScreenCenterInfo* strip = ScreenCenterInfo::Instance) strip->NextText(text, color);
    };
    CombatFeedback::replaceText = [](const std::string& text, Color color) {
        if (ScreenCenterInfo* strip = ScreenCenterInfo::Instance) strip->ReplaceText(text, color);
    };
}

void MatchScreens::OnDestroy() {
    CombatFeedback::nextText = {};
    CombatFeedback::replaceText = {};
    GameManager::onNotice = {};
    RewardedVideo::showRateUs = {};
}

void MatchScreens::OpenOverMenu(AnimateUI* panel) {
    MatchFlow* flow = MatchFlow::Instance;
    if (!panel || !flow || !flow->menuOpen || !flow->dialogs.empty()) return;
    panel->OpenUI();
}

void MatchScreens::Back() {
    // Menu-side panels first, top-most first.
    for (AnimateUI* p : std::initializer_list<AnimateUI*>{exitWindow.get(), settings.get(),
                                                          arenaSelector.get(), powerupShop.get()})
        if (p && p->isOpen()) {
            p->CloseUI();
            return;
        }
    MatchFlow* flow = MatchFlow::Instance;
    if (!flow) return;
    if (Dialog* top = flow->Top()) {
        if (*top == Dialog::CoinOverlay && coinsOverlay)
            coinsOverlay->Claim();  // claims once
        else if (*top == Dialog::LeaveMatch)
            flow->PressBack();  // while dead it only closes
        else
            flow->CloseTopDialog();
        return;
    }
    if (flow->hudOpen) {
        if (GameScreen* h = hud.get()) h->OnBack();
        return;
    }
    if (flow->menuOpen)
        if (ExitWindow* quit = exitWindow.get()) quit->OpenUI();
}

void MatchScreens::Update() {
    if (Input::backKeyDown()) Back();
    Sync();
}

void MatchScreens::Sync() {
    MatchFlow* flow = MatchFlow::Instance;
    if (!flow) return;
    if (MainMenuScreen* menu = mainMenu.get()) menu->SetOpen(flow->menuOpen);
    if (GameScreen* h = hud.get()) h->SetOpen(flow->hudOpen);
    if (MainMenuScreen* menu = mainMenu.get(); menu && menu->playPressedAt >= 0.0 && flow->hudOpen) {
        // This is the match's first frame after the tap.
        const double now =
            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        Log::Info(Str("Match ready ", static_cast<int>((now - menu->playPressedAt) * 1000.0 + 0.5),
                      " ms after the play button"));
        menu->playPressedAt = -1.0;
    }
    if (!flow->menuOpen)
        for (AnimateUI* p : std::initializer_list<AnimateUI*>{exitWindow.get(), settings.get(),
                                                              arenaSelector.get(), powerupShop.get()})
            if (p && p->isOpen()) p->CloseUI();
    for (auto& [dialog, panel] : dialogPanels)
        if (AnimateUI* p = panel.get()) p->SetOpen(flow->IsOpen(dialog));
    // Messages of the flow (the revive countdown) go to the strip; the time-over text has its own label.
    if (!flow->messages.empty()) {
        for (const std::string& m : flow->messages)
            if (m != MatchFlow::EndText(flow->endReason))
                if (ScreenCenterInfo* strip = ScreenCenterInfo::Instance) strip->NextMarkedText(m);
        flow->messages.clear();
    }
}

}  // namespace td
