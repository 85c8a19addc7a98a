// The safe circle follows the clock: its start size in the menu, then a straight line to the end size.
#include <gtest/gtest.h>

#include "match/game_manager.h"
#include "match/kill_zone.h"
#include "vehicles/follow_camera.h"

namespace td {
namespace {

// The radius is half of a size that runs linearly with timeLeft / gameTime. At 45 of 90 seconds
// the size is 3 + 14 * 0.5 = 10, so the radius is 5.
TEST(KillZone, RadiusFollowsTheClock) {
    Scene scene("Zone");
    auto* gm = scene.CreateGameObject("gm")->AddComponent<GameManager>();
    auto* zone = scene.CreateGameObject("zone")->AddComponent<KillZone>();
    zone->startSize = 17.f;
    zone->endSize = 3.f;
    gm->gameTime = 90.f;
    struct Case {
        GameState state;
        float timeLeft;
        float radius;
    };
    // The menu ignores the clock and shows the start size, while Dead keeps following it. A
    // negative time left counts as zero, so -5 gives the end radius of 1.5.
    const Case cases[] = {{GameState::Playing, 90.f, 8.5f}, {GameState::Playing, 45.f, 5.f},
                          {GameState::Playing, 0.f, 1.5f},  {GameState::Dead, 45.f, 5.f},
                          {GameState::Menu, 10.f, 8.5f},    {GameState::Idle, -5.f, 1.5f}};
    for (const Case& c : cases) {
        gm->state = c.state;
        gm->timeLeft = c.timeLeft;
        // Called directly because no frames run here; it reads the state and time set just before.
        // The height scale stays at 7 whatever the radius.
        zone->Resize();
        EXPECT_FLOAT_EQ(zone->CurrentRadius(), c.radius) << static_cast<int>(c.state) << " " << c.timeLeft;
        EXPECT_FLOAT_EQ(zone->transform()->localScale().y, 7.f);
    }
}

TEST(FollowCamera, MenuFramingAndMinimumHeight) {
    // Aspect is width over height: a tall screen of about 0.46 gets a larger factor, and a wide
    // one of 0.75 a smaller one than 0.5625 does.
    EXPECT_FLOAT_EQ(CamFollow::MenuAspectFactor(1080.f / 2340.f), 1.2f);
    EXPECT_FLOAT_EQ(CamFollow::MenuAspectFactor(1536.f / 2048.f), 0.9f);
    EXPECT_FLOAT_EQ(CamFollow::MenuAspectFactor(1080.f / 1920.f), 1.f);
    Scene scene("Camera");
    auto* cam = scene.CreateGameObject("cam")->AddComponent<CamFollow>();
    cam->heightAngle = 10.f;
    cam->rotation = 0.f;
    cam->menuOffset = Vector3(1.f, 2.f, 3.f);
    const Vector3 low = cam->Placement(5.f, 0.f, Vector3(0.f));
    EXPECT_FLOAT_EQ(low.y, 3.85f) << "never below the minimum height";
    // The second argument blends in the menu framing, 0 for none and 1 for all of it. The two
    // placements differ in nothing else, so their difference shows the offset: 2 * 1 in x and 2 *
    // 3 in z.
    const Vector3 menu = cam->Placement(5.f, 1.f, Vector3(0.f));
    EXPECT_FLOAT_EQ(menu.y, 3.85f + 2.f) << "the menu offset's height is added after the minimum";
    EXPECT_NEAR(menu.x - low.x, 2.f, 1e-5f) << "the menu offset applies twice";
    EXPECT_NEAR(menu.z - low.z, 6.f, 1e-5f);
}

}  // namespace
}  // namespace td

namespace td {
namespace {

// Fractions of a second are cut off, not rounded, so 65.9 reads as 1:05. Seconds are padded to two
// digits, minutes are not.
TEST(CoinBoost, RemainingTimeReadsMinutesAndSeconds) {
    EXPECT_EQ(GameManager::FormatBoostTime(65.9f), "1:05");
    EXPECT_EQ(GameManager::FormatBoostTime(245.f), "4:05");
    EXPECT_EQ(GameManager::FormatBoostTime(300.f), "5:00");
    EXPECT_EQ(GameManager::FormatBoostTime(0.4f), "0:00");
}

}  // namespace
}  // namespace td
