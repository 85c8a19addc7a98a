// Spawning and dressing cars: the model from the catalogue, flags and their material copies, the
// name tag's countdown, the off-screen arrow and the selection record.
#include <gtest/gtest.h>

#include "platform/render.h"

#include "vehicles/car_appearance.h"
#include "vehicles/car_info.h"
#include "vehicles/game_visuals.h"
#include "vehicles/off_screen_arrow.h"
#include "vehicles/vehicle_world.h"

namespace td {
namespace {

using testing_support::VehicleWorld;

// Spawns cars into a small test world, changes what the player or a bot has chosen, and reads back
// the model, flag, camera target and on-screen marks that result. The fixture hooks the global
// model and log callbacks, so each render leaves its body model in gModels and its messages in
// logs. Tests then alter the static TestMatch fields and call RenderCar with an index, or
// RequestCarRender, which finds the index itself. The name tag and arrow tests first check the
// bare arithmetic on plain numbers and then repeat it on real cars.
std::vector<std::string> gModels;

class Appearance : public ::testing::Test {
  protected:
    void SetUp() override {
        // The list is global and outlives each test, so models noted by the previous one must go
        // before the hook starts adding.
        gModels.clear();
        // Car bodies only: links and balls get their models too.
        applyModelHook = [](GameObject& target, const std::string& model, Color) {
            // A target without a parent is skipped, so the hook may be called for root objects
            // too.
            Transform* parent = target.transform()->parent();
            if (parent && parent->gameObject()->name == "modelLocation") gModels.push_back(model);
        };
        logToken = Log::AddSink([this](LogLevel, const std::string& line) { logs.push_back(line); });
    }
    void TearDown() override {
        // Hook and sink are both global. The sink holds this fixture's address, so if it stayed
        // registered, a later log line would be written into a destroyed object.
        applyModelHook = nullptr;
        Log::RemoveSink(logToken);
    }
    // Gives an empty string both for a car without a flag display and for a display without a
    // material, so a caller that compares two flags should first check that one is not empty.
    std::string FlagOf(CarBase* car) {
        auto* d = car->gameObject()->GetComponentInChildren<FlagDisplay>();
        return d && d->material() ? d->material()->texture : "";
    }
    VehicleWorld world;
    std::vector<std::string> logs;
    int logToken = 0;
};

TEST_F(Appearance, ModelIndexOutsideTheCatalogueRendersTheFirstModel) {
    CarBase* car = world.Spawn(false);
    // With three models in the catalogue, 2 is the last valid index and 3 the first one past the
    // end; -1 and 1000 lie far from either edge.
    for (int index : {2, 3, -1, 1000}) {
        SCOPED_TRACE(index);
        // Both records are emptied in each round, so the counts below belong to this one RenderCar
        // call and not to the spawn or an earlier index.
        gModels.clear();
        logs.clear();
        car->RenderCar(index);
        ASSERT_EQ(gModels.size(), 1u);
        const bool inside = index >= 0 && index < 3;
        EXPECT_EQ(gModels[0], TestMatch::cars[inside ? static_cast<size_t>(index) : 0].carModel);
        // The stored index is the corrected one: after RenderCar(1000) the car holds 0, not 1000.
        EXPECT_EQ(car->carShopModelIndex, inside ? index : 0);
        EXPECT_EQ(std::count(logs.begin(), logs.end(), "Car model out of range??"), inside ? 0 : 1);
        EXPECT_EQ(car->lastModel->transform()->parent(), car->modelLocation->transform());
        EXPECT_EQ(car->chain->LinkCount(), 8) << "chain and ball rebuilt";
    }
    // Four renders have replaced the model by now; the children are counted only after a frame has
    // passed, which gives the removal of the old ones time to happen.
    world.Run(1);
    EXPECT_EQ(car->modelLocation->transform()->childCount(), 1) << "old models are gone";
}

TEST_F(Appearance, ABotKeepsItsFlagAndThePlayersFollowsTheSelection) {
    CarBase* bot = world.Spawn(false);
    const std::string first = FlagOf(bot);
    ASSERT_FALSE(first.empty());
    // Five renders instead of one make it unlikely that a flag picked anew each time would match
    // the first by luck.
    for (int i = 0; i < 5; ++i)
        bot->RenderCar(1);
    EXPECT_EQ(FlagOf(bot), first);

    CarBase* player = world.Spawn(true);
    TestMatch::selectedFlag = 1;
    player->RequestCarRender();
    EXPECT_EQ(FlagOf(player), TestMatch::flags[1].flagModel);
    TestMatch::selectedFlag = 0;
    player->RequestCarRender();
    EXPECT_EQ(FlagOf(player), TestMatch::flags[0].flagModel);
    TestMatch::selectedFlag = -7;  // a damaged stored index reads as the first flag
    player->RequestCarRender();
    EXPECT_EQ(FlagOf(player), TestMatch::flags[0].flagModel);
}

TEST_F(Appearance, FlagMaterialCopiesDieWithTheirDisplays) {
    // Taken as a baseline because the counter is shared by the whole program; the checks below
    // compare against it and not against zero.
    const int before = FlagMaterial::live;
    CarBase* car = world.Spawn(false);
    // The number of displays is read from the car, so the test holds for a template with several.
    // With one display, 50 renders must end at before + 1, not before + 51.
    const int displays = static_cast<int>(car->gameObject()->GetComponentsInChildren<FlagDisplay>().size());
    for (int i = 0; i < 50; ++i)
        car->RenderCar(i % 3);
    EXPECT_EQ(FlagMaterial::live, before + displays) << "each render replaces the copy";
    car->Erase();
    world.Run(1);
    EXPECT_EQ(FlagMaterial::live, before);
}

TEST_F(Appearance, RequestRenderUsesTheSelectionOrTheBotsLook) {
    CarBase* player = world.Spawn(true);
    TestMatch::selectedCarModel = 2;
    player->RequestCarRender();
    EXPECT_EQ(player->carShopModelIndex, 2);
    // An index past the end goes through the same fallback as RenderCar, so the car stores 0.
    TestMatch::selectedCarModel = 99;
    player->RequestCarRender();
    EXPECT_EQ(player->carShopModelIndex, 0);

    CarBase* bot = world.Spawn(false);
    // The spawn itself may have rendered a body, so the list is emptied to show that the request
    // alone adds nothing.
    gModels.clear();
    bot->RequestCarRender();
    EXPECT_TRUE(gModels.empty()) << "no match: nothing happens";
    TestMatch::StartMatch();
    // A bot's look comes from carTheme in its match record, which is why the same request has an
    // effect only once the record exists.
    TestMatch::AddRecord(bot, false, "Bot")->carTheme = 1;
    bot->RequestCarRender();
    EXPECT_EQ(bot->carShopModelIndex, 1);
}

TEST_F(Appearance, SpawningThePlayerRetargetsTheCameraAndUsesThePlayersPlace) {
    CarBase* bot = world.cars->SpawnCar(false);
    EXPECT_FALSE(TestMatch::followTarget);
    // The front point must be noted before the spawn, since handing out a place moves that point
    // to the back of the list.
    GameObject* next = world.arena()->spawnPoints.front().get();
    CarBase* player = world.cars->SpawnCar(true);
    EXPECT_EQ(TestMatch::followTarget.get(), player);
    EXPECT_TRUE(player->isPlayer);
    EXPECT_FALSE(bot->isPlayer);
    EXPECT_EQ(world.arena()->spawnPoints.back().get(), next) << "the rotation advanced for the player too";
    const Vector3 p = player->transform()->position(),
                  home = world.arena()->playerSpawnPoint->transform()->position();
    EXPECT_NEAR(p.x, home.x, 1e-4f);
    EXPECT_NEAR(p.z, home.z, 1e-4f);
    // Height is compared with the arena's ground and not with the spawn point, whose own y does
    // not decide where the car stands.
    EXPECT_NEAR(p.y, world.arena()->groundHeight, 1e-4f);
}

TEST(NameTag, OnlyThePlayersTagCountsDownTheZone) {
    // The seconds left are cut to whole ones, not rounded: 5 - 0.1 = 4.9 shows 4 and 5 - 2.5 shows
    // 2. Past the limit, 5 - 9 shows 0 and no negative number.
    const struct {
        float outside;
        const char* shown;
    } cases[] = {{0.1f, "4"}, {2.5f, "2"}, {2.f, "3"}, {4.5f, "0"}, {9.f, "0"}};
    for (const auto& c : cases)
        EXPECT_EQ(CarInfo::ZoneCountdown(5.f, c.outside), c.shown) << c.outside;
    // The display is bounded above as well: 500 seconds left are shown as 100.
    EXPECT_EQ(CarInfo::ZoneCountdown(500.f, 0.f), "100");

    VehicleWorld world;
    CarBase* player = world.Spawn(true);
    CarBase* bot = world.Spawn(false);
    TestMatch::StartMatch();
    MatchPlayer* me = TestMatch::AddRecord(player, true, "YOU");
    MatchPlayer* rival = TestMatch::AddRecord(bot, false, "Rival");
    auto* myTag = player->gameObject()->GetComponentInChildren<CarInfo>();
    auto* botTag = bot->gameObject()->GetComponentInChildren<CarInfo>();
    myTag->Bind(me);
    botTag->Bind(rival);
    EXPECT_EQ(botTag->playerName, "Rival");
    // Both cars get the same time outside, so the different texts can only come from one being the
    // player's.
    player->timeOutsideZone = bot->timeOutsideZone = 2.5f;
    // The tags are updated by hand because a full frame would also run the cars' own zone clock,
    // which could change timeOutsideZone first.
    myTag->Update();
    botTag->Update();
    EXPECT_EQ(myTag->zoneDanger, "2");
    EXPECT_EQ(botTag->zoneDanger, "");
    EXPECT_TRUE(botTag->canvasEnabled);
    // The car template draws both texts over the car.
    ASSERT_TRUE(myTag->nameLabel && myTag->dangerLabel && botTag->nameLabel && botTag->dangerLabel);
    EXPECT_EQ(myTag->nameLabel->text, "YOU");
    EXPECT_EQ(myTag->dangerLabel->text, "2");
    EXPECT_EQ(botTag->nameLabel->text, "Rival");
    EXPECT_EQ(botTag->dangerLabel->text, "");
    player->timeOutsideZone = 0.f;
    myTag->Update();
    EXPECT_EQ(myTag->dangerLabel->text, "") << "back inside the circle";
    // A tag whose participant's car is gone hides itself (the record outlives the car).
    auto* loose = world.scene->CreateGameObject("tag")->AddComponent<CarInfo>();
    // This tag sits on an object of its own, so it survives the erasing of the bot's car and can
    // still be asked afterwards.
    loose->Bind(rival);
    loose->Update();
    EXPECT_TRUE(loose->canvasEnabled);
    bot->Erase();
    world.Run(1);
    loose->Update();
    EXPECT_FALSE(loose->canvasEnabled);
}

TEST(OffScreenArrow, PointsFromTheCentreTowardsTheCar) {
    const int W = 1280, H = 720;
    EXPECT_FALSE(OffScreenArrow::For(Vector3(0.5f, 0.5f, 5.f), W, H)) << "seen: no arrow";
    EXPECT_FALSE(OffScreenArrow::For(Vector3(1.04f, 0.5f, 5.f), W, H)) << "within the 5 % margin";
    // Positions are fractions of the screen with (0.5, 0.5) as its centre, so 1.5 lies straight to
    // the right and gives angle 0. The anchor stops at 95 % of the half width: 640 + 608 = 1248
    // pixels.
    const auto right = OffScreenArrow::For(Vector3(1.5f, 0.5f, 5.f), W, H);
    ASSERT_TRUE(right);
    EXPECT_NEAR(right->angleDegrees, 0.f, 1e-4f);
    EXPECT_NEAR(right->anchor.x, 640.f + 0.95f * 640.f, 1e-3f);
    EXPECT_NEAR(right->anchor.y, 360.f, 1e-3f);
    EXPECT_NEAR(right->halfSize, 20.f, 1e-4f);
    const auto above = OffScreenArrow::For(Vector3(0.5f, 3.f, 5.f), W, H);
    ASSERT_TRUE(above);
    EXPECT_NEAR(above->angleDegrees, -90.f, 1e-3f) << "up the screen is negative y in pixels";
    // The same 95 % applied to the half height gives 360 - 342 = 18 pixels from the top edge.
    EXPECT_NEAR(above->anchor.y, 360.f - 0.95f * 360.f, 1e-3f);
}

TEST(OffScreenArrow, ACarOutOfViewIsMarkedOnlyWhilePlaying) {
    VehicleWorld world;
    CarBase* car = world.Spawn(false);
    ASSERT_NE(car, nullptr);
    // A camera high above the centre looking straight down sees the middle of the arena only.
    GameObject* cam = world.scene->CreateGameObject("camera");
    cam->AddComponent<Camera>();
    cam->transform()->SetPositionAndRotation(Vector3(0.f, 6.f, 0.f), AngleAxis(90.f, vec3::right));
    world.Place(car, Vector3(0.f, 0.f, 0.5f), IdentityRotation());
    TestMatch::gameState = GameState::Playing;
    EXPECT_FALSE(car->DrawOffScreenArrow()) << "in view";
    world.Place(car, Vector3(15.f, 0.f, 0.f), IdentityRotation());
    // Emptied first, so the single command found below is the one this call drew.
    Draw2D::Clear();
    EXPECT_TRUE(car->DrawOffScreenArrow());
    ASSERT_EQ(Draw2D::Commands().size(), 1u);
    EXPECT_EQ(Draw2D::Commands()[0].sprite, static_cast<int>(Draw2D::Sprite::Arrow));
    TestMatch::gameState = GameState::Menu;
    EXPECT_FALSE(car->DrawOffScreenArrow()) << "only while playing";
}

TEST(Selection, TheSelectionRecordNamesWhatIsChosen) {
    VehicleWorld world;
    TestMatch::selectedCarModel = 1;
    TestMatch::selectedBowler = 2;
    TestMatch::selectedFlag = 9;  // outside the catalogue: the first flag's name
    TestMatch::selectedArena = "map02";
    // The record is taken from the static selection at this moment, so the fields above have to be
    // set before it.
    const GameVisuals v = GameVisuals::current();
    EXPECT_EQ(v.carId, 1);
    const auto params = v.ToParams();
    ASSERT_EQ(params.size(), 4u);
    EXPECT_EQ(params[0], (std::pair<std::string, std::string>{"car_name", "pickup"}));
    EXPECT_EQ(params[1].first, "bowler_name");
    EXPECT_EQ(params[1].second, TestMatch::bowlers[2].bowlerName);
    EXPECT_EQ(params[2], (std::pair<std::string, std::string>{"flag_name", "flag_red"}));
    EXPECT_EQ(params[3], (std::pair<std::string, std::string>{"map_name", "map02"}));
}

}  // namespace
}  // namespace td
