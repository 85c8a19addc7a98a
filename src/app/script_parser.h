#pragma once
// The --script file format and its reader (the player that replays it is app/script_player.h).
//
// The file has one event per line: TIME ACTION ARGUMENTS. TIME is seconds since the start on the
// game's real-time clock; '#' starts a comment; blank lines are skipped. Events run in file order,
// none before the one above it finished, so a click that waits for its button holds back the rest.
//   TIME press X Y        the pointer goes down at pixel (X, Y), origin at the bottom left
//   TIME move X Y         the pointer moves to (X, Y)
//   TIME release X Y      the pointer goes up at (X, Y)
//   TIME key NAME [HOLD]  taps a key for HOLD seconds (default 0.05): Escape, Left, Right, Up, Down,
//                         Space, Return, Backspace, Tab, A … Z, 0 … 9
//   TIME keydown NAME     holds a key down until its keyup
//   TIME keyup NAME
//   TIME click NAME [WAIT]  clicks the active UI object of that name as a tap would; with WAIT it
//                         tries every frame for up to WAIT seconds until the click lands
//   TIME quit             ends the program as closing the window would
#include <string>
#include <vector>

#include "platform/input.h"

namespace td {

struct ScriptEvent {
    enum class Action { Press, Move, Release, Key, KeyDown, KeyUp, Click, Quit };
    double time = 0.0;
    Action action = Action::Quit;
    Vector2 position{0.f};
    KeyCode key = KeyCode::None;
    double hold = 0.05;
    std::string name;
    double wait = 0.0;
    int line = 0;
};

// Reads a script; false with a one-line reason (file and line) for anything it cannot read.
bool ParseScript(const std::string& text, std::vector<ScriptEvent>& events, std::string& error);
bool LoadScriptFile(const std::string& path, std::vector<ScriptEvent>& events, std::string& error);
KeyCode KeyByName(const std::string& name);

}  // namespace td
