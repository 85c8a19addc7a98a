#pragma once
// Scripted input for the windowed game (--script FILE): timed pointer presses, moves and releases,
// key taps, clicks on UI objects by name and the end of the run. The format
// is described in app/script_parser.h.
#include <functional>
#include <string>
#include <vector>

#include "app/script_parser.h"
#include "platform/engine.h"
#include "platform/input.h"

namespace td {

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
