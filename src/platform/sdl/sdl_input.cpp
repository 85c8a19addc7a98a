/*
 * Translates SDL events into the shared InputState: keys, mouse, touches and a single gamepad
 * view. SdlInputHandleEvent picks a helper by event type, and the helper updates the state. What
 * must outlast an event, such as pads, finger ids and window size, sits in one static Backend
 * reached through B(). Several pads may be connected, but only the active one feeds the stick and
 * buttons; input from another pad can make that one active. Mouse and touch positions are stored
 * in pixels with the origin at the bottom left.
 */
#include "platform/sdl/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/log.h"
#include "platform/input.h"

namespace td {

namespace {

// Stick and D-pad are kept per pad, so UpdateStick can show the right direction as soon as another
// pad becomes active. Face and shoulder buttons are not kept here; they live only in InputState.
struct Pad {
    SDL_JoystickID id = -1;
    SDL_GameController* handle = nullptr;  // null for a pad known only from its events
    Vector2 raw{0.f};                      // left stick, SDL's y axis (down is positive)
    bool dpad[4] = {};                     // up, down, left, right
};

// Ties SDL's touch device and finger pair to the small id used in InputState. Both parts are
// compared, since two devices may use the same finger number.
struct Finger {
    SDL_TouchID touch = 0;
    SDL_FingerID finger = 0;
    int id = 0;
};

struct Backend {
    SdlInputSettings settings;
    SDL_Window* window = nullptr;
    int windowWidth = 0;
    int windowHeight = 0;
    // A window 800 units wide with 1600 pixels has a scale of 2.
    Vector2 scale{1.f};  // pixels per window unit
    std::vector<Pad> pads;
    // Instance id of the pad that steers, or -1 when there is none.
    SDL_JoystickID activePad = -1;
    std::vector<Finger> fingers;
    bool initialized = false;
};

Backend& B() {
    static Backend backend;
    return backend;
}

int Idx(KeyCode k) {
    return static_cast<int>(k);
}

// Letters and digits are mapped by offset, which relies on KeyCode listing A to Z and Alpha0 to
// Alpha9 in order. Keys without a mapping give None, which SetKey ignores.
KeyCode MapKey(SDL_Keycode sym) {
    if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<KeyCode>(Idx(KeyCode::A) + (sym - SDLK_a));
    if (sym >= SDLK_0 && sym <= SDLK_9) return static_cast<KeyCode>(Idx(KeyCode::Alpha0) + (sym - SDLK_0));
    switch (sym) {
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        case SDLK_ESCAPE:
        // Android's Back button acts as Escape.
        case SDLK_AC_BACK:
            return KeyCode::Escape;
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KeyCode::Return;
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_LCTRL:
            return KeyCode::LeftControl;
        case SDLK_RCTRL:
            return KeyCode::RightControl;
        case SDLK_LSHIFT:
            return KeyCode::LeftShift;
        case SDLK_RSHIFT:
            return KeyCode::RightShift;
        case SDLK_LALT:
            return KeyCode::LeftAlt;
        case SDLK_RALT:
            return KeyCode::RightAlt;
        case SDLK_F11:
            return KeyCode::F11;
        default:
            return KeyCode::None;
    }
}

// For an unmapped button the result is Count, which is no real button, so callers must test known
// before using it as an index.
GamepadButton MapButton(Uint8 button, bool* known) {
    *known = true;
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return GamepadButton::South;
        case SDL_CONTROLLER_BUTTON_B:
            return GamepadButton::East;
        case SDL_CONTROLLER_BUTTON_X:
            return GamepadButton::West;
        case SDL_CONTROLLER_BUTTON_Y:
            return GamepadButton::North;
        case SDL_CONTROLLER_BUTTON_BACK:
            return GamepadButton::Back;
        case SDL_CONTROLLER_BUTTON_START:
            return GamepadButton::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return GamepadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return GamepadButton::RightShoulder;
        default:
            *known = false;
            return GamepadButton::Count;
    }
}

// The result indexes Pad::dpad, so the order up, down, left, right must match there and in
// UpdateStick. -1 means the button is not part of the D-pad.
int DpadIndex(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return 0;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return 1;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return 2;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return 3;
        default:
            return -1;
    }
}

