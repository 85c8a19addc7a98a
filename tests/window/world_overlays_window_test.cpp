// A dialog over a match, in real pixels: the name tags and the edge arrows of unseen rivals belong to
// the match and go while the dialog covers it. The same match is drawn twice on the scripted clock,
// once playing (where they show) and once with the leave-match dialog open.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "app/command_line.h"
#include "app/persistence_setup.h"
#include "app/play_scene.h"
#include "app/remote_config_setup.h"
#include "app/window_runner.h"
#include "foundation/data.h"
#include "foundation/remote_config.h"
#include "match/game_manager.h"
#include "match/match_flow.h"
#include "platform/gl/image_file.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "vehicles/car_base.h"
#include "vehicles/match_player.h"
#include "vehicles/off_screen_arrow.h"
#include "window/picture.h"

namespace td {
namespace {

namespace fs = std::filesystem;

// Starts a match, keeps one rival beside the player (its tag on screen) and one far off to the side
// (its arrow at the edge), optionally opens the leave dialog, and notes where the tags and the arrow
// would be drawn in the last frame.
struct MatchProbe : Component {
    bool openDialog = false;
    int playingFrames = 0;
    static inline std::vector<Vector2> tags;  // top-left pixels
    static inline std::optional<OffScreenArrow> arrow;
    static inline bool dialogOpen = false;
    static inline UIRect dialogBox;  // bottom-left pixels

    void Update() override {
        GameManager* gm = GameManager::Instance;
        MatchFlow* flow = MatchFlow::Instance;
        if (!gm || !flow) return;
        if (gm->state == GameState::Menu) {
            if (flow->CanPlay() && EventSystem::Instance) EventSystem::Instance->ClickByName("PlayButton");
            return;
        }
        if (!gm->match() || gm->match()->players.size() < 3) return;
        CarBase* me = gm->playerCar.get();
        if (!me) return;
        ++playingFrames;
        Camera* cam = Camera::main();
        if (playingFrames > 20 && cam) {
            // Beside the player as the camera sees it, and far off to that side.
            const Vector3 at = me->transform()->position();
            Vector3 right = cam->transform()->rotation() * Vector3(1.f, 0.f, 0.f);
            right.y = 0.f;
            right = Normalized(right);
            const Quaternion facing = me->transform()->rotation();
            if (CarBase* near = gm->match()->players[1]->car.get())
                near->_rigidBody->Teleport(at + right * 5.5f, facing);
            if (CarBase* far = gm->match()->players[2]->car.get())
                far->_rigidBody->Teleport(at + right * 60.f, facing);
        }
        if (openDialog && playingFrames == 40) flow->PressBack();
    }

