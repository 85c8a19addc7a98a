/*
 * Holds the one input state of the program and answers the game's queries from it. Whoever feeds
 * input writes into Input::State(), first calling BeginFrame to drop what belonged to the last
 * frame, then applying the new events. The queries only read, so they give the same answer until
 * the state is next written.
 */
#include <algorithm>

#include "platform/input.h"

namespace td {

namespace {
InputState& S() {
    static InputState state;
    return state;
}
// The enum value is the array index, so a key must lie within the key arrays.
int Key(KeyCode k) {
    return static_cast<int>(k);
}
}  // namespace

// Clears only what lasts one frame; held keys, buttons and the stick stay. A key pressed in one
// frame and still held in the next then reads GetKeyDown false but GetKey true. Run after the new
// events, this would wipe them.
void InputState::BeginFrame() {
    std::fill(std::begin(keysDown), std::end(keysDown), false);
    std::fill(std::begin(keysUp), std::end(keysUp), false);
    std::fill(std::begin(mouseDown), std::end(mouseDown), false);
    std::fill(std::begin(mouseUp), std::end(mouseUp), false);
    std::fill(std::begin(gamepadDown), std::end(gamepadDown), false);
    mouseScrollDelta = Vector2(0.f);
    textInput.clear();
    // Ended touches leave; the rest become stationary until the backend moves them.
    touches.erase(std::remove_if(touches.begin(), touches.end(),
                                 [](const Touch& t) {
                                     // Ended touches are removed here rather than when they end,
                                     // so the game sees the final phase for one frame.
                                     return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
                                 }),
                  touches.end());
    for (Touch& t : touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vector2(0.f);
    }
}

InputState& Input::State() {
    return S();
}
void Input::Reset() {
    S() = InputState{};
}

bool Input::GetKey(KeyCode key) {
    return S().keys[Key(key)];
}
bool Input::GetKeyDown(KeyCode key) {
    return S().keysDown[Key(key)];
}
bool Input::GetKeyUp(KeyCode key) {
    return S().keysUp[Key(key)];
}
bool Input::GetMouseButton(int b) {
    // Three buttons are kept; other numbers read as not pressed.
    return b >= 0 && b < 3 && S().mouse[b];
}
bool Input::GetMouseButtonDown(int b) {
    return b >= 0 && b < 3 && S().mouseDown[b];
}
bool Input::GetMouseButtonUp(int b) {
    return b >= 0 && b < 3 && S().mouseUp[b];
}
Vector3 Input::mousePosition() {
    return {S().mousePosition.x, S().mousePosition.y, 0.f};
}
Vector2 Input::mouseScrollDelta() {
    return S().mouseScrollDelta;
}
int Input::touchCount() {
    return static_cast<int>(S().touches.size());
}
Touch Input::GetTouch(int i) {
    // An index out of range gives a default Touch.
    if (i < 0 || i >= touchCount()) return {};
    return S().touches[static_cast<size_t>(i)];
}
bool Input::gamepadConnected() {
    return S().gamepadConnected;
}
Vector2 Input::leftStick() {
    return S().leftStick;
}
bool Input::GetGamepadButton(GamepadButton b) {
    return S().gamepad[static_cast<int>(b)];
}
bool Input::GetGamepadButtonDown(GamepadButton b) {
    return S().gamepadDown[static_cast<int>(b)];
}
bool Input::backKeyDown() {
    return GetKeyDown(KeyCode::Escape) || GetGamepadButtonDown(GamepadButton::East) ||
           GetGamepadButtonDown(GamepadButton::Back);
}
const std::string& Input::textInput() {
    return S().textInput;
}

}  // namespace td
