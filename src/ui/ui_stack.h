#pragma once
// The panel stack: while a panel opens "in stack", every panel opened or closed meanwhile is recorded
// in one frame, so going back from that panel undoes all of it in reverse order.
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
    class OpenUIEvent : public StackEvent {
      public:
        explicit OpenUIEvent(AnimateUI* panel) : opened(panel) {}
        Ref<AnimateUI> opened;
        void Back() override;
        std::string ToString() const override;
    };
    class CloseUIEvent : public StackEvent {
      public:
        explicit CloseUIEvent(AnimateUI* panel) : closed(panel) {}
        Ref<AnimateUI> closed;
        void Back() override;
        std::string ToString() const override;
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
    // Frames of panels that no longer exist are dropped first.
    bool GoBack(AnimateUI* caller);
    void ClearStack();

    size_t depth() const { return frames.size(); }
    // Bumped whenever a frame is pushed or popped or the stack is cleared.
    unsigned long version() const { return version_; }

  private:
    unsigned long version_ = 0;
};

}  // namespace td
