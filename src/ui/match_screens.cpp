/*
 * Carries out the match flow's dialog decisions on the panel stack and answers the flow's
 * questions from it. Awake publishes the object as MatchFlow::panels, and Open, Close, IsOpen and
 * Top then work on the registered panels and the stack's frames. Each Update runs Sync, which
 * copies the flow's state onto the menu and the HUD and drains the flow's messages into the centre
 * strip. Back presses travel the other way, from the top panel or screen to its own OnBack.
 */
#include "ui/match_screens.h"

#include <chrono>
#include <iterator>

#include "foundation/match_events.h"
#include "match/game_manager.h"
#include "platform/input.h"
#include "ui/hud.h"
#include "ui/match_end_screens.h"
#include "ui/menu_screens.h"
#include "ui/small_dialogs.h"
#include "vehicles/combat_feedback.h"

namespace td {

namespace {
// The object name of a dialog's bare panel, in the order of the enumeration.
const char* DialogName(Dialog d) {
    static constexpr const char* kNames[] = {
        "PowerupOffer", "LeaveMatchPanel",  "ReviveScreen",  "GameOverScreen", "GameWonScreen",
        "CoinsOverlay", "LevelResetDialog", "LevelUpDialog", "DailyReward",    "RateUs"};
    // The check relies on RateUs being the last enumerator: a dialog inserted before it without a
    // name breaks the build, while one added after it passes and gets the fallback name.
    static_assert(std::size(kNames) == static_cast<size_t>(Dialog::RateUs) + 1);
    const auto i = static_cast<size_t>(d);
    return i < std::size(kNames) ? kNames[i] : "Dialog";
}
}  // namespace

void FlowDialogPanel::OnBack() {
    if (MatchFlow* flow = MatchFlow::Instance) flow->Back(dialog);
}

void FlowDialogPanel::OnDestroy() {
    // A panel that was closed before its removal has isOpen_ false, so the flow hears only of
    // dialogs that vanish while showing.
    if (isOpen_ && MatchFlow::Instance) MatchFlow::Instance->OnDialogDestroyed(dialog);
    AnimateUI::OnDestroy();
}

void MatchScreens::Awake() {
    RegisterInstance();
    MatchFlow::panels = this;
    // The hooks look the strip up on each call instead of capturing it, so it may come and go
    // freely; without one the text is dropped.
    CombatFeedback::nextText = [](const std::string& text, Color color) {
        if (ScreenCenterInfo* strip = ScreenCenterInfo::Instance) strip->NextText(text, color);
    };
    CombatFeedback::replaceText = [](const std::string& text, Color color) {
        if (ScreenCenterInfo* strip = ScreenCenterInfo::Instance) strip->ReplaceText(text, color);
    };
}

void MatchScreens::OnDestroy() {
    // Clears the pointer only if it is still this object, so another instance that has registered
    // since keeps its place.
    if (MatchFlow::panels == this) MatchFlow::panels = nullptr;
    CombatFeedback::nextText = {};
    CombatFeedback::replaceText = {};
    GameManager::onNotice = {};
    RewardedVideo::showRateUs = {};
}

AnimateUI* MatchScreens::Find(Dialog d) const {
    for (const auto& [dialog, panel] : dialogPanels_)
        if (dialog == d) return panel.get();
    return nullptr;
}

void MatchScreens::SetPanel(Dialog d, AnimateUI* panel) {
    // The bare panel must know its dialog, or its back key and removal would be reported for the
    // default, PowerupOffer.
    if (auto* own = dynamic_cast<FlowDialogPanel*>(panel)) own->dialog = d;
    // Erasing first keeps one entry per dialog, which Find relies on when it returns the first
    // match. The replaced panel is neither closed nor destroyed here.
    std::erase_if(dialogPanels_, [d](const auto& entry) { return entry.first == d; });
    dialogPanels_.emplace_back(d, panel);
}

AnimateUI* MatchScreens::PanelFor(Dialog d) {
    if (AnimateUI* panel = Find(d)) return panel;
    // No layout panel: a bare one (nothing drawn) under this object keeps the dialog on the stack.
    GameObject* o = gameObject()->scene()->CreateGameObject(DialogName(d), transform());
    auto* panel = o->AddComponent<FlowDialogPanel>();
    SetPanel(d, panel);
    return panel;
}

void MatchScreens::Open(Dialog d) {
    if (AnimateUI* panel = PanelFor(d); !panel->isOpen()) panel->OpenInStack();
}

void MatchScreens::Close(Dialog d) {
    AnimateUI* panel = Find(d);
    if (!panel || !panel->isOpen()) return;
    // Closed through the stack when its frame is on top, so the frame goes with it.
    UIStack& stack = panel->AssignedStack();
    if (stack.Top() == panel) stack.GoBack(panel);
    // Reached still open by a panel covered by another frame, which skipped GoBack above.
    if (panel->isOpen()) panel->CloseUI();
}

bool MatchScreens::IsOpen(Dialog d) const {
    AnimateUI* panel = Find(d);
    return panel && panel->isOpen();
}

std::optional<Dialog> MatchScreens::Top() const {
    // The stack's order is the drawing order: the latest frame of an open dialog is on top.
    const auto& frames = UIStack::Default().frames;
    // Walks from the newest frame down, passing over frames whose caller is no registered dialog,
    // such as the settings.
    for (auto f = frames.rbegin(); f != frames.rend(); ++f)
        for (const auto& [dialog, panel] : dialogPanels_)
            if (panel && panel == (*f)->caller && panel->isOpen()) return dialog;
    // An open dialog without a frame in the default stack is still reported, in registration
    // order.
    for (const auto& [dialog, panel] : dialogPanels_)
        if (panel && panel->isOpen()) return dialog;
    return std::nullopt;
}

void MatchScreens::OpenOverMenu(AnimateUI* panel) {
    MatchFlow* flow = MatchFlow::Instance;
    if (!panel || !flow || !flow->menuOpen || flow->Top()) return;
    panel->OpenInStack();
}

void MatchScreens::Back() {
    // The top panel uses up the press even when allowBack is false, so nothing beneath it reacts.
    if (AnimateUI* top = UIStack::Default().Top()) {
        if (top->allowBack) top->OnBack();
        return;
    }
    MatchFlow* flow = MatchFlow::Instance;
    if (!flow) return;
    if (GameScreen* h = hud.get(); h && flow->hudOpen)
        h->OnBack();
    else if (MainMenuScreen* menu = mainMenu.get(); menu && flow->menuOpen)
        menu->OnBack();
}

void MatchScreens::Update() {
    Sync();
}

void MatchScreens::Sync() {
    MatchFlow* flow = MatchFlow::Instance;
    if (!flow) return;
    if (MainMenuScreen* menu = mainMenu.get()) menu->SetOpen(flow->menuOpen);
    if (GameScreen* h = hud.get()) h->SetOpen(flow->hudOpen);
    // A negative playPressedAt means no measurement is pending; the reset below makes the log
    // appear once per tap. The tap time must come from the same steady clock, in seconds.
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
    // Messages of the flow (the revive countdown) go to the strip; the time-over text has its own label.
    if (!flow->messages.empty()) {
        for (const std::string& m : flow->messages)
            if (m != MatchFlow::EndText(flow->endReason))
                if (ScreenCenterInfo* strip = ScreenCenterInfo::Instance) strip->NextMarkedText(m);
        // Cleared even when no strip exists, so old messages do not pile up and appear later.
        flow->messages.clear();
    }
}

}  // namespace td
