// The car's flag: still, it only sways by a degree; a sudden start leans it back at most 30 degrees,
// reached within about a tenth of a second.
#include <gtest/gtest.h>

#include <cmath>

#include "vehicles/car_flag.h"

namespace td {
namespace {

struct Mover : Component {
    Vector3 velocity{0.f};
    void FixedUpdate() override {
        transform()->SetPosition(transform()->position() + velocity * Time::fixedDeltaTime());
    }
};

class CarFlagTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Time::Loop::Reset();
        car = scene.CreateGameObject("Car");
        mover = car->AddComponent<Mover>();
        GameObject* f = scene.CreateGameObject("Flag", car->transform());
        f->transform()->SetLocalPosition({0.f, 1.f, 0.f});
        flag = f->AddComponent<CarFlag>();
    }
    // The flag's lean: the angle between its up axis and the world's up, without the sway.
    float Lean() const { return Angle(flag->curRot * vec3::up, vec3::up); }

    Scene scene;
    Engine engine{scene};
    GameObject* car = nullptr;
    Mover* mover = nullptr;
    CarFlag* flag = nullptr;
};

TEST_F(CarFlagTest, StartsATenthLowerFacingTheCar) {
    EXPECT_NEAR(flag->transform()->position().y, 0.9f, 1e-5f);
    EXPECT_EQ(flag->pos, flag->transform()->position());
}

TEST_F(CarFlagTest, StandingStillItOnlySwaysByADegree) {
    float maxX = 0.f, maxZ = 0.f;
    for (int i = 0; i < 200; ++i) {
        engine.Frame(0.02);
        EXPECT_NEAR(Lean(), 0.f, 1e-3f);
        EXPECT_FLOAT_EQ(flag->animationSpeed, 0.3f);
        Quaternion sway = glm::inverse(flag->curRot) * flag->transform()->rotation();
        Vector3 e = EulerAngles(sway);
        auto signedDeg = [](float d) { return d > 180.f ? d - 360.f : d; };
        float t = Time::time();
        EXPECT_NEAR(signedDeg(e.x), std::sin(3.f * t), 0.01f);
        EXPECT_NEAR(signedDeg(e.z), std::sin(4.f * t), 0.01f);
        maxX = std::max(maxX, std::fabs(signedDeg(e.x)));
        maxZ = std::max(maxZ, std::fabs(signedDeg(e.z)));
    }
    EXPECT_NEAR(maxX, 1.f, 0.02f);
    EXPECT_NEAR(maxZ, 1.f, 0.02f);
}

TEST_F(CarFlagTest, ASuddenStartLeansItBackAtMostThirtyDegrees) {
    mover->velocity = {0.f, 0.f, 1.5f};
    float peak = 0.f;
    int framesToPeak = -1;
    for (int i = 0; i < 10; ++i) {
        engine.Frame(0.02);
        float lean = Lean();
        if (lean > peak + 1e-3f) {
            peak = lean;
            framesToPeak = i + 1;
        }
        EXPECT_LE(lean, 30.f + 1e-3f);
    }
    EXPECT_NEAR(peak, 30.f, 0.5f);
    EXPECT_LE(framesToPeak * 0.02f, 0.12f) << "300 degrees a second reach 30 within about 0.1 s";
    // Backwards: the top of the pole points against the motion.
    EXPECT_LT((flag->curRot * vec3::up).z, 0.f);
    EXPECT_NEAR(flag->animationSpeed, 1.8f, 1e-3f);
}

TEST_F(CarFlagTest, FacesTheCarsHeading) {
    car->transform()->SetRotation(Euler(0.f, 90.f, 0.f));
    engine.RunVirtual(50, 0.02);
    Vector3 fwd = flag->curRot * vec3::forward;
    EXPECT_NEAR(fwd.x, 1.f, 0.02f);
}

}  // namespace
}  // namespace td
