// SDL events become the frame's input state as game code reads it: keys with their press and release
// edges, Escape and the pad's B or Back as the back key, the mouse in pixels with the origin at the
// bottom left, touches with their phases, typed text, and pads that come and go with a stick dead zone.
#include "platform/sdl/sdl_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/input.h"

namespace td {
namespace {

// SDL_Event is a union, so it is cleared as a whole before the type is set; fields not named here
// are then 0 and not stack garbage. Only the keycode is filled in, not the scancode.
SDL_Event Key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// Motion and button events keep their position in different union members, so the type decides
// which one is written. Coordinates are window units counted from the top left, as SDL reports
// them.
SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = button;
    }
    return e;
}

// Position and movement are fractions of the window from 0 to 1, with y growing downwards. The
// finger id is SDL's own and may be any number.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y, float dx = 0, float dy = 0) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.dx = dx;
    e.tfinger.dy = dy;
    return e;
}

// The value is the raw 16-bit reading, -32768 to 32767, and for a stick's y axis positive means
// down.
SDL_Event Axis(SDL_JoystickID pad, Uint8 axis, Sint16 value) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = pad;
    e.caxis.axis = axis;
    e.caxis.value = value;
    return e;
}

// Type and state are set to agree, as they do in events from SDL itself.
SDL_Event Button(SDL_JoystickID pad, Uint8 button, bool down) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = pad;
    e.cbutton.button = button;
    e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

// For a removal SDL puts the pad's instance id here, the same number the axis and button events
// carry.
SDL_Event PadRemoved(SDL_JoystickID pad) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_CONTROLLERDEVICEREMOVED;
    e.cdevice.which = pad;
    return e;
}

// Input and the SDL layer keep their state globally, so it is cleared on both sides of a test. No
// window or device is opened; events are built by hand and passed straight to the handler.
class SdlInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Input::Reset();
        SdlInputShutdown();
        // Puts the default dead zone back, since one of the tests changes it.
        SdlInputConfigure(SdlInputSettings{});
        // Window units and pixels are equal here, so a position is only flipped and not scaled
        // unless a test sets other metrics.
        SdlInputSetWindowMetrics(1280, 720, 1280, 720);
    }
    void TearDown() override {
        SdlInputShutdown();
        Input::Reset();
    }
    // One frame: clear the edges, then hand over the events.
    void Frame(std::initializer_list<SDL_Event> events) {
        // Edges last until the next call of this, so Frame({}) stands for a frame in which nothing
        // happened. Called after the events, it would wipe the presses they had just made.
        SdlInputBeginFrame();
        for (const SDL_Event& e : events)
            SdlInputHandleEvent(e);
    }
};

TEST_F(SdlInputTest, KeysMapWithEdgesAndEscapeIsTheBackKey) {
    // The keypad's Enter is expected as Return, so game code needs to ask for one key only.
    struct Case {
        SDL_Keycode sym;
        KeyCode key;
    } cases[] = {{SDLK_LEFT, KeyCode::LeftArrow},
                 {SDLK_RIGHT, KeyCode::RightArrow},
                 {SDLK_UP, KeyCode::UpArrow},
                 {SDLK_DOWN, KeyCode::DownArrow},
                 {SDLK_ESCAPE, KeyCode::Escape},
                 {SDLK_SPACE, KeyCode::Space},
                 {SDLK_KP_ENTER, KeyCode::Return},
                 {SDLK_a, KeyCode::A},
                 {SDLK_z, KeyCode::Z},
                 {SDLK_7, KeyCode::Alpha7},
                 {SDLK_F11, KeyCode::F11},
                 {SDLK_LSHIFT, KeyCode::LeftShift}};
    // Each key goes through press, repeat, release and an idle frame, and is up again before the
    // next one starts.
    for (const Case& c : cases) {
        Frame({Key(SDL_KEYDOWN, c.sym)});
        EXPECT_TRUE(Input::GetKeyDown(c.key)) << SDL_GetKeyName(c.sym);
        EXPECT_TRUE(Input::GetKey(c.key)) << SDL_GetKeyName(c.sym);
        EXPECT_EQ(Input::backKeyDown(), c.key == KeyCode::Escape) << SDL_GetKeyName(c.sym);
        Frame({Key(SDL_KEYDOWN, c.sym, true)});  // held: the repeat is no new press
        EXPECT_FALSE(Input::GetKeyDown(c.key)) << SDL_GetKeyName(c.sym);
        EXPECT_TRUE(Input::GetKey(c.key)) << SDL_GetKeyName(c.sym);
        Frame({Key(SDL_KEYUP, c.sym)});
        EXPECT_TRUE(Input::GetKeyUp(c.key)) << SDL_GetKeyName(c.sym);
        EXPECT_FALSE(Input::GetKey(c.key)) << SDL_GetKeyName(c.sym);
        Frame({});
        EXPECT_FALSE(Input::GetKeyUp(c.key)) << SDL_GetKeyName(c.sym);
    }
}

