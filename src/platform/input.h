#pragma once
// Input as game code sees it: keys, the pointer (mouse as the primary touch), touches, gamepad and the
// back key. A backend fills the frame's state in the input phase: platform/sdl/ from the window,
// platform/headless/ from a script (ScriptedInput) for headless runs and tests.
#include <string>
#include <vector>

#include "platform/engine.h"

namespace td {

enum class KeyCode {
    None,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    Escape,
    Space,
    Return,
    Backspace,
    Tab,
    LeftControl,
    RightControl,
    LeftShift,
    RightShift,
    LeftAlt,
    RightAlt,
    F11,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    Count
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position{0.f};  // pixels, origin bottom left
    Vector2 deltaPosition{0.f};
    TouchPhase phase = TouchPhase::Began;
};

enum class GamepadButton { South, East, West, North, Back, Start, LeftShoulder, RightShoulder, Count };

// The state of one frame. Backends write it; game code reads it through Input.
struct InputState {
    bool keys[static_cast<int>(KeyCode::Count)] = {};
    bool keysDown[static_cast<int>(KeyCode::Count)] = {};
    bool keysUp[static_cast<int>(KeyCode::Count)] = {};
    bool mouse[3] = {};
    bool mouseDown[3] = {};
    bool mouseUp[3] = {};
    Vector2 mousePosition{0.f};  // pixels, origin bottom left
    Vector2 mouseScrollDelta{0.f};
    std::vector<Touch> touches;  // real touches; the mouse is not listed here
    bool gamepadConnected = false;
    Vector2 leftStick{0.f};  // [-1, 1], dead zone applied
    bool gamepad[static_cast<int>(GamepadButton::Count)] = {};
    bool gamepadDown[static_cast<int>(GamepadButton::Count)] = {};
    std::string textInput;  // text typed this frame (UTF-8)

    // Clears the per-frame edges (down, up, scroll, text) before a backend writes a new frame.
    void BeginFrame();
};

class Input {
  public:
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector3 mousePosition();
    static Vector2 mouseScrollDelta();
    static int touchCount();
    static Touch GetTouch(int index);
    static bool gamepadConnected();
    static Vector2 leftStick();
    static bool GetGamepadButton(GamepadButton button);
    static bool GetGamepadButtonDown(GamepadButton button);
    // Escape, or the gamepad's B or Back, pressed this frame.
    static bool backKeyDown();
    static const std::string& textInput();

    // For backends.
    static InputState& State();
    static void Reset();
};

// A timeline of input events replayed on the game's frames: headless runs and tests steer with it.
class ScriptedInput {
  public:
    struct Event {
        enum class Kind { KeyDown, KeyUp, PointerDown, PointerMove, PointerUp, Stick, Text };
        double time = 0;  // seconds of real time since start
        Kind kind = Kind::KeyDown;
        KeyCode key = KeyCode::None;
        Vector2 position{0.f};
        std::string text;
    };

    void Add(const Event& e);
    void KeyDown(double time, KeyCode key) { Add({time, Event::Kind::KeyDown, key, {}, {}}); }
    void KeyUp(double time, KeyCode key) { Add({time, Event::Kind::KeyUp, key, {}, {}}); }
    void Tap(double time, KeyCode key, double hold = 0.05);
    // Writes the events due by `now` into the frame's state.
    void Apply(double now, InputState& state);
    bool finished() const { return next_ >= events_.size(); }

  private:
    std::vector<Event> events_;
    size_t next_ = 0;
};

// Installs a scripted source in the scene's input phase.
int InstallScriptedInput(Scene& scene, ScriptedInput* script);

}  // namespace td
