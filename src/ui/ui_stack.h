#pragma once
// The panel stack: while a panel opens "in stack", every panel opened or closed meanwhile is recorded
// in one frame, so going back from that panel undoes all of it in reverse order. The stack is the one
// record of what is drawn on top: the back key goes only to the panel whose frame is on top (Top()).
//
// A new screen opens itself as a panel: derive it from AnimateUI, call OpenInStack() to show it (it is
// drawn over everything opened before it and receives the back key), override OnBack() for what back
// means there, and close it with StackBack() so its frame goes with it (a plain CloseUI() also works:
// frames of closed panels are dropped).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace td {

class AnimateUI;

class UIStack {
  public:
    class StackEvent {
      public:
        virtual ~StackEvent() = default;
        virtual void Back() = 0;
        virtual std::string ToString() const = 0;
    };
    // A panel opened (going back closes it) or closed (going back opens it again) during the frame.
    class PanelEvent : public StackEvent {
      public:
        PanelEvent(AnimateUI* panel, bool opened) : panel(panel), opened(opened) {}
        Ref<AnimateUI> panel;
        bool opened;
        void Back() override;
        std::string ToString() const override;
    };
    class OpenUIEvent : public PanelEvent {
      public:
        explicit OpenUIEvent(AnimateUI* panel) : PanelEvent(panel, true) {}
    };
    class CloseUIEvent : public PanelEvent {
      public:
        explicit CloseUIEvent(AnimateUI* panel) : PanelEvent(panel, false) {}
    };
    class CustomEvent : public StackEvent {
      public:
        explicit CustomEvent(std::function<void()> callback) : onBack(std::move(callback)) {}
        std::function<void()> onBack;
        void Back() override {
            if (onBack) onBack();
        }
        std::string ToString() const override { return "Important custom function"; }
    };
    struct StackFrame {
        Ref<AnimateUI> caller;
        std::vector<std::unique_ptr<StackEvent>> events;
    };

    // The one stack, created on first use and never replaced.
    static UIStack& Default();

    StackFrame* topFrame = nullptr;  // the frame being recorded
    std::vector<std::unique_ptr<StackFrame>> frames;

    void StartNewFrame(AnimateUI* caller);
    void EndFrame() { topFrame = nullptr; }
    // Appends to the frame being recorded; dropped outside one.
    void RegisterEvent(std::unique_ptr<StackEvent> event);
    // Empty stack: false. Otherwise true; the top frame is undone only when it is the caller's.
    // Frames of panels that no longer exist or were closed by other means are dropped first.
    bool GoBack(AnimateUI* caller);
    void ClearStack();
    // The panel the back key belongs to: the caller of the top frame, after the same dropping; null
    // when nothing is stacked (back then goes to the screen under everything, the menu or the HUD).
    AnimateUI* Top();

    size_t depth() const { return frames.size(); }

  private:
    void DropStale();
};

}  // namespace td