// Flags a press or release only when the held state changes, so the repeated key-down events SDL
// sends for a held key do not count as new presses. A quick tap between two frames sets both flags
// although the key ends up not held.
void SetKey(InputState& s, KeyCode k, bool down) {
    if (k == KeyCode::None) return;
    int i = Idx(k);
    if (down && !s.keys[i]) s.keysDown[i] = true;
    if (!down && s.keys[i]) s.keysUp[i] = true;
    s.keys[i] = down;
}

void SetMouse(InputState& s, int button, bool down) {
    // MouseIndex gives -1 for extra buttons, which are dropped here.
    if (button < 0 || button > 2) return;
    if (down && !s.mouse[button]) s.mouseDown[button] = true;
    if (!down && s.mouse[button]) s.mouseUp[button] = true;
    s.mouse[button] = down;
}

int MouseIndex(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

// Window units with origin top left to pixels with origin bottom left.
Vector2 ToPixels(int x, int y) {
    const Backend& b = B();
    // The last row becomes 0: in a window 600 units high, y = 599 gives 0 and y = 0 gives 599,
    // before scaling.
    float flipped = static_cast<float>(b.windowHeight - 1 - y);
    return {static_cast<float>(x) * b.scale.x, flipped * b.scale.y};
}

Vector2 PixelSize() {
    const Backend& b = B();
    return {static_cast<float>(b.windowWidth) * b.scale.x, static_cast<float>(b.windowHeight) * b.scale.y};
}

void RefreshFromWindow() {
    Backend& b = B();
    // Without a window the metrics set earlier stay in force.
    if (!b.window) return;
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(b.window, &w, &h);
    SDL_GetWindowSizeInPixels(b.window, &pw, &ph);
    SdlInputSetWindowMetrics(w, h, pw, ph);
}

// The pointer is good only until the pad list changes, because pads live by value in a vector.
Pad* FindPad(SDL_JoystickID id) {
    for (Pad& p : B().pads)
        if (p.id == id) return &p;
    return nullptr;
}

// A pad that sends events is connected, even when SDL gave us no handle for it.
Pad& PadFor(SDL_JoystickID id) {
    if (Pad* p = FindPad(id)) return *p;
    B().pads.push_back(Pad{id, nullptr, Vector2(0.f), {}});
    return B().pads.back();
}

// InputState holds the buttons of one pad only. Without this, a button held on the old pad would
// still look held after another pad takes over.
void ReleaseGamepad(InputState& s) {
    std::fill(std::begin(s.gamepad), std::end(s.gamepad), false);
    s.leftStick = Vector2(0.f);
}

// Rebuilds the connection flag and stick from the stored pads, so it has to run after each change
// to the pads or to activePad.
void UpdateStick(InputState& s) {
    Backend& b = B();
    s.gamepadConnected = !b.pads.empty();
    Pad* pad = FindPad(b.activePad);
    if (!pad) {
        s.leftStick = Vector2(0.f);
        return;
    }
    // SDL's y grows downwards, so it is negated to make up positive.
    Vector2 stick = ApplyStickDeadZone({pad->raw.x, -pad->raw.y}, b.settings.stickDeadZone);
    // The D-pad counts only while the stick rests inside its dead zone. Up and right together give
    // (1, 1), scaled to about (0.71, 0.71) so diagonals are no faster; opposite directions cancel
    // to zero, and the length test avoids dividing by it.
    if (stick == Vector2(0.f)) {
        Vector2 d{(pad->dpad[3] ? 1.f : 0.f) - (pad->dpad[2] ? 1.f : 0.f),
                  (pad->dpad[0] ? 1.f : 0.f) - (pad->dpad[1] ? 1.f : 0.f)};
        float len = std::sqrt(d.x * d.x + d.y * d.y);
        stick = len > 0.f ? d / len : Vector2(0.f);
    }
    s.leftStick = stick;
}

void PadAdded(InputState& s, int deviceIndex) {
    Backend& b = B();
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // PadRemoved closes a handle once, so a pad that is already open is not opened again. A pad
    // known only from its events has no handle yet and goes on to get one.
    if (id >= 0 && FindPad(id) && FindPad(id)->handle) return;
    SDL_GameController* handle = SDL_GameControllerOpen(deviceIndex);
    if (!handle) {
        Log::Warning(Str("Gamepad: cannot open device ", deviceIndex, ": ", SDL_GetError()));
        return;
    }
    // The device index can shift as pads come and go; later events name the pad by this instance
    // id.
    id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(handle));
    Pad& pad = PadFor(id);
    pad.handle = handle;
    if (b.activePad < 0) b.activePad = id;
    const char* name = SDL_GameControllerName(handle);
    Log::Info(Str("Gamepad connected: ", name ? name : "unnamed"));
    UpdateStick(s);
}

