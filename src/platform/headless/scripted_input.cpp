/*
 * Replays a timeline of input events into the shared input state. Events wait sorted by time, and
 * `next_` marks the first not yet applied; each frame's hook clears the one-frame flags, then
 * applies everything due.
 */
#include <algorithm>

#include "platform/input.h"

namespace td {

// The search starts at `next_`, so an event dated in the past lands among the waiting ones and is
// applied at the next Apply instead of being skipped.
void ScriptedInput::Add(const Event& e) {
    // Keep the timeline sorted; events at the same time stay in the order they were added.
    auto pos = std::upper_bound(events_.begin() + static_cast<long>(next_), events_.end(), e,
                                [](const Event& a, const Event& b) { return a.time < b.time; });
    events_.insert(pos, e);
}

// If both events fall due in one Apply, that frame shows the key as down and up, yet not held.
void ScriptedInput::Tap(double time, KeyCode key, double hold) {
    KeyDown(time, key);
    KeyUp(time + hold, key);
}

void ScriptedInput::Apply(double now, InputState& s) {
    while (next_ < events_.size() && events_[next_].time <= now) {
        const Event& e = events_[next_++];
        int k = static_cast<int>(e.key);
        switch (e.kind) {
            case Event::Kind::KeyDown:
                // The flag marks a change, so a repeated KeyDown without a KeyUp does not count as
                // a new press.
                if (!s.keys[k]) s.keysDown[k] = true;
                s.keys[k] = true;
                break;
            case Event::Kind::KeyUp:
                if (s.keys[k]) s.keysUp[k] = true;
                s.keys[k] = false;
                break;
            case Event::Kind::PointerDown:
                s.mousePosition = e.position;
                if (!s.mouse[0]) s.mouseDown[0] = true;
                s.mouse[0] = true;
                break;
            case Event::Kind::PointerMove:
                s.mousePosition = e.position;
                break;
            case Event::Kind::PointerUp:
                s.mousePosition = e.position;
                if (s.mouse[0]) s.mouseUp[0] = true;
                s.mouse[0] = false;
                break;
            case Event::Kind::Stick:
                s.gamepadConnected = true;
                // Holds until the next Stick event, as BeginFrame leaves the stick alone.
                s.leftStick = e.position;
                break;
            case Event::Kind::Text:
                s.textInput += e.text;
                break;
        }
    }
}

int InstallScriptedInput(Scene& scene, ScriptedInput* script) {
    // The hook keeps the bare pointer, so the script must outlive it.
    return scene.AddPhaseHook(FramePhase::Input, [script] {
        InputState& s = Input::State();
        s.BeginFrame();
        script->Apply(Time::realtimeSinceStartup(), s);
    });
}

}  // namespace td
