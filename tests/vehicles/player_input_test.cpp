// The player's steering: the three control modes, the arrow keys, holding the heading, the joystick's
// ground direction, and the developer toggle.
#include <gtest/gtest.h>

#include "vehicles/car_controller.h"
#include "vehicles/pc_controls.h"
#include "vehicles/player_car_driver.h"
#include "vehicles/vehicle_world.h"

namespace td {
namespace {

using testing_support::VehicleWorld;

// Checks the steering value the player's driver returns for touches, keys and drags. Frame writes
// one frame of pointer input, lets the CarController read it and then asks the driver, so the
// controller's state is always current when the driver uses it. The world is not stepped here: the
// car turns just when a test calls Turn, which makes each expected value exact. Input and the
// developer flag are shared statics and are put back in TearDown.
class PlayerInput : public ::testing::Test {
  protected:
    void SetUp() override {
        car = world.Spawn(true);
        GameObject* cam = world.scene->CreateGameObject("camera");
        cam->transform()->SetPosition(Vector3(0.f, 10.f, 0.f));
        cam->transform()->SetEulerAngles(Vector3(90.f, 0.f, 0.f));  // looking straight down, +z up the screen
        camera = cam->AddComponent<Camera>();
        controller = world.scene->CreateGameObject("controller")->AddComponent<CarController>();
        auto owned = std::make_unique<PlayerCarDriver>(car);
        // Keeps a plain pointer for the tests before ownership moves to the car in the next line.
        driver = owned.get();
        car->driver = std::move(owned);
        W = static_cast<float>(Screen::width());
        H = static_cast<float>(Screen::height());
    }
    void TearDown() override {
        Input::Reset();
        PcControls::enabled = false;
    }
    // One frame of input: the pointer held (or not) at x, y in pixels.
    float Frame(bool held, float x = 0.f, float y = 0.f) {
        InputState& s = Input::State();
        // Must be read before the button is overwritten, because press and release are the
        // difference between two frames. Held after not held gives mouseDown; held twice gives
        // neither.
        const bool was = s.mouse[0];
        s.BeginFrame();
        s.mouse[0] = held;
        s.mouseDown[0] = held && !was;
        s.mouseUp[0] = !held && was;
        s.mousePosition = Vector2(x, y);
        controller->Update();
        return driver->GetCurrentInput().turningSpeed;
    }
    void Turn(float degrees) {
        // Multiplying on the right turns the car about its own up axis; positive degrees turn it
        // to the right.
        car->transform()->SetRotation(car->transform()->rotation() * AngleAxis(degrees, vec3::up));
    }

