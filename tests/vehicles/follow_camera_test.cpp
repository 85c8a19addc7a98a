// The follow camera as the player sees it: where it stands for a target, how it zooms in the menu on
// screens of different shapes, how it backs away as the player's car grows, and how the menu offset
// slides in and out on the real-time clock.
#include <gtest/gtest.h>

#include <cmath>

#include "scenarios/game_world.h"
#include "vehicles/follow_camera.h"

namespace td {
namespace {

using testing_support::GameWorld;

// A camera with the follow component and nothing else: no game manager, hence no match and no menu.
struct LoneCamera {
    Scene scene{"CameraTest"};
    std::unique_ptr<Engine> engine;
    Camera* camera = nullptr;
    CamFollow* follow = nullptr;
    LoneCamera() {
        Time::Loop::Reset();
        Time::SetTimeScale(1.f);
        GameObject* o = scene.CreateGameObject("Main Camera");
        camera = o->AddComponent<Camera>();
        follow = o->AddComponent<CamFollow>();
        follow->cameras.emplace_back(camera);
        follow->rotation = -90.f;
        follow->heightAngle = 45.f;
        follow->distancePerSecond = 4.f;
        engine = std::make_unique<Engine>(scene);
    }
    void Run(long frames) { engine->RunVirtual(frames, 0.02); }
    Vector3 At() const { return camera->transform()->position(); }
};

TEST(CamFollow, StandsAlongItsViewingDirectionAboveTheMinimumHeight) {
    LoneCamera lone;
    lone.follow->distance = 8.f;
    lone.Run(20);  // the menu offset (zero here) has gone
    // No target: the world origin is framed, at the base distance (no match caps it).
    const float h = 8.f * std::cos(45.f * Deg2Rad);
    EXPECT_NEAR(lone.At().x, 0.f, 1e-4f);
    EXPECT_NEAR(lone.At().y, 8.f * std::sin(45.f * Deg2Rad), 1e-4f);
    EXPECT_NEAR(lone.At().z, -h, 1e-4f);
    EXPECT_FLOAT_EQ(lone.camera->farClipPlane, 8.f + 10.f);

    // A target far below keeps the camera at the minimum height; the menu offset's y is added after it.
    GameObject* target = lone.scene.CreateGameObject("target");
    target->transform()->SetPosition(Vector3(3.f, -20.f, 1.f));
    lone.follow->target = target;
    lone.Run(1);
    EXPECT_NEAR(lone.At().x, 3.f, 1e-4f);
    EXPECT_NEAR(lone.At().y, 3.85f, 1e-4f);
    EXPECT_NEAR(lone.At().z, 1.f - h, 1e-4f);
    lone.follow->menuOffset = Vector3(1.f, 2.f, 3.f);
    EXPECT_NEAR(lone.follow->Placement(8.f, 1.f, Vector3(0.f, -20.f, 0.f)).y, 3.85f + 2.f, 1e-4f);
    const Vector3 p = lone.follow->Placement(8.f, 0.5f, vec3::zero);
    EXPECT_NEAR(p.x, 1.f, 1e-4f) << "the offset counts twice along x and z";
    EXPECT_NEAR(p.z, 3.f - h, 1e-4f);
}

TEST(CamFollow, ZoomsAtItsSpeedAndIgnoresChangesOfATenthOrLess) {
    LoneCamera lone;
    lone.follow->distance = 8.f;
    lone.Run(1);
    lone.follow->distance = 8.08f;
    lone.Run(5);
    EXPECT_FLOAT_EQ(lone.follow->currentDistance, 8.f) << "within 0.1 the distance stays put";
    lone.follow->distance = 10.f;
    lone.Run(10);  // 0.2 s at 4 per second
    EXPECT_NEAR(lone.follow->currentDistance, 8.8f, 1e-3f);
    lone.Run(100);
    EXPECT_LE(lone.follow->currentDistance, 10.f) << "never beyond the target";
    EXPECT_GE(lone.follow->currentDistance, 9.9f) << "and it stops within a tenth of it";
}

TEST(CamFollow, TheMenuOffsetSlidesOutInAThirdOfASecondOfRealTimeEvenWithTheClockStopped) {
    LoneCamera lone;
    lone.follow->menuOffset = Vector3(0.f, 0.f, 5.f);
    lone.Run(1);
    const float start = lone.follow->menuOffsetProgress->Current();
    EXPECT_GT(start, 0.8f) << "starts in the menu framing";
    Time::SetTimeScale(0.f);
    lone.Run(8);  // 0.16 s
    const float half = lone.follow->menuOffsetProgress->Current();
    EXPECT_GT(half, 0.3f);
    EXPECT_LT(half, 0.6f);
    lone.Run(10);
    EXPECT_FLOAT_EQ(lone.follow->menuOffsetProgress->Current(), 0.f);
    Time::SetTimeScale(1.f);
}

TEST(CamFollow, MenuFramingFollowsTheScreenShape) {
    GameWorld world{{.bots = 0}};
    CamFollow* follow = CamFollow::Instance;
    ASSERT_NE(follow, nullptr);
    ASSERT_EQ(world.gm().state, GameState::Menu);
    struct Case {
        int width, height;
        float factor;
    };
    for (const Case c : {Case{1080, 2340, 1.2f}, Case{1536, 2048, 0.9f}, Case{1080, 1920, 1.f}}) {
        Screen::SetSize(c.width, c.height);
        world.Run(1);
        EXPECT_FLOAT_EQ(follow->targetDistance, follow->menuDistance * c.factor)
            << c.width << "x" << c.height;
    }
    Screen::SetSize(1280, 720);
    world.RunSeconds(5);
    EXPECT_NEAR(follow->currentDistance, follow->menuDistance * 0.9f, 0.1f);
    EXPECT_FLOAT_EQ(follow->menuOffsetProgress->Current(), 1.f);

    // Leaving the menu and coming back half way: each change takes the full 0.3 s from where it is.
    world.gm().state = GameState::OtherMenu;
    world.Run(7);  // the goal changes in the first of these frames: 0.12 s of motion
    const float away = follow->menuOffsetProgress->Current();
    EXPECT_NEAR(away, 0.6f, 0.05f);
    world.gm().state = GameState::Menu;
    world.Run(8);  // about 0.14 s of the 0.3 s the way back takes
    const float back = follow->menuOffsetProgress->Current();
    EXPECT_NEAR(back, away + (1.f - away) * 0.14f / 0.3f, 0.04f);
    EXPECT_LT(back, 0.9f) << "the short way back still takes the full animation length";
    world.Run(10);
    EXPECT_FLOAT_EQ(follow->menuOffsetProgress->Current(), 1.f);
}

TEST(CamFollow, InPlayTheCameraBacksAwayAsThePlayerGrowsUpToItsCap) {
    GameWorld world{{.bots = 1}};
    CamFollow* follow = CamFollow::Instance;
    ASSERT_TRUE(world.Play());
    world.AnswerTop();
    world.Run(2);
    ASSERT_EQ(world.gm().state, GameState::Playing);
    EXPECT_FLOAT_EQ(follow->targetDistance, 5.f) << "the defaults cap the play distance at 5";
    EXPECT_LT(follow->menuOffsetProgress->Target(), 0.01f);

    MatchPlayer* me = world.match().GetPlayerForCar(world.playerCar());
    ASSERT_NE(me, nullptr);
    follow->distance = 3.f;
    follow->distancePerKill = 0.5f;
    follow->maxDistance = 6.f;
    me->phantomKills = 1;
    world.Run(1);
    EXPECT_FLOAT_EQ(follow->targetDistance, 3.5f);
    me->phantomKills = 40;
    world.Run(1);
    EXPECT_FLOAT_EQ(follow->targetDistance, 6.f);
}

}  // namespace
}  // namespace td
