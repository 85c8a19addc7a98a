#include "ui/ui_stack.h"

#include "ui/animate_ui.h"

namespace td {

void UIStack::PanelEvent::Back() {
    AnimateUI* p = panel.get();
    if (!p) return;
    if (opened)
        p->CloseUI();
    else
        p->OpenUI();
}
std::string UIStack::PanelEvent::ToString() const {
    return (opened ? "OpenUI " : "CloseUI ") + (panel ? panel->gameObject()->name : std::string());
}

UIStack& UIStack::Default() {
    static UIStack stack;
    return stack;
}

void UIStack::StartNewFrame(AnimateUI* caller) {
    auto frame = std::make_unique<StackFrame>();
    frame->caller = caller;
    topFrame = frame.get();
    frames.push_back(std::move(frame));
}

void UIStack::RegisterEvent(std::unique_ptr<StackEvent> event) {
    if (topFrame && event) topFrame->events.push_back(std::move(event));
}

void UIStack::DropStale() {
    // A frame whose panel no longer exists (its scene was unloaded) or was closed by other means (a
    // close button, the flow) would never be undone and would leave the back key dead for every
    // panel under it: it is dropped.
    while (!frames.empty() && frames.back().get() != topFrame) {
        AnimateUI* caller = frames.back()->caller.get();
        if (caller && caller->isOpen()) return;
        if (!caller) Log::Info("Dropped the stack frame of a panel that no longer exists");
        frames.pop_back();
    }
}

AnimateUI* UIStack::Top() {
    DropStale();
    return frames.empty() ? nullptr : frames.back()->caller.get();
}

bool UIStack::GoBack(AnimateUI* caller) {
    DropStale();
    if (frames.empty()) return false;
    if (!(frames.back()->caller == caller)) return true;
    std::unique_ptr<StackFrame> frame = std::move(frames.back());
    frames.pop_back();
    if (topFrame == frame.get()) topFrame = nullptr;
    for (auto it = frame->events.rbegin(); it != frame->events.rend(); ++it) {
        Log::Debug("Back: " + (*it)->ToString());
        (*it)->Back();
    }
    return true;
}

void UIStack::ClearStack() {
    topFrame = nullptr;
    frames.clear();
}

}  // namespace td
