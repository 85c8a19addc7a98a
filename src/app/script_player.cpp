#include "app/script_player.h"

#include <fstream>
#include <sstream>

#include "platform/ui.h"

namespace td {

KeyCode KeyByName(const std::string& name) {
    static const std::pair<const char*, KeyCode> kNamed[] = {
        {"Escape", KeyCode::Escape}, {"Left", KeyCode::LeftArrow},      {"Right", KeyCode::RightArrow},
        {"Up", KeyCode::UpArrow},    {"Down", KeyCode::DownArrow},      {"Space", KeyCode::Space},
        {"Return", KeyCode::Return}, {"Backspace", KeyCode::Backspace}, {"Tab", KeyCode::Tab}};
    for (auto& [n, k] : kNamed)
        if (name == n) return k;
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'A' && c <= 'Z') return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (c - 'A'));
        if (c >= 'a' && c <= 'z') return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (c - 'a'));
        if (c >= '0' && c <= '9') return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (c - '0'));
    }
    return KeyCode::None;
}

bool ParseScript(const std::string& text, std::vector<ScriptEvent>& events, std::string& error) {
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    double last = 0.0;
    while (std::getline(in, raw)) {
        ++lineNo;
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream line(raw);
        std::string timeText, action;
        if (!(line >> timeText)) continue;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        };
        ScriptEvent e;
        e.line = lineNo;
        try {
            size_t used = 0;
            e.time = std::stod(timeText, &used);
            if (used != timeText.size() || !(e.time >= 0.0) || e.time > 1e6)
                return fail("bad time '" + timeText + "'");
        } catch (...) {
            return fail("bad time '" + timeText + "'");
        }
        if (e.time < last) return fail("times must not go back");
        last = e.time;
        if (!(line >> action)) return fail("an action is missing");
        auto number = [&](double& out) { return static_cast<bool>(line >> out); };
        if (action == "press" || action == "move" || action == "release") {
            double x = 0, y = 0;
            if (!number(x) || !number(y)) return fail(action + " needs X and Y");
            e.position = Vector2(static_cast<float>(x), static_cast<float>(y));
            e.action = action == "press"  ? ScriptEvent::Action::Press
                       : action == "move" ? ScriptEvent::Action::Move
                                          : ScriptEvent::Action::Release;
        } else if (action == "key" || action == "keydown" || action == "keyup") {
            std::string name;
            if (!(line >> name)) return fail(action + " needs a key name");
            e.key = KeyByName(name);
            if (e.key == KeyCode::None) return fail("unknown key '" + name + "'");
            e.action = action == "key"       ? ScriptEvent::Action::Key
                       : action == "keydown" ? ScriptEvent::Action::KeyDown
                                             : ScriptEvent::Action::KeyUp;
            if (e.action == ScriptEvent::Action::Key) {
                double hold = 0.0;
                if (number(hold)) {
                    if (!(hold > 0.0) || hold > 3600.0) return fail("bad hold time");
                    e.hold = hold;
                }
            }
        } else if (action == "click") {
            if (!(line >> e.name)) return fail("click needs an object name");
            double wait = 0.0;
            if (number(wait)) {
                if (!(wait >= 0.0) || wait > 3600.0) return fail("bad wait time");
                e.wait = wait;
            }
            e.action = ScriptEvent::Action::Click;
        } else if (action == "quit") {
            e.action = ScriptEvent::Action::Quit;
        } else {
            return fail("unknown action '" + action + "'");
        }
        std::string extra;
        if (line >> extra) return fail("unexpected '" + extra + "'");
        events.push_back(e);
    }
    return true;
}

bool LoadScriptFile(const std::string& path, std::vector<ScriptEvent>& events, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the script '" + path + "'";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!ParseScript(text.str(), events, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

namespace {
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
    player->hook_ = InstallScriptedInput(scene, &player->input_);
    return player;
}

void ScriptPlayer::OnDestroy() {
    if (hook_) gameObject()->scene()->RemovePhaseHook(hook_);
    hook_ = 0;
}

void ScriptPlayer::Update() {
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
                if (clickSince_ < 0.0) clickSince_ = now;
                // While waiting, only try once the object can take the click, so the log stays readable.
                const bool last = now - clickSince_ >= e.wait;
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
                ++next_;
                if (onQuit) onQuit();
                return;
        }
        ++next_;
    }
}

}  // namespace td
