/*
 * Turns mouse and touch input into hover, press, drag, click and scroll calls on UI components.
 * Each Update passes every current pointer to Process, the mouse under id -1 and touches under
 * their finger id, and the state in pointers_ ties a press to later moves and its release. Process
 * takes the topmost object from RaycastTop, climbs with HandlerOf to the nearest one that answers
 * the event, and delivers it with Send. ClickObject and ClickByName click from code, without a
 * pointer.
 */
#include <algorithm>

#include "platform/input.h"
#include "platform/ui.h"
#include "ui/toolkit/ui_tree.h"

namespace td {

namespace {

// The nearest object from `start` upwards with an active, enabled component answering I.
template <typename I>
GameObject* HandlerOf(GameObject* start) {
    // The climb is what lets a hit on a label inside a button reach the button.
    for (Transform* t = start ? start->transform() : nullptr; t; t = t->parent()) {
        GameObject* o = t->gameObject();
        for (auto& c : o->components())
            if (dynamic_cast<I*>(c.get()) && c->isActiveAndEnabled() && !c->destroyRequested()) return o;
    }
    return nullptr;
}

// Sends an event to every component on the object that answers it.
template <typename I, typename F>
void Send(GameObject* target, F&& f) {
    if (!target) return;
    // Collected before the first call, because a handler may add components to the object and
    // upset a loop over its list.
    std::vector<I*> handlers;
    for (auto& c : target->components())
        if (auto* h = dynamic_cast<I*>(c.get()); h && c->isActiveAndEnabled() && !c->destroyRequested())
            handlers.push_back(h);
    for (I* h : handlers)
        f(*h);
}

bool IsInChain(const GameObject* object, const GameObject* ancestor) {
    // The object counts as its own ancestor; a null object is in no chain.
    for (const Transform* t = object ? object->transform() : nullptr; t; t = t->parent())
        if (t->gameObject() == ancestor) return true;
    return false;
}

}  // namespace

void EventSystem::Awake() {
    RegisterInstance();
}

std::vector<GameObject*> EventSystem::RaycastAll(Vector2 pos) const {
    std::vector<GameObject*> hits;
    for (Canvas* canvas : Canvas::InDrawOrder(*scene())) {
        if (!canvas->gameObject()->activeInHierarchy()) continue;
        auto visit = [&](const GameObject& o, const ui_tree::Inherited& in) {
            // An object without a frame, in a group that lets pointers through, or clipped away at
            // this point cannot be hit.
            if (!in.hasFrame || !in.blocksRaycasts || (in.clipped && !in.clip.Contains(pos))) return;
            for (auto& c : o.components()) {
                auto* g = dynamic_cast<const Graphic*>(c.get());
                if (!g || !g->raycastTarget || !g->enabled() || g->destroyRequested()) continue;
                if (in.frame.Screen().Contains(pos)) hits.push_back(const_cast<GameObject*>(&o));
                // The first graphic that takes raycasts decides, so an object is listed at most
                // once.
                break;
            }
        };
        ui_tree::Walk(*canvas->gameObject(), ui_tree::Start(), visit);
    }
    // Canvases were visited from bottom to top, so the reversal puts the front one first, where
    // RaycastTop reads it.
    std::reverse(hits.begin(), hits.end());
    return hits;
}

GameObject* EventSystem::RaycastTop(Vector2 pos) const {
    std::vector<GameObject*> hits = RaycastAll(pos);
    return hits.empty() ? nullptr : hits.front();
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    // A known pointer is tested at its last processed position. The mouse still gets an answer
    // before its first Update, from the live position; an unknown finger gets false.
    for (auto& [id, p] : pointers_)
        if (id == pointerId) return RaycastTop(p.data.position) != nullptr;
    if (pointerId == -1) return RaycastTop(Vector2(Input::mousePosition())) != nullptr;
    return false;
}

void EventSystem::SetSelectedGameObject(GameObject* object) {
    GameObject* previous = selected_.get();
    if (previous == object) return;
    // Changed before the call, so an OnDeselect that looks at the selection already sees the new
    // one.
    selected_ = object;
    Send<IDeselectHandler>(previous, [](IDeselectHandler& h) { h.OnDeselect(); });
}

bool EventSystem::ClickObject(GameObject* object) {
    GameObject* target = HandlerOf<IPointerClickHandler>(object);
    if (!target || !target->activeInHierarchy()) return false;
    if (auto* b = target->GetComponent<Button>(); b && !b->IsInteractable()) return false;
    if (!CanvasGroup::AllowsInteraction(target)) return false;
    PointerEventData e;
    // There is no real pointer here, so handlers that read the position get the centre of the
    // object.
    if (auto* rt = target->GetComponent<RectTransform>())
        e.position = e.pressPosition = rt->ScreenRect().center();
    e.pointerPress = target;
    Send<IPointerClickHandler>(target, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
    return true;
}

// Takes the first object of that name that can be reached; covered ones are passed over. `found`
// only decides which warning is logged when none can.
bool EventSystem::ClickByName(std::string_view name) {
    bool found = false;
    for (IPointerClickHandler* h : scene()->FindObjectsOfType<IPointerClickHandler>()) {
        auto* c = dynamic_cast<Component*>(h);
        if (!c || c->gameObject()->name != name || !c->gameObject()->activeInHierarchy()) continue;
        found = true;
        // Only what a finger could reach: the object answers a tap at its centre (nothing covers it
        // and it is not scrolled out of its view).
        auto* rt = c->GetComponent<RectTransform>();
        if (!rt || HandlerOf<IPointerClickHandler>(RaycastTop(rt->ScreenRect().center())) != c->gameObject())
            continue;
        return ClickObject(c->gameObject());
    }
    Log::Warning(found ? Str("UI object \"", name, "\" is covered or off screen; not clicked")
                       : Str("No clickable UI object named \"", name, "\""));
    return false;
}

void EventSystem::Update() {
    // Cleared first, so a touch that Input no longer reports is still unseen at the end and gets
    // dropped.
    for (auto& [id, p] : pointers_)
        p.seen = false;
    // The reference points into pointers_, and adding an entry may move the others. Use it up
    // before asking for the next pointer.
    auto pointer = [&](int id) -> Pointer& {
        for (auto& [pid, p] : pointers_)
            if (pid == id) return p;
        pointers_.push_back({id, Pointer{}});
        Pointer& p = pointers_.back().second;
        p.data.pointerId = id;
        return p;
    };

    Vector2 mouse(Input::mousePosition());
    {
        Pointer& p = pointer(-1);
        p.seen = true;
        Process(p, mouse, Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0),
                Input::mouseScrollDelta());
    }
    std::vector<int> ended;
    for (int i = 0; i < Input::touchCount(); ++i) {
        Touch t = Input::GetTouch(i);
        Pointer& p = pointer(t.fingerId);
        p.seen = true;
        bool began = t.phase == TouchPhase::Began;
        bool over = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        Process(p, t.position, began, over, Vector2(0.f));
        if (over) ended.push_back(t.fingerId);
    }
    // Touches that ended or vanished leave no hover behind.
    std::erase_if(pointers_, [&](auto& entry) {
        // The mouse entry stays for good, which keeps its hover from frame to frame.
        if (entry.first == -1) return false;
        bool gone = !entry.second.seen || std::find(ended.begin(), ended.end(), entry.first) != ended.end();
        if (gone) {
            Pointer& p = entry.second;
            Send<IPointerExitHandler>(p.data.pointerEnter.get(),
                                      [&](IPointerExitHandler& h) { h.OnPointerExit(p.data); });
            // Process clears `down` on a normal release. If it is still set, the touch vanished
            // without an end, and the handlers are still owed their up and end-of-drag calls.
            if (p.down)
                Send<IPointerUpHandler>(p.data.pointerPress.get(),
                                        [&](IPointerUpHandler& h) { h.OnPointerUp(p.data); });
            if (p.data.dragging)
                Send<IEndDragHandler>(p.data.pointerDrag.get(),
                                      [&](IEndDragHandler& h) { h.OnEndDrag(p.data); });
        }
        return gone;
    });
}

// The steps run as hover, press, drag, release, scroll, so a press and release within one frame
// still make a whole tap.
void EventSystem::Process(Pointer& p, Vector2 pos, bool pressed, bool released, Vector2 scroll) {
    PointerEventData& d = p.data;
    // Needs the old position, so it comes before the next line overwrites it.
    d.delta = pos - d.position;
    d.position = pos;
    d.scrollDelta = scroll;
    GameObject* hit = RaycastTop(pos);

    // Hover: the nearest object that answers enter/exit.
    GameObject* enter = HandlerOf<IPointerEnterHandler>(hit);
    if (enter != d.pointerEnter.get()) {
        Send<IPointerExitHandler>(d.pointerEnter.get(), [&](IPointerExitHandler& h) { h.OnPointerExit(d); });
        d.pointerEnter = enter;
        Send<IPointerEnterHandler>(enter, [&](IPointerEnterHandler& h) { h.OnPointerEnter(d); });
    }

    if (pressed) {
        // A press outside the selected object, or on nothing, deselects it; a press on one of its
        // children keeps it.
        if (GameObject* sel = selected_.get(); sel && !IsInChain(hit, sel)) SetSelectedGameObject(nullptr);
        d.pressPosition = pos;
        d.dragging = false;
        p.down = true;
        p.eligibleForClick = true;
        GameObject* press = HandlerOf<IPointerDownHandler>(hit);
        // An object that answers only clicks is still recorded as the pressed one.
        d.pointerPress = press ? press : HandlerOf<IPointerClickHandler>(hit);
        // Kept apart from pointerPress, which may be a different object that answers presses and
        // is cleared when a drag begins.
        p.clickTarget = HandlerOf<IPointerClickHandler>(hit);
        d.pointerDrag = HandlerOf<IDragHandler>(hit);
        Send<IPointerDownHandler>(press, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
    }

    if (p.down && d.pointerDrag) {
        // The distance is measured from the press point, not from the last frame, so slow moves
        // add up. With a threshold of 10, a move of (6, 8) is just enough.
        if (!d.dragging && glm::length(pos - d.pressPosition) >= dragThreshold) {
            d.dragging = true;
            Send<IBeginDragHandler>(d.pointerDrag.get(), [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
            // A press that became a drag is no tap.
            Send<IPointerUpHandler>(d.pointerPress.get(), [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
            p.eligibleForClick = false;
            // Already told of its release, so it gets no second OnPointerUp when the pointer
            // lifts.
            d.pointerPress = nullptr;
        }
        if (d.dragging && (d.delta.x != 0.f || d.delta.y != 0.f))
            Send<IDragHandler>(d.pointerDrag.get(), [&](IDragHandler& h) { h.OnDrag(d); });
    }

    if (released && p.down) {
        Send<IPointerUpHandler>(d.pointerPress.get(), [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
        GameObject* click = HandlerOf<IPointerClickHandler>(hit);
        // Both ends of the tap must find the same click handler: pressing one button and letting
        // go over another clicks neither.
        if (p.eligibleForClick && click && click == p.clickTarget.get())
            Send<IPointerClickHandler>(click, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
        if (d.dragging)
            Send<IEndDragHandler>(d.pointerDrag.get(), [&](IEndDragHandler& h) { h.OnEndDrag(d); });
        // Reset after the calls above, so handlers can still read the event. With `down` off,
        // Update does not repeat them when it drops an ended touch.
        d.dragging = false;
        d.pointerPress = nullptr;
        d.pointerDrag = nullptr;
        p.clickTarget = nullptr;
        p.down = false;
        p.eligibleForClick = false;
    }

    // Goes to the nearest scroll handler under the pointer, pressed or not, so the wheel works
    // over a button inside a list.
    if (scroll.x != 0.f || scroll.y != 0.f)
        Send<IScrollHandler>(HandlerOf<IScrollHandler>(hit), [&](IScrollHandler& h) { h.OnScroll(d); });
}

}  // namespace td