void PadRemoved(InputState& s, SDL_JoystickID id) {
    Backend& b = B();
    auto it = std::find_if(b.pads.begin(), b.pads.end(), [&](const Pad& p) { return p.id == id; });
    if (it == b.pads.end()) return;
    if (it->handle) SDL_GameControllerClose(it->handle);
    b.pads.erase(it);
    // Losing the steering pad hands control to the first one left, with no buttons held. Losing
    // another pad leaves the held buttons alone.
    if (b.activePad == id) {
        b.activePad = b.pads.empty() ? -1 : b.pads.front().id;
        ReleaseGamepad(s);
    }
    Log::Info("Gamepad disconnected");
    UpdateStick(s);
}

void PadButton(InputState& s, SDL_JoystickID id, Uint8 button, bool down) {
    Backend& b = B();
    Pad& pad = PadFor(id);
    if (b.activePad != id) {
        // The pad that was touched last steers.
        if (b.activePad >= 0) ReleaseGamepad(s);
        b.activePad = id;
    }
    if (int d = DpadIndex(button); d >= 0) {
        pad.dpad[d] = down;
    } else {
        bool known = false;
        GamepadButton g = MapButton(button, &known);
        // An unmapped button still makes its pad the active one but changes no button state.
        if (known) {
            int i = static_cast<int>(g);
            if (down && !s.gamepad[i]) s.gamepadDown[i] = true;
            s.gamepad[i] = down;
        }
    }
    UpdateStick(s);
}

void PadAxis(InputState& s, SDL_JoystickID id, Uint8 axis, Sint16 value) {
    // Triggers and the right stick only prove that the pad is connected; they do not take over
    // steering.
    if (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY) {
        PadFor(id);
        UpdateStick(s);
        return;
    }
    Backend& b = B();
    Pad& pad = PadFor(id);
    // SDL's range is -32768 to 32767, so the lowest value would land just below -1 without the
    // clamp.
    float v = std::clamp(static_cast<float>(value) / 32767.f, -1.f, 1.f);
    (axis == SDL_CONTROLLER_AXIS_LEFTX ? pad.raw.x : pad.raw.y) = v;
    // A stick pushed past its dead zone takes over steering from the other pads.
    if (b.activePad != id && ApplyStickDeadZone(pad.raw, b.settings.stickDeadZone) != Vector2(0.f)) {
        if (b.activePad >= 0) ReleaseGamepad(s);
        b.activePad = id;
    }
    // With no active pad, even a movement inside the dead zone selects this one.
    if (b.activePad < 0) b.activePad = id;
    UpdateStick(s);
}

