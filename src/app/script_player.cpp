/*
 * Replays a parsed script against the running game. On each Update the player handles the events
 * whose time has come, in list order: pointer and key events go into its scripted input source,
 * clicks go straight to the event system, and quit calls a callback. A click that is still waiting
 * ends the update without moving on, which holds back the events behind it.
 */
#include "app/script_player.h"

#include "platform/ui.h"

namespace td {

namespace {
// An object without a Button counts as ready. A disabled button does not end the search, since
// another active object may share the name.
bool Clickable(const Scene& scene, const std::string& name) {
    for (RectTransform* rt : scene.FindObjectsOfType<RectTransform>()) {
        GameObject* o = rt->gameObject();
        if (o->name != name || !o->activeInHierarchy()) continue;
        Button* b = o->GetComponent<Button>();
        if (!b || b->IsInteractable()) return true;
    }
    return false;
}
}  // namespace

ScriptPlayer* ScriptPlayer::Install(Scene& scene, std::vector<ScriptEvent> events,
                                    std::function<void()> onQuit) {
    auto* player = scene.CreateGameObject("ScriptPlayer")->AddComponent<ScriptPlayer>();
    player->events = std::move(events);
    player->onQuit = std::move(onQuit);
    // The scene's hook is given the address of input_, a member of this component, so OnDestroy
    // must remove the hook before the component is gone.
    player->hook_ = InstallScriptedInput(scene, &player->input_);
    return player;
}

void ScriptPlayer::OnDestroy() {
    if (hook_) gameObject()->scene()->RemovePhaseHook(hook_);
    hook_ = 0;
}

void ScriptPlayer::Update() {
    // Several events can fall due in one frame, for example after a slow one, and are then handled
    // together.
    const double now = Time::realtimeSinceStartup();
    while (next_ < events.size() && events[next_].time <= now) {
        const ScriptEvent& e = events[next_];
        // Input events are queued for the next input phase, so a press and its release land on
        // different frames.
        ScriptedInput::Event in;
        in.time = now;
        in.position = e.position;
        in.key = e.key;
        switch (e.action) {
            case ScriptEvent::Action::Press:
                in.kind = ScriptedInput::Event::Kind::PointerDown;
                input_.Add(in);
                break;
            case ScriptEvent::Action::Move:
                in.kind = ScriptedInput::Event::Kind::PointerMove;
                input_.Add(in);
                break;
            case ScriptEvent::Action::Release:
                in.kind = ScriptedInput::Event::Kind::PointerUp;
                input_.Add(in);
                break;
            case ScriptEvent::Action::Key:
                input_.Tap(now, e.key, e.hold);
                break;
            case ScriptEvent::Action::KeyDown:
                input_.KeyDown(now, e.key);
                break;
            case ScriptEvent::Action::KeyUp:
                input_.KeyUp(now, e.key);
                break;
            case ScriptEvent::Action::Click: {
                // A negative value means no click is pending. The wait runs from the first try,
                // not from the time in the script, because earlier events may have delayed it.
                if (clickSince_ < 0.0) clickSince_ = now;
                // While waiting, only try once the object can take the click, so the log stays readable.
                const bool last = now - clickSince_ >= e.wait;
                // With WAIT 2 and a first try at 5.0, frames before 7.0 click only if the object
                // is ready; the first frame at or after 7.0 tries regardless and then moves on.
                const bool clicked = EventSystem::Instance &&
                                     (last || Clickable(*gameObject()->scene(), e.name)) &&
                                     EventSystem::Instance->ClickByName(e.name);
                if (!clicked && now - clickSince_ < e.wait) return;  // try again next frame
                clickSince_ = -1.0;
                Log::Info(
                    Str("Script line ", e.line, ": ", clicked ? "clicked " : "could not click ", e.name));
                break;
            }
            case ScriptEvent::Action::Quit:
                Log::Info(Str("Script line ", e.line, ": quit"));
                // Stepped past before the callback, so quit cannot repeat and finished() already
                // counts it.
                ++next_;
                if (onQuit) onQuit();
                return;
        }
        ++next_;
    }
}

}  // namespace td