    void LateUpdate() override {
        GameManager* gm = GameManager::Instance;
        Camera* cam = Camera::main();
        if (!gm || !gm->match() || !cam) return;
        tags.clear();
        for (WorldLabel* l : scene()->FindObjectsOfType<WorldLabel>(true)) {
            if (l->text.empty()) continue;
            const Vector3 vp = cam->WorldToViewportPoint(l->transform()->position() + l->offset);
            if (vp.z > 0.f) tags.emplace_back(vp.x * Screen::width(), (1.f - vp.y) * Screen::height());
        }
        arrow.reset();
        if (gm->match()->players.size() >= 3)
            if (CarBase* far = gm->match()->players[2]->car.get())
                arrow = OffScreenArrow::For(cam->WorldToViewportPoint(far->transform()->position()),
                                            Screen::width(), Screen::height());
        dialogOpen = MatchFlow::Instance && MatchFlow::Instance->IsOpen(Dialog::LeaveMatch);
        for (RectTransform* rt : scene()->FindObjectsOfType<RectTransform>())
            if (rt->gameObject()->name == "LeaveMatchPanelBox") dialogBox = rt->ScreenRect();
    }
};

Picture ShootMatch(const std::string& name, bool openDialog) {
    const fs::path home = fs::temp_directory_path() / ("td-overlays-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    fs::create_directories(TD_WINDOW_ARTIFACTS);
    const std::string file = std::string(TD_WINDOW_ARTIFACTS) + "/" + name + ".png";
    fs::remove(file);
    // The fixed 1/60 s clock of scripted runs, with nothing scripted: the probe plays.
    std::ofstream(home / "none.txt") << "# the probe plays\n";
    Random::InitState(7);  // the same match both times
    EXPECT_TRUE(OpenStores(home.string()));
    Data::Set("TutorialMatches_Tap", 1);
    Data::Set("InitialSet", 1);
    Data::SetDateTime("DailyRewardNext", std::chrono::time_point_cast<DateTime::duration>(
                                             std::chrono::system_clock::now() + std::chrono::hours(48)));
    RemoteConfig::BindService(MakeRemoteConfigService("", home.string()));
    ParseResult parsed =
        ParseCommandLine({"--size", "960x540", "--frames", "130", "--offscreen", "--seed", "7", "--script",
                          (home / "none.txt").string(), "--screenshot", file});
    EXPECT_TRUE(parsed.error.empty()) << parsed.error;
    const int rc = RunWindowed(parsed.options, TD_DATA_DIR_DEFAULT, [openDialog](Scene& scene) {
        PlaySceneOptions play;
        play.contentDir = TD_DATA_DIR_DEFAULT;
        play.botsCount = 2;
        play.quietAudio = true;
        BuildPlayScene(scene, play);
        scene.CreateGameObject("probe")->AddComponent<MatchProbe>()->openDialog = openDialog;
    });
    EXPECT_EQ(rc, 0);
    RemoteConfig::BindService(nullptr);
    CloseStores();
    fs::remove_all(home);
    Picture p;
    EXPECT_TRUE(gl::ReadPng(file, p.width, p.height, p.px)) << file;
    return p;
}

// A colour as the dialog's backdrop shows it: the fade of data/ui/style.json (#070B14, alpha C8) over it.
auto Faded(uint32_t rgb) {
    const float a = 0xC8 / 255.f;
    const std::array<float, 3> fade{7.f, 11.f, 20.f};
    std::array<float, 3> want{};
    for (int i = 0; i < 3; ++i)
        want[i] = ((rgb >> (16 - 8 * i)) & 0xff) * (1.f - a) + fade[i] * a;
    return [want](const std::array<int, 3>& c) {
        return std::abs(c[0] - want[0]) < 8 && std::abs(c[1] - want[1]) < 8 && std::abs(c[2] - want[2]) < 8;
    };
}

TEST(OverlayFrames, ADialogOverAMatchShowsNoNameTagsOrArrows) {
    const Picture playing = ShootMatch("overlays-playing", false);
    const std::vector<Vector2> tags = MatchProbe::tags;
    const std::optional<OffScreenArrow> arrow = MatchProbe::arrow;
    ASSERT_FALSE(MatchProbe::dialogOpen);
    ASSERT_GE(tags.size(), 2u) << "the player's and the near rival's tags are on screen";
    ASSERT_TRUE(arrow.has_value()) << "the far rival is off screen";
    // The arrow's cream tint (car.json), as drawn and as it would look under the dialog's fade.
    const auto tint = [](const std::array<int, 3>& c) {
        return std::abs(c[0] - 0xff) < 30 && std::abs(c[1] - 0xf4) < 30 && std::abs(c[2] - 0xd0) < 40;
    };
    const int ax = static_cast<int>(arrow->anchor.x), ay = static_cast<int>(arrow->anchor.y);
    const int ah = static_cast<int>(arrow->halfSize);
    ASSERT_GT(playing.Count(ax - ah, ay - ah, ax + ah, ay + ah, tint), 20) << "the arrow shows while playing";
    int tagPixels = 0;
    for (Vector2 t : tags)
        tagPixels += playing.Count(static_cast<int>(t.x) - 40, static_cast<int>(t.y) - 20,
                                   static_cast<int>(t.x) + 40, static_cast<int>(t.y) + 4, IsWhite);
    ASSERT_GT(tagPixels, 30) << "the tags show while playing";

    const Picture covered = ShootMatch("overlays-dialog", true);
    ASSERT_TRUE(MatchProbe::dialogOpen);
    const UIRect box = MatchProbe::dialogBox;
    const auto inBox = [&](Vector2 p) {
        return p.x > box.min.x && p.x < box.max.x && covered.height - p.y > box.min.y &&
               covered.height - p.y < box.max.y;
    };
    int tagsInBox = 0;
    for (Vector2 t : MatchProbe::tags) {
        tagsInBox += inBox(t) ? 1 : 0;
        // The dialog's own texts are dimmer than a tag's white, and its fade turns a tag's white into
        // a blue-grey that the dimmed ground and props do not have.
        const int x = static_cast<int>(t.x), y = static_cast<int>(t.y);
        EXPECT_EQ(covered.Count(x - 40, y - 20, x + 40, y + 4, IsWhite), 0)
            << "a name tag over the dialog at " << x << "," << y;
        EXPECT_LT(covered.Count(x - 40, y - 20, x + 40, y + 4, Faded(0xffffff)), 5)
            << "a name tag under the dialog's fade at " << x << "," << y;
    }
    EXPECT_GE(tagsInBox, 1) << "the player's tag lies where the dialog's panel is";
    ASSERT_TRUE(MatchProbe::arrow.has_value());
    const int bx = static_cast<int>(MatchProbe::arrow->anchor.x),
              by = static_cast<int>(MatchProbe::arrow->anchor.y);
    EXPECT_EQ(covered.Count(bx - ah, by - ah, bx + ah, by + ah, tint), 0) << "an arrow over the dialog";
    EXPECT_LT(covered.Count(bx - ah, by - ah, bx + ah, by + ah, Faded(0xfff4d0)), 5)
        << "an arrow under the fade";
}

}  // namespace
}  // namespace td
