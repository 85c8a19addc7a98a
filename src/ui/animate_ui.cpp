/*
 * Drives the opening and closing of a panel. OpenUI and CloseUI flip the logical state at once,
 * register the change with the UI stack and aim a tween at 1 or 0; Update reads the tween each
 * frame, and ApplyMotion turns its value into scale, offset or alpha. The first Update sets the
 * panel up, and OpenUI and CloseUI run it themselves if it has not happened yet. Panels with a
 * sole category share one map, through which opening one closes the one before it.
 */
#include "ui/animate_ui.h"

#include "foundation/utils.h"
#include "platform/input.h"

namespace td {

void AnimateUI::StartAnimation(float at) {
    anim = std::make_unique<AnimateFloat>(at, animationTime * animationTimeMultipler, false);
    graphic = GetComponent<Graphic>();
    if (Graphic* g = graphic.get()) {
        defaultColor = g->color;
        // -1 keeps the graphic's own alpha. Another value becomes the alpha of the fully open
        // panel: with 0.5, a fade at t = 0.5 shows 0.25.
        if (alphaFadeAlpha != -1.f) defaultColor.a = alphaFadeAlpha;
        // Remembered because AlphaFade switches ray casts off at 0 and must switch them back on
        // only for a graphic that had them.
        graphicCatches_ = g->raycastTarget;
    }
    rt = GetComponent<RectTransform>();
}

void AnimateUI::Initialize() {
    StartAnimation(startOpen ? 1.f : 0.f);
    isOpen_ = startOpen;
    if (isOpen_ && !soleCategory.empty()) {
        // The panel is entered in the map only afterwards; entered first, it would be the one that
        // CloseSole closes.
        CloseSole(soleCategory);
        openSoles[soleCategory] = this;
    }
}

void AnimateUI::Update() {
    // Set first, so that an OpenUI or CloseUI of this panel reached from here does not call Update
    // again.
    isInitialized = true;
    if (allowBack && isOpen_ && Input::backKeyDown() && backHandledFrame_ != Time::frameSerial()) {
        // The key belongs to the panel drawn on top: the one whose frame is on top of the stack, or,
        // with nothing stacked, the screen under everything. One press is spent on one panel, so it
        // never undoes two frames or closes a panel that the same press just opened.
        AnimateUI* top = AssignedStack().Top();
        if (top == this || !top) {
            backHandledFrame_ = Time::frameSerial();
            OnBack();
        }
    }
    if (!anim) Initialize();
    float t = anim->Current();
    if (t == lastAnim) return;
    lastAnim = t;
    ApplyMotion(t);
    // Deactivated only when the tween has arrived at 0, so the closing motion plays to its end.
    if (t == 0.f && animationType != AnimType::AlphaFade && animationType != AnimType::None && !forceStayOpen)
        gameObject()->SetActive(false);
}

void AnimateUI::ApplyMotion(float t) {
    RectTransform* r = rt.get();
    // The previous step's displacement is taken off here and the new one added at the end, so
    // steps do not pile up and changes made to the offsets in between survive.
    if (r) {
        r->SetOffsetMin(r->offsetMin() - offsetMin);
        r->SetOffsetMax(r->offsetMax() - offsetMax);
    }
    // Both offsets shift by the same amount, so the panel slides without changing size.
    auto hide = [&](Vector2 d) {
        offsetMin = offsetMax = d;
        transform()->SetLocalScale(Vector3(1.f));
    };
    float w = r ? r->rect().width() : 0.f, h = r ? r->rect().height() : 0.f;
    switch (animationType) {
        case AnimType::Scale:
            transform()->SetLocalScale({t, t, t});
            break;
        case AnimType::ScaleX:
            transform()->SetLocalScale({t, 1.f, 1.f});
            break;
        case AnimType::ScaleY:
            transform()->SetLocalScale({1.f, t, 1.f});
            break;
        case AnimType::HideLeft:
            // At a width of 400 and t = 0.25 the panel stands 300 to the left; at t = 1 it is in
            // place.
            hide({-w * (1.f - t), 0.f});
            break;
        case AnimType::HideRight:
            hide({w * (1.f - t), 0.f});
            break;
        case AnimType::HideTop:
            hide({0.f, h * (1.f - t)});
            break;
        case AnimType::HideBottom:
            hide({0.f, -h * (1.f - t)});
            break;
        case AnimType::AlphaFade:
            if (Graphic* g = graphic.get()) {
                Color c = defaultColor;
                c.a = t * defaultColor.a;
                g->color = c;
                // A faded-out panel stays active, so it must stop catching clicks while it is
                // invisible.
                g->raycastTarget = graphicCatches_ && t > 0.f;
            }
            break;
        case AnimType::None:
            break;
    }
    if (r) {
        r->SetOffsetMin(r->offsetMin() + offsetMin);
        r->SetOffsetMax(r->offsetMax() + offsetMax);
    }
}

void AnimateUI::SetOpen(bool newIsOpen) {
    if (isOpen_ && !newIsOpen)
        CloseUI();
    else if (!isOpen_ && newIsOpen)
        OpenUI();
}

void AnimateUI::CloseSole(const std::string& category) {
    if (category.empty()) return;
    int attempts = 0;
    // Looked up afresh on each pass, because CloseUI erases the entry and would leave the old
    // iterator invalid.
    for (auto it = openSoles.find(category); it != openSoles.end(); it = openSoles.find(category)) {
        AnimateUI* panel = it->second.get();
        if (!panel) {  // destroyed while open
            openSoles.erase(it);
            return;
        }
        panel->CloseUI();
        // CloseUI is virtual and may leave or refill the entry, so the number of passes is
        // bounded.
        if (++attempts >= 10 && openSoles.count(category)) {
            Log::Error("Probable CloseUI loop.");
            return;
        }
    }
}

void AnimateUI::OpenAsQueueEvent(EventQueue& queue) {
    Ref<AnimateUI> self(this);
    queue.Enqueue([self](const EventQueue::EventPtr& e) {
        AnimateUI* panel = self.get();
        if (!panel) {  // gone before its turn: let the next one run
            e->End();
            return;
        }
        panel->OpenUI();
        // Must follow OpenUI, which resets openedByEvent; set earlier, the event would be lost and
        // the queue would never move on.
        panel->openedByEvent = e;
    });
}

void AnimateUI::OpenInStack() {
    UIStack& stack = AssignedStack();
    // Opened from inside another panel's stacked opening: that frame goes on recording afterwards.
    UIStack::StackFrame* outer = stack.topFrame;
    // Drawn over every panel of its canvas opened before it, as its frame is over theirs.
    transform()->SetAsLastSibling();
    stack.StartNewFrame(this);
    // What OpenUI registers, including the closing of the former sole panel and the opening of
    // children, falls between the start and the end of the frame.
    OpenUI();
    stack.EndFrame();
    stack.topFrame = outer;
}

void AnimateUI::OpenUI() {
    // Sets up a panel that has had no frame yet, so that startOpen already counts in the check
    // below.
    if (!isInitialized) Update();
    if (isOpen_) return;
    // An event kept from an earlier opening must not be tied to this one.
    openedByEvent.reset();
    isOpen_ = true;
    if (!soleCategory.empty()) {
        CloseSole(soleCategory);
        openSoles[soleCategory] = this;
    }
    if (!gameObject()->activeSelf()) gameObject()->SetActive(true);
    if (!anim) StartAnimation(0.f);
    RegisterOpenEvent();
    anim->Set(1.f, false, true);
    // The base RegisterOpenEvent has already opened the children, and the base OpenUI returns at
    // once for an open panel. This loop matters when a derived class overrides RegisterOpenEvent
    // without opening them.
    for (auto& child : childUIs)
        if (AnimateUI* c = child.get()) c->OpenUI();
}

void AnimateUI::RegisterOpenEvent() {
    AssignedStack().RegisterEvent(std::make_unique<UIStack::OpenUIEvent>(this));
    for (auto& child : childUIs)
        if (AnimateUI* c = child.get()) c->OpenUI();
}

void AnimateUI::CloseUI() {
    if (!isInitialized) Update();
    if (!isOpen_) return;
    isOpen_ = false;
    if (!soleCategory.empty()) openSoles.erase(soleCategory);
    if (!anim) StartAnimation(1.f);
    RegisterCloseEvent();
    anim->Set(0.f, false, true);
    for (auto& child : childUIs)
        if (AnimateUI* c = child.get()) c->CloseUI();
    if (openedByEvent) {
        Log::Info("Closed event popup");
        // The copy keeps the event alive until the timer fires, even if the panel is gone by then.
        // The delay lets the closing motion play before the next queued panel opens.
        EventQueue::EventPtr event = openedByEvent;
        Utils::SetTimeout([event] { event->End(); }, animationTime);
    }
}

void AnimateUI::RegisterCloseEvent() {
    AssignedStack().RegisterEvent(std::make_unique<UIStack::CloseUIEvent>(this));
}

void AnimateUI::OnDestroy() {
    // Entries whose panel is already gone are dropped along with this panel's own.
    for (auto it = openSoles.begin(); it != openSoles.end();)
        it = (it->second.get() == this || !it->second) ? openSoles.erase(it) : std::next(it);
}

}  // namespace td