int FingerSlot(SDL_TouchID touch, SDL_FingerID finger, bool create) {
    Backend& b = B();
    for (const Finger& f : b.fingers)
        if (f.touch == touch && f.finger == finger) return f.id;
    if (!create) return -1;
    // The lowest free id, as touch screens number fingers.
    int id = 0;
    // With fingers 0 and 1 down, lifting the first frees 0, and the next finger gets 0 again.
    while (std::any_of(b.fingers.begin(), b.fingers.end(), [&](const Finger& f) { return f.id == id; }))
        ++id;
    b.fingers.push_back({touch, finger, id});
    return id;
}

void ReleaseFinger(int id) {
    auto& fingers = B().fingers;
    fingers.erase(std::remove_if(fingers.begin(), fingers.end(), [&](const Finger& f) { return f.id == id; }),
                  fingers.end());
}

// Finished touches are skipped because an id can be reused while the ended touch is still in the
// list.
Touch* FindTouch(InputState& s, int id) {
    for (Touch& t : s.touches)
        if (t.fingerId == id && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return &t;
    return nullptr;
}

void HandleFinger(InputState& s, const SDL_TouchFingerEvent& f, Uint32 type) {
    Vector2 size = PixelSize();
    // SDL gives fractions of the window from the top left: y = 0.25 in a window 1000 pixels high
    // becomes 750.
    Vector2 pos{f.x * size.x, (1.f - f.y) * size.y};
    if (type == SDL_FINGERDOWN) {
        int id = FingerSlot(f.touchId, f.fingerId, true);
        // Ending a leftover touch keeps at most one live touch per id; FindTouch returns the first
        // match and would otherwise keep updating the old one.
        if (Touch* old = FindTouch(s, id)) old->phase = TouchPhase::Ended;
        s.touches.push_back({id, pos, Vector2(0.f), TouchPhase::Began});
        return;
    }
    int id = FingerSlot(f.touchId, f.fingerId, false);
    if (id < 0) return;
    Touch* t = FindTouch(s, id);
    if (type == SDL_FINGERMOTION) {
        if (!t) return;
        // Several motions can arrive in one frame, so their deltas add up; y is negated to match
        // the flipped position.
        t->deltaPosition += Vector2(f.dx * size.x, -f.dy * size.y);
        t->position = pos;
        // A touch that starts and moves in the same frame stays Began, so the start is not lost.
        if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
        return;
    }
    if (t) {
        t->position = pos;
        t->phase = TouchPhase::Ended;
    }
    // Done even when no live touch was found, or the id would stay taken.
    ReleaseFinger(id);
}

// Goes through SetKey and SetMouse so that held keys and buttons also get their release flags.
// Pads and fingers are not touched.
void ReleaseAll(InputState& s) {
    for (int k = 0; k < Idx(KeyCode::Count); ++k)
        SetKey(s, static_cast<KeyCode>(k), false);
    for (int m = 0; m < 3; ++m)
        SetMouse(s, m, false);
}

}  // namespace

// Rescales so that output starts at 0 on the edge of the dead zone and reaches 1 at full tilt,
// keeping the direction. With a length of 0.6 and a dead zone of 0.2, (0.6 - 0.2) / 0.8 gives a
// length of 0.5.
Vector2 ApplyStickDeadZone(Vector2 raw, float deadZone) {
    float len = std::sqrt(raw.x * raw.x + raw.y * raw.y);
    // The upper limit keeps the divisor 1 - deadZone above zero.
    deadZone = std::clamp(deadZone, 0.f, 0.99f);
    // Written as a negation so that a NaN length also gives zero.
    if (!(len > deadZone)) return Vector2(0.f);
    float scaled = std::min(1.f, (len - deadZone) / (1.f - deadZone));
    return raw * (scaled / len);
}

bool SdlInputInit() {
    Backend& b = B();
    // Repeated calls start the subsystem only once, which matches the single quit in
    // SdlInputShutdown. After a failure the next call tries again.
    if (b.initialized) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Log::Warning(Str("Gamepad: controller support unavailable: ", SDL_GetError()));
        return false;
    }
    b.initialized = true;
    return true;
}