TEST_F(SdlInputTest, HeldKeysAreLetGoWhenTheWindowLosesFocus) {
    Frame({Key(SDL_KEYDOWN, SDLK_LEFT), Mouse(SDL_MOUSEBUTTONDOWN, 10, 10)});
    SDL_Event focus;
    std::memset(&focus, 0, sizeof focus);
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    // No key-up or button-up event is sent. The focus loss alone has to let go of both, and it
    // still gives the key a release edge.
    Frame({focus});
    EXPECT_FALSE(Input::GetKey(KeyCode::LeftArrow));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::LeftArrow));
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(SdlInputTest, MouseIsInPixelsFromTheBottomLeft) {
    // A high-density window: 1280x720 window units drawn at 2560x1440 pixels.
    SdlInputSetWindowMetrics(1280, 720, 2560, 1440);
    // The flip is done in window units and scaled afterwards: (720 - 1 - 0) * 2 = 1438.
    Frame({Mouse(SDL_MOUSEMOTION, 0, 0)});
    EXPECT_EQ(Input::mousePosition(), Vector3(0.f, 719.f * 2.f, 0.f)) << "the top row is the highest";
    Frame({Mouse(SDL_MOUSEBUTTONDOWN, 100, 719)});
    EXPECT_EQ(Input::mousePosition(), Vector3(200.f, 0.f, 0.f)) << "the bottom row is 0";
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    // The left button has no event in this frame: it stays held from the frame before but is no
    // longer a new press.
    Frame({Mouse(SDL_MOUSEBUTTONDOWN, 100, 719, SDL_BUTTON_RIGHT)});
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    // A button event moves the pointer as well: x is 640 * 2 = 1280 and y is (719 - 360) * 2 =
    // 718.
    Frame({Mouse(SDL_MOUSEBUTTONUP, 640, 360)});
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::mousePosition(), Vector3(1280.f, 359.f * 2.f, 0.f));
    EXPECT_EQ(Input::touchCount(), 0) << "the mouse is no touch";

    // A resize without an attached window keeps the pixel scale.
    SDL_Event resize;
    std::memset(&resize, 0, sizeof resize);
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    // The new size is given in window units. With the scale of 2 kept, row 599 of 600 maps to 0
    // and row 0 to 599 * 2 = 1198.
    resize.window.data1 = 800;
    resize.window.data2 = 600;
    Frame({resize, Mouse(SDL_MOUSEMOTION, 0, 599)});
    EXPECT_EQ(Input::mousePosition(), Vector3(0.f, 0.f, 0.f));
    Frame({Mouse(SDL_MOUSEMOTION, 0, 0)});
    EXPECT_EQ(Input::mousePosition(), Vector3(0.f, 1198.f, 0.f));
}

TEST_F(SdlInputTest, TouchesCarryIdsPhasesAndFlippedPositions) {
    Frame({Finger(SDL_FINGERDOWN, 501, 0.25f, 0.25f), Finger(SDL_FINGERDOWN, 502, 0.5f, 1.f)});
    ASSERT_EQ(Input::touchCount(), 2);
    Touch a = Input::GetTouch(0), b = Input::GetTouch(1);
    EXPECT_EQ(a.fingerId, 0);
    EXPECT_EQ(b.fingerId, 1);
    EXPECT_EQ(a.phase, TouchPhase::Began);
    // 0.25 * 1280 = 320 and (1 - 0.25) * 720 = 540. Unlike the mouse there is no last row to
    // subtract, so a y of 1 gives exactly 0.
    EXPECT_EQ(a.position, Vector2(320.f, 540.f));
    EXPECT_EQ(b.position, Vector2(640.f, 0.f));

    Frame({Finger(SDL_FINGERMOTION, 501, 0.5f, 0.5f, 0.25f, 0.25f)});
    a = Input::GetTouch(0);
    EXPECT_EQ(a.phase, TouchPhase::Moved);
    // A downward move is negative once flipped: -0.25 * 720 = -180.
    EXPECT_EQ(a.deltaPosition, Vector2(320.f, -180.f));
    // Finger 502 sent nothing in this frame, so it is still listed but at rest.
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Stationary);

    Frame({Finger(SDL_FINGERUP, 501, 0.5f, 0.5f)});
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    // The ended touch was listed for one last frame and now drops out, which frees id 0. Finger
    // 502 moves up to index 0, so an index does not identify a finger; fingerId does.
    Frame({Finger(SDL_FINGERDOWN, 503, 0.1f, 0.1f)});
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 0) << "a new finger takes the lowest free id";
}

TEST_F(SdlInputTest, TypedTextGathersForTheFrame) {
    SDL_Event t1, t2;
    std::memset(&t1, 0, sizeof t1);
    std::memset(&t2, 0, sizeof t2);
    t1.type = t2.type = SDL_TEXTINPUT;
    std::strcpy(t1.text.text, "Ad");
    // One character in two UTF-8 bytes, which must come through unchanged behind the first event's
    // text.
    std::strcpy(t2.text.text, "\xC3\xA9");  // é
    Frame({t1, t2});
    EXPECT_EQ(Input::textInput(), "Ad\xC3\xA9");
    Frame({});
    EXPECT_EQ(Input::textInput(), "");
}

