#pragma once
// The panel contract: every screen, dialog and overlay opens and closes with a short animation,
// answers the back key, and may exclude the other panels of its sole category.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/animate_float.h"
#include "platform/ui.h"
#include "ui/event_queue.h"
#include "ui/ui_stack.h"

namespace td {

enum class AnimType : int32_t {
    Scale = 0,
    ScaleX = 1,
    ScaleY = 2,
    HideLeft = 3,
    HideRight = 4,
    HideTop = 5,
    HideBottom = 6,
    AlphaFade = 7,
    None = 8,
};

class AnimateUI : public Component {
  public:
    // Set per panel in the layout.
    std::string soleCategory;
    bool allowBack = true;
    bool startOpen = false;
    bool forceStayOpen = false;
    std::vector<Ref<AnimateUI>> childUIs;
    AnimType animationType = AnimType::Scale;
    float animationTimeMultipler = 1.f;
    float alphaFadeAlpha = -1.f;

    // Run-time.
    bool isInitialized = false;
    std::unique_ptr<AnimateFloat> anim;  // 0 closed … 1 open
    float lastAnim = -2137.f;            // so that the first step always applies
    Ref<Graphic> graphic;
    Ref<RectTransform> rt;
    Color defaultColor;
    Vector2 offsetMin{0.f};  // the displacement this panel has added to its rectangle's offsets
    Vector2 offsetMax{0.f};
    EventQueue::EventPtr openedByEvent;

    // The open panel of each sole category.
    static inline std::map<std::string, Ref<AnimateUI>> openSoles;
    static inline float animationTime = 0.3f;

    bool isOpen() const { return isOpen_; }
    void SetOpen(bool newIsOpen);
    static void CloseSole(const std::string& category);
    UIStack& AssignedStack() const { return UIStack::Default(); }

    // Overridable, in slot order.
    virtual void OnBack() { StackBack(); }
    // The per-frame step: back key, initialisation, visuals. Derived screens run it first.
    void Update() override;
    virtual void OpenAsQueueEvent(EventQueue& queue);
    virtual void OpenInStack();
    virtual void StackBack() { AssignedStack().GoBack(this); }
    virtual void OpenUI();
    virtual void RegisterOpenEvent();
    virtual void CloseUI();
    virtual void RegisterCloseEvent();
    virtual void ToggleUI() {
        if (isOpen_)
            CloseUI();
        else
            OpenUI();
    }

    void OnDestroy() override;

  protected:
    bool isOpen_ = false;

  private:
    void Initialize();
    // A new tween standing at `at` (0 closed, 1 open), and the graphic and rectangle it moves.
    void StartAnimation(float at);
    void ApplyMotion(float t);
    bool graphicCatches_ = true;
    // The frame whose back press a panel already took, so one press acts once.
    static inline unsigned long backHandledFrame_ = 0;
};

}  // namespace td