void SdlInputShutdown() {
    Backend& b = B();
    // Handles are closed while the controller subsystem is still running.
    for (Pad& p : b.pads)
        if (p.handle) SDL_GameControllerClose(p.handle);
    b.pads.clear();
    b.activePad = -1;
    b.fingers.clear();
    b.window = nullptr;
    if (b.initialized) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    b.initialized = false;
}

void SdlInputConfigure(const SdlInputSettings& settings) {
    // A new dead zone shows in the stick at the next pad event, as nothing is recomputed here.
    B().settings = settings;
}

// The pointer is kept but not owned. Null detaches the window and leaves the last metrics in
// place.
void SdlInputAttachWindow(SDL_Window* window) {
    B().window = window;
    RefreshFromWindow();
}

void SdlInputSetWindowMetrics(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight) {
    Backend& b = B();
    b.windowWidth = std::max(0, windowWidth);
    b.windowHeight = std::max(0, windowHeight);
    // A zero size falls back to a scale of 1, which avoids a division by zero.
    b.scale = {windowWidth > 0 && pixelWidth > 0 ? static_cast<float>(pixelWidth) / windowWidth : 1.f,
               windowHeight > 0 && pixelHeight > 0 ? static_cast<float>(pixelHeight) / windowHeight : 1.f};
}

// Nothing else here clears the press and release flags, scroll, text or touch list; the event
// handlers only add to them.
void SdlInputBeginFrame() {
    Input::State().BeginFrame();
}

void SdlInputHandleEvent(const SDL_Event& e) {
    InputState& s = Input::State();
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            SetKey(s, MapKey(e.key.keysym.sym), e.type == SDL_KEYDOWN);
            break;
        case SDL_TEXTINPUT:
            s.textInput += e.text.text;
            break;
        case SDL_MOUSEMOTION:
            s.mousePosition = ToPixels(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // The click brings its own position, so it lands correctly even without a motion event
            // before it.
            s.mousePosition = ToPixels(e.button.x, e.button.y);
            SetMouse(s, MouseIndex(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_MOUSEWHEEL: {
            // Undoes the system's flipped scrolling, so one wheel direction has the same sign on
            // every setup.
            float dir = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
            s.mouseScrollDelta += Vector2(e.wheel.preciseX, e.wheel.preciseY) * dir;
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            HandleFinger(s, e.tfinger, e.type);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // For an added pad this field is a device index, while for a removed one it is the
            // instance id.
            PadAdded(s, e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            PadRemoved(s, e.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            PadButton(s, e.cbutton.which, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION:
            PadAxis(s, e.caxis.which, e.caxis.axis, e.caxis.value);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
                Backend& b = B();
                if (b.window) {
                    RefreshFromWindow();
                } else {
                    // With no window to ask, the event gives only window units, so the old scale
                    // is kept: 800 units at scale 2 count as 1600 pixels.
                    Vector2 scale = b.scale;
                    SdlInputSetWindowMetrics(e.window.data1, e.window.data2,
                                             static_cast<int>(std::lround(e.window.data1 * scale.x)),
                                             static_cast<int>(std::lround(e.window.data2 * scale.y)));
                }
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Keys released while another window has focus never reach us: let go of them now.
                ReleaseAll(s);
            }
            break;
        default:
            break;
    }
}

// Returns true if at least one pad accepted the rumble. Pads without a handle are skipped.
bool SdlInputRumble(uint16_t lowFrequency, uint16_t highFrequency, uint32_t milliseconds) {
    bool any = false;
    for (Pad& p : B().pads)
        if (p.handle && SDL_GameControllerRumble(p.handle, lowFrequency, highFrequency, milliseconds) == 0)
            any = true;
    return any;
}

// Can be lower than the number of known pads, as those seen only through events have no handle.
int SdlInputOpenGamepadCount() {
    int n = 0;
    for (const Pad& p : B().pads)
        if (p.handle) ++n;
    return n;
}

}  // namespace td
