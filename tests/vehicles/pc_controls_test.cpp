// Developer shortcuts work only with the developer flag.
#include <gtest/gtest.h>

#include "vehicles/pc_controls.h"
#include "vehicles/vehicle_world.h"

namespace td {
namespace {

using testing_support::VehicleWorld;

// Feeds PcControls one key press at a time through the shared input state and calls Update by
// hand. Press starts a new input frame before setting its key, so each shortcut is seen alone. W
// is tried with the flag off and then on, and the other shortcuts with it on.
void Press(KeyCode key, bool ctrl = false) {
    InputState& s = Input::State();
    s.BeginFrame();
    s.keys[static_cast<int>(KeyCode::LeftControl)] = ctrl;
    s.keysDown[static_cast<int>(key)] = true;
}

TEST(PcControls, ShortcutsNeedTheDeveloperFlag) {
    VehicleWorld world;
    CarBase* player = world.Spawn(true);
    CarBase* bot = world.Spawn(false);
    Powerup shield;
    shield.isBasic = true;
    TestMatch::powerups = {shield};
    auto* pc = world.scene->CreateGameObject("pc")->AddComponent<PcControls>();
    // Static, so the hook can write to it without a capture.
    static std::pair<int, int> resolution;
    PcControls::setResolution = [](int w, int h) { resolution = {w, h}; };
    pc->resolutions = {{800, 600}, {1280, 720}};

    PcControls::enabled = false;
    Press(KeyCode::W);
    pc->Update();
    EXPECT_FALSE(bot->isDestroyed);

    PcControls::enabled = true;
    Press(KeyCode::W);
    pc->Update();
    EXPECT_TRUE(bot->isDestroyed);
    EXPECT_FALSE(player->isDestroyed);
    Press(KeyCode::S);
    pc->Update();
    EXPECT_TRUE(player->ShieldActive());
    Press(KeyCode::C);
    pc->Update();
    EXPECT_EQ(TestMatch::totalPoints, 1000);
    Press(KeyCode::L, true);
    pc->Update();
    EXPECT_EQ(TestMatch::currentPlayerLevel, 1);
    // Digit 2 with Ctrl picks the second entry, index 1.
    Press(KeyCode::Alpha2, true);
    pc->Update();
    EXPECT_EQ(resolution, (std::pair<int, int>{1280, 720}));
    Press(KeyCode::Alpha6, true);  // beyond the list: nothing
    pc->Update();
    EXPECT_EQ(resolution, (std::pair<int, int>{1280, 720}));
    Press(KeyCode::F);
    pc->Update();
    EXPECT_EQ(Time::timeScale(), 0.f);
    Press(KeyCode::F);
    pc->Update();
    EXPECT_EQ(Time::timeScale(), 1.f);

    // These are static and would leak into later tests, where developer keys are expected to be
    // off.
    PcControls::enabled = false;
    PcControls::setResolution = nullptr;
    Input::Reset();
}

}  // namespace
}  // namespace td
