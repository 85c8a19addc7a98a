// The game scene carries the player's touch controller, so the control mode chosen in the settings
// steers in play: in joystick mode a drag across the screen turns the car and shows the joystick.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/input.h"
#include "scenarios/game_world.h"
#include "ui/joystick_view.h"
#include "vehicles/car_controller.h"

namespace td {
namespace {

using testing_support::GameWorld;

TEST(PlayerControls, AJoystickDragTurnsTheCarInTheGameScene) {
    GameWorld world({.bots = 0});
    CarController* controller = world.scene->FindObjectOfType<CarController>();
    ASSERT_NE(controller, nullptr) << "the game scene has no touch controller";
    EXPECT_EQ(controller->controlMode, ControlMode::Tap) << "the stored default";
    auto* view = controller->gameObject()->GetComponent<JoystickView>();
    ASSERT_NE(view, nullptr);
    controller->controlMode = ControlMode::Joystick;
    ASSERT_TRUE(world.Play());
    world.Run(10);
    const Vector3 before = world.playerCar()->transform()->forward();

    // Press in the middle of the screen and drag a quarter of its width to the right, for a second.
    const Vector2 middle(static_cast<float>(Screen::width()) / 2.f,
                         static_cast<float>(Screen::height()) / 2.f);
    InputState& s = Input::State();
    bool drawn = false;
    for (int frame = 0; frame < 50; ++frame) {
        s.BeginFrame();
        s.mouseDown[0] = frame == 0;
        s.mouse[0] = true;
        s.mousePosition = middle + Vector2(frame == 0 ? 0.f : static_cast<float>(Screen::width()) / 4.f, 0.f);
        world.Run(1);
        drawn = drawn || view->Draw();
    }
    s.BeginFrame();
    s.mouse[0] = false;
    s.mouseUp[0] = true;
    world.Run(1);
    Input::Reset();

    const Vector3 after = world.playerCar()->transform()->forward();
    const float turned = std::acos(std::clamp(glm::dot(before, after), -1.f, 1.f)) * Rad2Deg;
    EXPECT_GT(turned, 30.f) << "the car follows the joystick";
    EXPECT_TRUE(drawn) << "the joystick shows while the finger is down";
    EXPECT_FALSE(view->Draw()) << "and hides when it lifts";
}

}  // namespace
}  // namespace td
