/*
 * Turns script text into a list of timed events, stopping at the first line it refuses.
 * LoadScriptFile reads the whole file and passes it to ParseScript, which splits each line into
 * time, action and arguments and uses KeyByName for keys. Errors travel back as text: the parser
 * adds the line number and the loader puts the path in front. Times in the list never decrease,
 * which lets a player look at just the next event.
 */
#include "app/script_parser.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace td {

// Long names must match exactly, including case, while single letters work in either case.
// KeyCode::None is the answer for an unknown name.
KeyCode KeyByName(const std::string& name) {
    static const std::pair<const char*, KeyCode> kNamed[] = {
        {"Escape", KeyCode::Escape}, {"Left", KeyCode::LeftArrow},      {"Right", KeyCode::RightArrow},
        {"Up", KeyCode::UpArrow},    {"Down", KeyCode::DownArrow},      {"Space", KeyCode::Space},
        {"Return", KeyCode::Return}, {"Backspace", KeyCode::Backspace}, {"Tab", KeyCode::Tab}};
    for (auto& [n, k] : kNamed)
        if (name == n) return k;
    if (name.size() == 1) {
        const char c = name[0];
        // Relies on the letter codes following each other: 'C' gives KeyCode::A + 2.
        if (c >= 'A' && c <= 'Z') return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (c - 'A'));
        if (c >= 'a' && c <= 'z') return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (c - 'a'));
        if (c >= '0' && c <= '9') return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (c - '0'));
    }
    return KeyCode::None;
}

// Appends to events and does not clear it. After a failure the events of earlier lines are still
// there, so use the list only when this returns true.
bool ParseScript(const std::string& text, std::vector<ScriptEvent>& events, std::string& error) {
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    double last = 0.0;
    while (std::getline(in, raw)) {
        // Blank and comment lines count as well, so the number in an error matches what an editor
        // shows.
        ++lineNo;
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream line(raw);
        std::string timeText, action;
        // Nothing is left on the line once the comment is cut off, so it is skipped.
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
            // stod stops at the first character it cannot use: "1.5s" uses 3 of 4 characters and
            // is refused. Writing the test as !(time >= 0) also refuses NaN, which a plain time <
            // 0 would let through. Text that is no number at all throws and ends in the catch
            // below.
            if (used != timeText.size() || !(e.time >= 0.0) || e.time > 1e6)
                return fail("bad time '" + timeText + "'");
        } catch (...) {
            return fail("bad time '" + timeText + "'");
        }
        // Equal times are allowed and keep their file order; 0.5 after 1.0 is refused.
        if (e.time < last) return fail("times must not go back");
        last = e.time;
        if (!(line >> action)) return fail("an action is missing");
        auto number = [&](double& out) { return static_cast<bool>(line >> out); };
        if (action == "press" || action == "move" || action == "release") {
            double x = 0, y = 0;
            if (!number(x) || !number(y)) return fail(action + " needs X and Y");
            // Far off any window, and a float cannot hold 1e300 at all.
            if (!(std::abs(x) <= 1e6) || !(std::abs(y) <= 1e6))
                return fail(action + " position out of range");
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
                // HOLD is optional: at the end of the line the read fails and e.hold keeps its
                // default of 0.05.
                if (number(hold)) {
                    if (!(hold > 0.0) || hold > 3600.0) return fail("bad hold time");
                    e.hold = hold;
                }
            }
        } else if (action == "click") {
            if (!(line >> e.name)) return fail("click needs an object name");
            double wait = 0.0;
            // Without WAIT the event keeps 0, meaning a single try. Zero may also be written out,
            // unlike a key's hold time, which must be positive.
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

// An empty file is a valid script with no events.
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

}  // namespace td
