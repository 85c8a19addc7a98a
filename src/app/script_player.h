#pragma once
// Scripted input for the windowed game (--script FILE): timed pointer presses, moves and releases,
// key taps, clicks on UI objects by name and the end of the run.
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
#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"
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

class ScriptPlayer : public Component {
  public:
    std::vector<ScriptEvent> events;
    // What "quit" does; the program closes the window.
    std::function<void()> onQuit;

    // Adds the player and its scripted input source to the scene.
    static ScriptPlayer* Install(Scene& scene, std::vector<ScriptEvent> events, std::function<void()> onQuit);
    bool finished() const { return next_ >= events.size(); }

    void Update() override;
    void OnDestroy() override;

  private:
    ScriptedInput input_;
    int hook_ = 0;
    size_t next_ = 0;
    double clickSince_ = -1.0;
};

}  // namespace td