    VehicleWorld world;
    CarBase* car = nullptr;
    Camera* camera = nullptr;
    CarController* controller = nullptr;
    PlayerCarDriver* driver = nullptr;
    float W = 0.f, H = 0.f;
};

TEST_F(PlayerInput, TapModeTurnsAtEightTenthsOutsideTheMiddleBand) {
    controller->controlMode = ControlMode::Tap;
    // The middle band runs from 0.4 to 0.6 of the width, probed just inside and outside both
    // edges. Inside it the car keeps its heading, and as it never turns here that means 0.
    const struct {
        float xFraction, expected;
    } cases[] = {{0.05f, -0.8f}, {0.39f, -0.8f}, {0.41f, 0.f}, {0.5f, 0.f},
                 {0.59f, 0.f},   {0.61f, 0.8f},  {0.95f, 0.8f}};
    Frame(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xFraction);
        EXPECT_NEAR(Frame(true, c.xFraction * W, H / 2.f), c.expected, 1e-5f);
    }
}

TEST_F(PlayerInput, SwipeModeHasADeadZoneAndReachesEightTenthsAtTheEdge) {
    // The values follow from the distance to the centre scaled to -1..1, less a dead zone of 0.2.
    // At 0.8 of the width that is 0.6 - 0.2 = 0.4, at the edge 1 - 0.2 = 0.8, and at 0.55 the 0.1
    // falls inside the dead zone.
    const struct {
        float xFraction, expected;
    } cases[] = {{0.55f, 0.f}, {0.5f, 0.f},  {0.4f, 0.f},   {0.8f, 0.4f},
                 {1.f, 0.8f},  {0.f, -0.8f}, {0.25f, -0.3f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xFraction);
        EXPECT_NEAR(PlayerCarDriver::SwipeValue(c.xFraction * W, static_cast<int>(W)), c.expected, 1e-5f);
    }
    controller->controlMode = ControlMode::Swipe;
    Frame(false);
    EXPECT_NEAR(Frame(true, 0.8f * W, 10.f), 0.4f, 1e-5f);
}

TEST_F(PlayerInput, SteeringTowardsAHeadingReachesFullLockAtThirtyDegrees) {
    const Vector3 f = vec3::forward;
    // The angle is divided by 30 and limited to -1..1: 15 gives 0.5 and 45 gives 1. At 180 neither
    // side is shorter, and the expected turn is to the left.
    const struct {
        float degreesOff, expected;
    } cases[] = {{0.f, 0.f}, {15.f, 0.5f}, {-15.f, -0.5f}, {45.f, 1.f}, {-45.f, -1.f}, {180.f, -1.f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degreesOff);
        // Positive angles turn the wanted heading to the right (clockwise seen from above).
        const Vector3 d = AngleAxis(c.degreesOff, vec3::up) * f;
        EXPECT_NEAR(PlayerCarDriver::SteerTowards(f, d).turningSpeed, c.expected, 1e-3f);
    }
    EXPECT_EQ(PlayerCarDriver::SteerTowards(f, vec3::zero).turningSpeed, 0.f);
    // A car pointing straight up has no heading on the ground: the angle with a zero vector is 0.
    const float up = PlayerCarDriver::SteerTowards(vec3::up, vec3::forward).turningSpeed;
    EXPECT_TRUE(std::isfinite(up));
    EXPECT_EQ(up, 0.f);
}

TEST_F(PlayerInput, ReleasingHoldsTheHeadingTheCarHasAtThatMoment) {
    controller->controlMode = ControlMode::Tap;
    Frame(false);
    EXPECT_NEAR(Frame(true, 0.9f * W, 10.f), 0.8f, 1e-5f);
    Turn(40.f);  // the car turned while the finger was down
    // Had the heading been fixed when the finger went down, the car would be 40 degrees off and
    // steer back at full lock.
    EXPECT_NEAR(Frame(false), 0.f, 1e-4f) << "the release keeps the new heading";
    Turn(15.f);  // knocked off it afterwards
    // The car is now 15 degrees to the right of the held heading, so it steers left by 15 / 30.
    EXPECT_NEAR(Frame(false), -0.5f, 1e-3f);
    EXPECT_NEAR(Frame(true, 0.5f * W, 10.f), -0.5f, 1e-3f) << "the middle band keeps the heading too";
}

TEST_F(PlayerInput, ArrowKeysSteerInEveryMode) {
    for (ControlMode mode : {ControlMode::Joystick, ControlMode::Tap, ControlMode::Swipe}) {
        SCOPED_TRACE(static_cast<int>(mode));
        controller->controlMode = mode;
        // Held keys are set before Frame and have to last through its BeginFrame. The touch lies
        // on the opposite side, and tap and swipe stop at 0.8, so a full -1 can come just from the
        // key.
        Input::State().keys[static_cast<int>(KeyCode::LeftArrow)] = true;
        EXPECT_EQ(Frame(true, 0.95f * W, 10.f), -1.f);
        Input::State().keys[static_cast<int>(KeyCode::LeftArrow)] = false;
        Input::State().keys[static_cast<int>(KeyCode::RightArrow)] = true;
        EXPECT_EQ(Frame(true, 0.05f * W, 10.f), 1.f);
        Input::State().keys[static_cast<int>(KeyCode::RightArrow)] = false;
        EXPECT_TRUE(controller->noInput) << "keys reset the touch state";
        // Lifts the finger so that the next mode does not begin in the middle of a touch.
        Frame(false);
    }
}

TEST_F(PlayerInput, TheJoystickPointsAlongTheGroundHoweverShortTheDrag) {
    controller->controlMode = ControlMode::Joystick;
    car->transform()->SetRotation(IdentityRotation());  // facing +z, which is up the screen
    Frame(false);
    Frame(true, W / 2.f, H / 2.f);
    EXPECT_EQ(controller->GetRaycastVector(), vec3::zero) << "a touch that has not moved gives no direction";
    EXPECT_NEAR(Frame(true, W / 2.f, H / 2.f), 0.f, 1e-4f) << "and keeps the heading";
    // The direction is normalised, so 3 pixels give the same unit vector as a long drag. With the
    // camera looking down, right on the screen is +x on the ground.
    Frame(true, W / 2.f + 3.f, H / 2.f);  // a 3-pixel drag to the right
    const Vector3 d = controller->GetRaycastVector();
    EXPECT_NEAR(Magnitude(d), 1.f, 1e-4f);
    EXPECT_NEAR(d.x, 1.f, 1e-3f);
    EXPECT_NEAR(Frame(true, W / 2.f + 3.f, H / 2.f), 1.f, 1e-4f) << "90 degrees to the right: full lock";
    EXPECT_TRUE(controller->joystickVisible);
    Frame(false);
    EXPECT_TRUE(controller->noInput);
    EXPECT_FALSE(controller->joystickVisible);
}

TEST_F(PlayerInput, CameraRaysThatNeverMeetTheGroundGiveNoDirection) {
    EXPECT_FALSE(CarController::GroundPoint(Ray{Vector3(0, 5, 0), Vector3(1, 0, 0)}));    // parallel
    EXPECT_FALSE(CarController::GroundPoint(Ray{Vector3(0, 5, 0), Vector3(0, 1, 0)}));    // away
    EXPECT_FALSE(CarController::GroundPoint(Ray{Vector3(0, -1, 0), Vector3(0, -1, 0)}));  // below, going down
    // The ray falls 4 to reach the ground at y = 0 and moves as far along +z on the way, so z goes
    // from 2 to 6.
    const auto hit = CarController::GroundPoint(Ray{Vector3(1, 4, 2), Normalized(Vector3(0, -1, 1))});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->x, 1.f, 1e-4f);
    EXPECT_NEAR(hit->y, 0.f, 1e-4f);
    EXPECT_NEAR(hit->z, 6.f, 1e-4f);

