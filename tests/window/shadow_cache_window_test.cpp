// The arena's shadows are drawn once into a cached map, and what moves is drawn over it each frame. In
// real pixels: a static crate that breaks loses its shadow, a static crate that is moved takes it along,
// a moving crate leaves no shadow behind, and the cache is drawn again only for the static changes.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "app/command_line.h"
#include "app/window_runner.h"
#include "content/models/model_library.h"
#include "platform/gl/image_file.h"
#include "platform/gl/shadow_map.h"
#include "platform/render.h"
#include "window/picture.h"

namespace td {
namespace {

namespace fs = std::filesystem;

// Breaks one static crate on frame 2, moves the other static crate on frame 3 and a crate that moves
// anyway on frame 5 (so only the copy back from the cache can clear its old shadow), and notes on the
// last frame where each crate's shadow falls (and fell) on screen.
struct Stagehand : Component {
    Ref<GameObject> broken, mover, moved;
    int frame = 0;
    // Ground points under the crates' centres along the light, before and after.
    static inline std::vector<Vector3> before, after;
    static inline std::vector<Vector2> pixelsBefore, pixelsAfter;

    static Vector3 ShadowOf(GameObject* o) {
        const Vector3 c = o->transform()->position() + Vector3(0.f, 0.4f, 0.f);
        const Vector3 d = Light::main()->direction();
        return c + d * (-c.y / d.y);
    }
    static void Push(GameObject* o) {
        o->transform()->SetPosition(o->transform()->position() + Vector3(0, 0, 3.5f));
    }
    void Update() override {
        ++frame;
        if (frame == 2) {
            before.push_back(ShadowOf(broken.get()));
            Destroy(broken.get());
        } else if (frame == 3) {
            before.push_back(ShadowOf(moved.get()));
            Push(moved.get());
        } else if (frame == 5) {
            before.push_back(ShadowOf(mover.get()));
            Push(mover.get());
        }
    }
    void LateUpdate() override {
        if (frame < 5) return;
        after = {ShadowOf(moved.get()), ShadowOf(mover.get())};
        auto pixel = [](const Vector3& p) {
            const Vector3 vp = Camera::main()->WorldToViewportPoint(p);
            return Vector2(vp.x * Screen::width(), (1.f - vp.y) * Screen::height());
        };
        pixelsBefore.clear();
        pixelsAfter.clear();
        for (const Vector3& p : before)
            pixelsBefore.push_back(pixel(p));
        for (const Vector3& p : after)
            pixelsAfter.push_back(pixel(p));
    }
};

TEST(ShadowCache, ShadowsFollowWhatBreaksAndMovesAndTheCacheIsRedrawnOnlyForTheArena) {
    Stagehand::before.clear();
    auto build = [](Scene& s) {
        GameObject* cam = s.CreateGameObject("Camera");
        cam->AddComponent<Camera>();
        cam->transform()->SetPosition({0, 13, 0.5f});
        cam->transform()->SetRotation(Euler(90, 0, 0));
        GameObject* sun = s.CreateGameObject("Sun");
        sun->AddComponent<Light>();
        sun->transform()->SetRotation(Euler(60, 0, 0));
        GameObject* ground = s.CreateGameObject("Ground");
        AttachModel(*ground, "ground", Color::FromHex(0x909090));
        ground->AddComponent<ShadowArea>()->radius = 8.f;
        auto crate = [&s](const char* name, Vector3 at, bool still) {
            GameObject* o = s.CreateGameObject(name);
            o->transform()->SetPosition(at);
            AttachModel(*o, "crate", Color::FromHex(0x4060ff));
            if (still) MarkStatic(*o);
            return o;
        };
        MarkStatic(*ground);
        auto* hand = s.CreateGameObject("Stagehand")->AddComponent<Stagehand>();
        hand->broken = crate("broken", {-3.f, 2.f, -2.f}, true);
        hand->mover = crate("mover", {0.f, 2.f, -2.f}, false);
        hand->moved = crate("moved", {3.f, 2.f, -2.f}, true);
    };
    const std::string file = std::string(TD_WINDOW_ARTIFACTS) + "/shadow-cache.png";
    fs::create_directories(TD_WINDOW_ARTIFACTS);
    const long buildsBefore = gl::ShadowMap::CacheBuilds();
    ParseResult parsed = ParseCommandLine(
        {"--size", "240x240", "--frames", "7", "--shadows", "on", "--offscreen", "--screenshot", file});
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    ASSERT_EQ(RunWindowed(parsed.options, TD_DATA_DIR_DEFAULT, build), 0);
    Picture p;
    ASSERT_TRUE(gl::ReadPng(file, p.width, p.height, p.px));
    EXPECT_EQ(gl::ShadowMap::CacheBuilds() - buildsBefore, 3) << "first frame, the break, the static move";

    // Shadowed: grey like the ground but clearly darker than the lit ground in the picture's corner.
    const auto lit = p.At(3, 3);
    auto shade = [&](Vector2 at) {
        const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
        return p.Count(x - 3, y - 3, x + 4, y + 4, [&](const std::array<int, 3>& c) {
            return std::abs(c[0] - c[2]) < 16 && c[0] < lit[0] * 0.8 && c[0] > lit[0] * 0.3;
        });
    };
    ASSERT_EQ(Stagehand::pixelsBefore.size(), 3u);
    ASSERT_EQ(Stagehand::pixelsAfter.size(), 2u);
    EXPECT_EQ(shade(Stagehand::pixelsBefore[0]), 0) << "the broken crate's shadow stayed";
    EXPECT_EQ(shade(Stagehand::pixelsBefore[1]), 0) << "the moved static crate left its shadow behind";
    EXPECT_EQ(shade(Stagehand::pixelsBefore[2]), 0) << "the moving crate left its shadow behind";
    EXPECT_GT(shade(Stagehand::pixelsAfter[0]), 40) << "no shadow under the moved static crate";
    EXPECT_GT(shade(Stagehand::pixelsAfter[1]), 40) << "no shadow under the moving crate";
}

}  // namespace
}  // namespace td