TEST_F(SdlInputTest, StickHasADeadZoneAndUpIsPositive) {
    // Past the dead zone the travel is stretched to the full range: (0.6 - 0.2) / (1 - 0.2) = 0.5.
    // The length is capped at 1, so a full diagonal gives 0.7071 on each axis.
    struct Case {
        Sint16 x, y;
        Vector2 expected;
    } cases[] = {
        {0, 0, {0.f, 0.f}},
        {3000, -3000, {0.f, 0.f}},  // inside the dead zone
        {6553, 0, {0.f, 0.f}},      // 0.2 exactly: still centred
        {32767, 0, {1.f, 0.f}},
        {-32768, 0, {-1.f, 0.f}},
        {0, -32767, {0.f, 1.f}},  // pushed away from the player: up
        {19660, 0, {0.5f, 0.f}},  // 0.6 of the travel is half-way past the dead zone
        {32767, 32767, {0.70710f, -0.70710f}},
    };
    for (const Case& c : cases) {
        // Both axes are sent each time because a pad keeps its last values; the y of an earlier
        // case would otherwise leak into the next.
        Frame({Axis(7, SDL_CONTROLLER_AXIS_LEFTX, c.x), Axis(7, SDL_CONTROLLER_AXIS_LEFTY, c.y)});
        // The first axis event from an unknown id is enough to count as a connected pad.
        EXPECT_TRUE(Input::gamepadConnected());
        Vector2 s = Input::leftStick();
        EXPECT_NEAR(s.x, c.expected.x, 1e-3) << c.x << "," << c.y;
        EXPECT_NEAR(s.y, c.expected.y, 1e-3) << c.x << "," << c.y;
    }
    SdlInputConfigure({0.5f});
    // 13107 is 0.4 of the travel: inside the new zone of 0.5, but outside the default one, where
    // it would read 0.25.
    Frame({Axis(7, SDL_CONTROLLER_AXIS_LEFTX, 13107), Axis(7, SDL_CONTROLLER_AXIS_LEFTY, 0)});
    EXPECT_EQ(Input::leftStick(), Vector2(0.f)) << "the configured dead zone applies";
}

TEST_F(SdlInputTest, PadButtonsBackKeyDpadAndUnplugging) {
    Frame({Button(3, SDL_CONTROLLER_BUTTON_B, true)});
    EXPECT_TRUE(Input::backKeyDown()) << "B is back";
    EXPECT_TRUE(Input::GetGamepadButton(GamepadButton::East));
    // B is let go in the same frame, so the back key seen here can only come from the Back button.
    Frame({Button(3, SDL_CONTROLLER_BUTTON_B, false), Button(3, SDL_CONTROLLER_BUTTON_BACK, true)});
    EXPECT_TRUE(Input::backKeyDown()) << "Back is back";
    Frame({Button(3, SDL_CONTROLLER_BUTTON_BACK, false), Button(3, SDL_CONTROLLER_BUTTON_A, true)});
    EXPECT_FALSE(Input::backKeyDown());
    EXPECT_TRUE(Input::GetGamepadButtonDown(GamepadButton::South));

    // The D-pad steers while the stick rests.
    Frame({Button(3, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true)});
    EXPECT_EQ(Input::leftStick(), Vector2(-1.f, 0.f));
    // The D-pad is still held to the left, so both sources are active and disagree.
    Frame({Axis(3, SDL_CONTROLLER_AXIS_LEFTX, 32767)});
    EXPECT_EQ(Input::leftStick(), Vector2(1.f, 0.f)) << "the stick wins over the D-pad";

    // A and the D-pad were never released, so unplugging has to clear them without any button-up
    // event.
    Frame({PadRemoved(3)});
    EXPECT_FALSE(Input::gamepadConnected());
    EXPECT_EQ(Input::leftStick(), Vector2(0.f));
    EXPECT_FALSE(Input::GetGamepadButton(GamepadButton::South)) << "an unplugged pad holds nothing";
}

TEST_F(SdlInputTest, AddedDeviceThatCannotOpenIsIgnored) {
    SDL_Event added;
    std::memset(&added, 0, sizeof added);
    added.type = SDL_CONTROLLERDEVICEADDED;
    // In an added event this is a device index and not an instance id. There is no device 42, so
    // opening it fails.
    added.cdevice.which = 42;
    Frame({added});
    EXPECT_FALSE(Input::gamepadConnected());
    EXPECT_EQ(SdlInputOpenGamepadCount(), 0);
    // With no pad open there is nothing to shake, and the call reports that by returning false.
    EXPECT_FALSE(SdlInputRumble(100, 100, 10));
}

}  // namespace
}  // namespace td