    // A camera looking at the horizon: the upper half of the screen never meets the ground.
    camera->transform()->SetEulerAngles(Vector3(0.f, 0.f, 0.f));
    controller->controlMode = ControlMode::Joystick;
    Frame(false);
    // Both the start and the end of this drag lie above the horizon, so neither has a ground point
    // and the result must be zero, not NaN.
    Frame(true, W / 2.f, H * 0.9f);
    Frame(true, W * 0.6f, H * 0.95f);
    const Vector3 d = controller->GetRaycastVector();
    EXPECT_EQ(d, vec3::zero);
    EXPECT_TRUE(IsFinite(d));
}

TEST_F(PlayerInput, TheLockLeftToggleIsADeveloperAid) {
    controller->controlMode = ControlMode::Tap;
    Input::State().keysDown[static_cast<int>(KeyCode::X)] = true;
    driver->GetCurrentInput();
    EXPECT_FALSE(driver->lockLeft) << "off without the developer flag";
    PcControls::enabled = true;
    Input::State().keysDown[static_cast<int>(KeyCode::X)] = true;
    EXPECT_EQ(driver->GetCurrentInput().turningSpeed, -1.f);
    // No new input frame begins in this test, so the key press stays set until it is cleared by
    // hand; otherwise the next call would toggle the lock again.
    Input::State().keysDown[static_cast<int>(KeyCode::X)] = false;
    EXPECT_EQ(driver->GetCurrentInput().turningSpeed, -1.f) << "stays on";
    Input::State().keysDown[static_cast<int>(KeyCode::X)] = true;
    EXPECT_EQ(driver->GetCurrentInput().turningSpeed, 0.f);
}

// The car's destruction reaches the match through the driver attached in SetUp, which calls
// PlayerDied. PlayerDied acts just in Playing or Idle, so the state is set first, and noInput is
// cleared to make its reset visible.
TEST_F(PlayerInput, DeathTurnsPlayIntoDeadAndResetsTheTouch) {
    TestMatch::gameState = GameState::Playing;
    driver->GetCurrentInput();
    controller->noInput = false;
    EXPECT_TRUE(car->Destruct(true));
    EXPECT_EQ(TestMatch::gameState, GameState::Dead);
    EXPECT_TRUE(controller->noInput);
}

}  // namespace
}  // namespace td
