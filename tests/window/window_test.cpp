// Real frames through OpenGL, read back as pixels: the scene shows, name tags and rich text draw,
// resizing keeps the picture's proportions, render textures and shadows work, and the program leaves
// cleanly (with the pause moment) or explains in one sentence why it cannot draw.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/command_line.h"
#include "app/window_runner.h"
#include "content/demo_scene.h"
#include "content/models/model_library.h"
#include "foundation/utils.h"
#include "platform/gl/image_file.h"
#include "platform/render.h"
#include "presentation/effect_catalogue.h"
#include "window/picture.h"

namespace td {
namespace {

namespace fs = std::filesystem;

std::string Artifact(const std::string& name) {
    fs::create_directories(TD_WINDOW_ARTIFACTS);
    return std::string(TD_WINDOW_ARTIFACTS) + "/" + name;
}

bool Windowed() {
    return std::getenv("TD_WINDOW_XVFB") != nullptr;
}

// Runs the window runner in this process and reads the screenshot back.
Picture Shoot(const std::string& name, std::vector<std::string> args,
              const std::function<void(Scene&)>& build, int* exitCode = nullptr) {
    std::string file = Artifact(name + (Windowed() ? "-window.png" : ".png"));
    fs::remove(file);
    args.insert(args.end(), {"--screenshot", file});
    if (!Windowed()) args.push_back("--offscreen");
    ParseResult parsed = ParseCommandLine(args);
    EXPECT_TRUE(parsed.error.empty()) << parsed.error;
    int rc = RunWindowed(parsed.options, TD_DATA_DIR_DEFAULT, build);
    if (exitCode) *exitCode = rc;
    Picture p;
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(gl::ReadPng(file, p.width, p.height, p.px)) << file;
    return p;
}

// Remembers where each name tag is anchored on screen in the last frame.
struct TagProbe : Component {
    static inline std::vector<Vector2> anchors;
    static inline std::vector<float> sizes;
    bool clear = false;
    void LateUpdate() override {
        anchors.clear();
        sizes.clear();
        Camera* cam = Camera::main();
        for (WorldLabel* l : scene()->FindObjectsOfType<WorldLabel>()) {
            if (clear) l->text.clear();
            Vector3 vp = cam->WorldToViewportPoint(l->transform()->position() + l->offset);
            anchors.emplace_back(vp.x * Screen::width(), (1.f - vp.y) * Screen::height());
            float tanHalf = std::tan(cam->fieldOfView * Deg2Rad * 0.5f);
            sizes.push_back(std::clamp(l->worldHeight * Screen::height() / (2.f * tanHalf * vp.z),
                                       l->minPixels, l->maxPixels));
        }
    }
};

std::function<void(Scene&)> Demo(bool withoutTags = false) {
    return [withoutTags](Scene& scene) {
        BuildDemoScene(scene, TD_DATA_DIR_DEFAULT);
        scene.CreateGameObject("probe")->AddComponent<TagProbe>()->clear = withoutTags;
    };
}

TEST(Frames, DemoSceneShowsThePlayersCarInTheMiddle) {
    Picture p = Shoot("demo", {"--size", "960x540", "--frames", "3"}, Demo());
    ASSERT_EQ(p.width, 960);
    ASSERT_EQ(p.height, 540);
    // Not a uniform picture: many distinct colours.
    std::set<int> colours;
    for (int y = 0; y < p.height; y += 3)
        for (int x = 0; x < p.width; x += 3) {
            auto c = p.At(x, y);
            colours.insert((c[0] >> 3) << 10 | (c[1] >> 3) << 5 | (c[2] >> 3));
        }
    EXPECT_GT(colours.size(), 150u);
    // The player's red car near the centre of the picture.
    auto red = [](const std::array<int, 3>& c) { return c[0] > 150 && c[1] < 90 && c[2] < 90; };
    int cx = p.width / 2, cy = p.height / 2;
    EXPECT_GT(p.Count(cx - p.width / 8, cy - p.height / 6, cx + p.width / 8, cy + p.height / 6, red), 200);
    EXPECT_GT(RenderStats::Last().triangles, 3000);
    EXPECT_LT(RenderStats::Last().triangles, 30000) << "the software renderer's budget";
}

TEST(Frames, NineCarsShowTheirNameTags) {
    Picture with = Shoot("tags", {"--size", "960x540", "--frames", "2"}, Demo());
    std::vector<Vector2> anchors = TagProbe::anchors;
    std::vector<float> sizes = TagProbe::sizes;
    EXPECT_EQ(RenderStats::Last().labels, 9);
    Picture without = Shoot("no-tags", {"--size", "960x540", "--frames", "2"}, Demo(true));
    EXPECT_EQ(RenderStats::Last().labels, 0);
    ASSERT_EQ(anchors.size(), 9u);
    for (size_t i = 0; i < anchors.size(); ++i) {
        SCOPED_TRACE(i);
        auto x = static_cast<int>(anchors[i].x), y = static_cast<int>(anchors[i].y);
        auto s = static_cast<int>(sizes[i]);
        int shown = with.Count(x - 3 * s, y - s - 2, x + 3 * s, y + 2, IsWhite);
        int bare = without.Count(x - 3 * s, y - s - 2, x + 3 * s, y + 2, IsWhite);
        EXPECT_GT(shown, bare + 15) << "no tag text above the car at " << x << "," << y;
    }
}

// Draws the rich-text samples every frame on a plain background.
struct TextSheet : Component {
    static inline float richWidth = 0.f, plainWidth = 0.f;
    void LateUpdate() override {
        TextStyle s;
        s.size = 28.f;
        float y = 10.f;
        for (const char* line :
             {"Coins +25<sprite=0>", "Watch <sprite=1> for x4", "<size=130%>Bigger</size> text",
              "<color=#FF3030>Red</color> and <color=#30FF30>green</color>",
              "<color=#000000>dark <color=white>white</color>"}) {
            Draw2D::Text(line, {10.f, y}, s);
            y += 46.f;
        }
        TextStyle plain = s;
        plain.richText = false;
        Draw2D::Text("<b>Player</b>", {10.f, y}, plain);
        richWidth = Draw2D::MeasureText("<b>Player</b>", s).x;
        plainWidth = Draw2D::MeasureText("<b>Player</b>", plain).x;
    }
};

std::function<void(Scene&)> Sheet() {
    return [](Scene& scene) {
        GameObject* cam = scene.CreateGameObject("Camera");
        cam->AddComponent<Camera>()->backgroundColor = Color::FromHex(0x405060);
        scene.CreateGameObject("sheet")->AddComponent<TextSheet>();
    };
}

TEST(Frames, RichTextTagsMatchTheReferencePicture) {
    Picture p = Shoot("rich-text", {"--size", "400x300", "--frames", "2"}, Sheet());
    ASSERT_EQ(p.width, 400);
    // What the tags mean, read from the pixels: a gold coin, a purple video icon, red and green words.
    auto gold = [](const std::array<int, 3>& c) {
        return c[0] > 220 && c[1] > 150 && c[1] < 215 && c[2] < 80;
    };
    auto purple = [](const std::array<int, 3>& c) {
        return c[0] > 110 && c[0] < 170 && c[1] < 90 && c[2] > 200;
    };
    auto red = [](const std::array<int, 3>& c) { return c[0] > 220 && c[1] < 90 && c[2] < 90; };
    auto green = [](const std::array<int, 3>& c) { return c[1] > 220 && c[0] < 90 && c[2] < 90; };
    EXPECT_GT(p.Count(0, 5, 400, 50, gold), 60);
    EXPECT_GT(p.Count(0, 50, 400, 95, purple), 60);
    EXPECT_GT(p.Count(0, 145, 400, 190, red), 30);
    EXPECT_GT(p.Count(0, 145, 400, 190, green), 30);
    // <size=130%> makes the first word taller than the rest of its line.
    auto ink = [](const std::array<int, 3>& c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; };
    auto rowsWithInk = [&](int x0, int x1) {
        int rows = 0;
        for (int y = 98; y < 146; ++y)
            rows += p.Count(x0, y, x1, y + 1, ink) > 0 ? 1 : 0;
        return rows;
    };
    EXPECT_GT(rowsWithInk(10, 60), rowsWithInk(125, 165) + 3);
    // Plain text shows the tags as typed; rich text hides them.
    EXPECT_GT(TextSheet::plainWidth, TextSheet::richWidth * 1.5f);

    std::string ref = std::string(TD_WINDOW_REFERENCE) + "/rich_text.png";
    Picture r;
    ASSERT_TRUE(gl::ReadPng(ref, r.width, r.height, r.px))
        << "reference " << ref << " missing; the new picture is " << Artifact("rich-text.png");
    ASSERT_EQ(r.width, p.width);
    ASSERT_EQ(r.height, p.height);
    int off = 0;
    for (size_t i = 0; i < p.px.size(); i += 4) {
        int d = 0;
        for (int k = 0; k < 3; ++k)
            d = std::max(d, std::abs(p.px[i + k] - r.px[i + k]));
        if (d > 40) ++off;
    }
    EXPECT_LT(off, p.width * p.height / 200) << "more than 0.5 % of the pixels differ from the reference";
}

// A red ball straight ahead; at `resizeAt` the runner is asked for another size.
struct Resizer : Component {
    int resizeAt = -1, w = 0, h = 0, frame = 0;
    void Update() override {
        if (++frame == resizeAt) RequestWindowSize(w, h);
    }
};

std::function<void(Scene&)> Ball(int resizeAt = -1, int w = 0, int h = 0) {
    return [=](Scene& scene) {
        GameObject* cam = scene.CreateGameObject("Camera");
        cam->AddComponent<Camera>()->backgroundColor = Color::FromHex(0x202020);
        cam->transform()->SetPosition({0, 0, -6});
        GameObject* sun = scene.CreateGameObject("Sun");
        sun->AddComponent<Light>()->shadows = false;
        sun->transform()->SetRotation(Euler(30, 20, 0));
        GameObject* ball = scene.CreateGameObject("Ball");
        AttachModel(*ball, "smooth", Color::FromHex(0xff2020));
        auto* r = scene.CreateGameObject("resizer")->AddComponent<Resizer>();
        r->resizeAt = resizeAt;
        r->w = w;
        r->h = h;
    };
}

float BallAspect(const Picture& p) {
    int x0 = p.width, x1 = -1, y0 = p.height, y1 = -1;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            auto c = p.At(x, y);
            if (c[0] > 60 && c[0] > c[1] * 2 && c[0] > c[2] * 2) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        }
    if (x1 < 0) return 0.f;
    return static_cast<float>(x1 - x0 + 1) / static_cast<float>(y1 - y0 + 1);
}

// Start-up builds the first frame's programs while the scene is still being built on a worker. The first
// frame then builds fewer of them, and it is the picture drawn without the warm-up, at both levels (two
// runs of the demo differ in a few pixels of its name tags; a state left behind would change whole areas).
TEST(Frames, ProgramsBuiltAheadDrawTheSameFirstFrame) {
    const auto slowBuild = [](Scene& scene) {
        // Time enough for every program of the warm-up.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        Demo()(scene);
    };
    for (const std::string level : {"high", "low"}) {
        const std::vector<std::string> args = {"--size", "320x180", "--frames", "1", "--quality", level};
        const Picture plain = Shoot("first-frame-" + level, args, Demo());
        const int builtInFrame = RenderStats::Last().programsBuilt;
        const Picture warmed = Shoot("first-frame-warmed-" + level, args, slowBuild);
        EXPECT_LT(RenderStats::Last().programsBuilt, builtInFrame) << level << ": nothing was built ahead";
        ASSERT_EQ(plain.px.size(), warmed.px.size()) << level;
        EXPECT_LT(PixelsApart(plain, warmed), plain.width * plain.height / 200)
            << level << ": the warm-up changed the first frame";
    }
}

TEST(Frames, ResizingKeepsTheAspectRight) {
    Picture square = Shoot("ball-square", {"--size", "300x300", "--frames", "2"}, Ball());
    EXPECT_NEAR(BallAspect(square), 1.f, 0.06f);
    Picture wide = Shoot("ball-resized", {"--size", "300x300", "--frames", "6"}, Ball(2, 480, 240));
    ASSERT_EQ(wide.width, 480);
    ASSERT_EQ(wide.height, 240);
    EXPECT_NEAR(BallAspect(wide), 1.f, 0.06f) << "a round ball stays round in a wide window";
    EXPECT_EQ(Screen::width(), 480);
}

TEST(Frames, AReducedRenderScaleStillFillsTheWholePicture) {
    Picture p =
        Shoot("ball-half-scale", {"--size", "300x300", "--frames", "2", "--render-scale", "50"}, Ball());
    RenderQuality::Current().renderScale = 1.f;
    ASSERT_EQ(p.width, 300);
    EXPECT_NEAR(BallAspect(p), 1.f, 0.08f);
    Picture full = Shoot("ball-full-scale", {"--size", "300x300", "--frames", "2"}, Ball());
    auto red = [](const std::array<int, 3>& c) { return c[0] > 60 && c[0] > c[1] * 2 && c[0] > c[2] * 2; };
    int half = p.Count(0, 0, 300, 300, red), whole = full.Count(0, 0, 300, 300, red);
    EXPECT_NEAR(half, whole, whole * 0.1) << "the ball keeps its size on screen";
    // The low level's blocky stretch (repeated pixels) fills the picture the same way.
    RenderQuality::Current().smoothStretch = false;
    Picture blocky = Shoot("ball-half-scale-blocky",
                           {"--size", "300x300", "--frames", "2", "--render-scale", "50"}, Ball());
    RenderQuality::Current().smoothStretch = true;
    EXPECT_NEAR(BallAspect(blocky), 1.f, 0.08f);
    EXPECT_NEAR(blocky.Count(0, 0, 300, 300, red), whole, whole * 0.1);
}

// Draws quads of the test's choosing over the red ball every frame.
struct Overlay : Component {
    std::function<void()> draw;
    void LateUpdate() override { draw(); }
};

std::function<void(Scene&)> BallUnder(std::function<void()> draw) {
    return [draw](Scene& scene) {
        Ball()(scene);
        scene.CreateGameObject("overlay")->AddComponent<Overlay>()->draw = draw;
    };
}

// A dialog's backdrop at the low level: taken by the reduced picture before the stretch, it must darken
// the 3D picture exactly as when drawn over it; an opaque one leaves the 3D picture undrawn.
TEST(Frames, ABackdropDarkensTheReducedPictureAndAnOpaqueOneHidesIt) {
    const std::vector<std::string> half = {"--size", "300x300", "--frames", "2", "--render-scale", "50"};
    RenderQuality::Current().smoothStretch = false;
    const Color dim{0.f, 0.f, 0.f, 0.5f}, white{1.f, 1.f, 1.f, 1.f};
    Picture bare = Shoot("backdrop-none", half, Ball());
    Picture first = Shoot("backdrop-first", half, BallUnder([dim] {
                              Draw2D::Quad({0, 0, 300, 300}, dim, 5);
                          }));
    // With a square under it the backdrop is drawn where it comes, over everything before it.
    Picture under = Shoot("backdrop-under", half, BallUnder([dim, white] {
                              Draw2D::Quad({10, 10, 30, 30}, white, 0);
                              Draw2D::Quad({0, 0, 300, 300}, dim, 5);
                              Draw2D::Quad({260, 260, 30, 30}, white, 6);
                          }));
    Picture opaque = Shoot("backdrop-opaque", half, BallUnder([white] {
                               Draw2D::Quad({0, 0, 300, 300}, Color::FromHex(0x2040c0), 5);
                               Draw2D::Quad({260, 260, 30, 30}, white, 6);
                           }));
    const int meshesUnderOpaque = RenderStats::Last().meshRenderers;
    RenderQuality::Current().smoothStretch = true;
    RenderQuality::Current().renderScale = 1.f;

    const auto ball = bare.At(150, 150);
    ASSERT_GT(ball[0], 100) << "the red ball in the middle";
    for (const Picture* p : {&first, &under})
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p->At(150, 150)[k], ball[k] / 2.0, 2.0) << "channel " << k;
    EXPECT_NEAR(under.At(25, 25)[0], 128, 2) << "the square under the backdrop is darkened";
    EXPECT_GE(under.At(275, 275)[0], 250) << "the square over it is not";
    auto red = [](const std::array<int, 3>& c) { return c[0] > 60 && c[0] > c[1] * 2 && c[0] > c[2] * 2; };
    EXPECT_EQ(opaque.Count(0, 0, 300, 300, red), 0);
    EXPECT_NEAR(opaque.At(150, 150)[2], 0xc0, 2);
    EXPECT_GE(opaque.At(275, 275)[0], 250) << "what is drawn after an opaque backdrop shows";
    EXPECT_EQ(meshesUnderOpaque, 0) << "nothing of the 3D picture is drawn under an opaque backdrop";
}

// A dialog's opaque panel over its backdrop: around the panel the backdrop darkens the 3D picture and
// what lies under it exactly as over the whole screen (no seam, nothing darkened twice), inside only
// the panel and what comes after it show, and a ball wholly behind a panel is not drawn at all; at the
// full and the reduced render scale.
TEST(Frames, ADialogsPanelHidesWhatLiesBehindItAndNothingElse) {
    const Color dim{0.f, 0.f, 0.f, 0.5f}, white{1.f, 1.f, 1.f, 1.f}, blue = Color::FromHex(0x2040c0);
    auto dialog = [=](Rect panel) {
        return BallUnder([=] {
            Draw2D::Quad({0, 0, 300, 300}, dim, 5);
            Draw2D::Quad({180, 130, 20, 20}, white, 5);  // under the panel: hidden
            Draw2D::RoundedQuad(panel, blue, blue, 12.f, 1.f, 5);
            Draw2D::Quad({170, 170, 10, 10}, white, 6);
        });
    };
    for (const char* scale : {"100", "50"}) {
        SCOPED_TRACE(scale);
        const std::vector<std::string> args = {"--size", "300x300", "--frames", "2", "--render-scale", scale};
        const std::string tag = scale;
        const Picture bare = Shoot("panel-none-" + tag, args, Ball());
        const Picture shown = Shoot("panel-over-ball-" + tag, args, dialog({150, 110, 80, 80}));
        int off = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x) {
                if (x >= 150 && x < 230 && y >= 110 && y < 190) continue;
                for (int k = 0; k < 3; ++k)
                    if (std::abs(shown.At(x, y)[k] - bare.At(x, y)[k] / 2.0) > 2.0) ++off;
            }
        EXPECT_EQ(off, 0) << "channels around the panel not darkened by half";
        auto red = [](const std::array<int, 3>& c) {
            return c[0] > 40 && c[0] > c[1] * 2 && c[0] > c[2] * 2;
        };
        EXPECT_GT(shown.Count(0, 0, 150, 300, red), 200) << "the half of the ball beside the panel";
        auto isBlue = [](const std::array<int, 3>& c) {
            return std::abs(c[0] - 0x20) < 3 && std::abs(c[1] - 0x40) < 3 && std::abs(c[2] - 0xc0) < 3;
        };
        EXPECT_EQ(shown.Count(158, 118, 222, 182, isBlue) + shown.Count(170, 170, 180, 180, IsWhite), 64 * 64)
            << "inside the panel only the panel and the square drawn after it";
        EXPECT_EQ(shown.Count(170, 170, 180, 180, IsWhite), 100);

        const Picture covered = Shoot("panel-covers-ball-" + tag, args, dialog({10, 10, 280, 280}));
        EXPECT_EQ(RenderStats::Last().meshRenderers, 0) << "the ball behind the panel is not drawn";
        EXPECT_NEAR(covered.At(3, 150)[0], 0x10, 2) << "the backdrop around it still darkens";
        EXPECT_TRUE(isBlue(covered.At(150, 150)));
    }
    RenderQuality::Current().renderScale = 1.f;
}

// At full scale a backdrop darkens everything under it by exactly its share, whichever way it is drawn:
// the picture's bright, clipped colours, the background and the 2D quads drawn before it included, and
// leaves what comes after it alone.
TEST(Frames, ABackdropAtFullScaleDarkensAllUnderItAsABlendWould) {
    const Color dim{0.f, 0.f, 0.f, 0.5f}, white{1.f, 1.f, 1.f, 1.f};
    // A sun bright enough that the lit ball's red is clipped at full.
    auto glaring = [](std::function<void(Scene&)> build) {
        return [build](Scene& scene) {
            build(scene);
            scene.FindObjectOfType<Light>()->intensity = 4.f;
        };
    };
    const std::vector<std::string> args = {"--size", "300x300", "--frames", "2"};
    const Picture bare = Shoot("backdrop-full-none", args, glaring(Ball()));
    const Picture shown = Shoot("backdrop-full", args, glaring(BallUnder([=] {
                                    Draw2D::Quad({10, 10, 30, 30}, white, 0);
                                    Draw2D::Quad({0, 0, 300, 300}, dim, 5);
                                    Draw2D::Quad({260, 260, 30, 30}, white, 6);
                                })));
    ASSERT_EQ(bare.At(150, 150)[0], 255) << "the ball's middle is clipped";
    int off = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) {
            if ((x >= 10 && x < 40 && y >= 10 && y < 40) || (x >= 260 && x < 290 && y >= 260 && y < 290))
                continue;
            for (int k = 0; k < 3; ++k)
                if (std::abs(shown.At(x, y)[k] - bare.At(x, y)[k] / 2.0) > 2.0) ++off;
        }
    EXPECT_EQ(off, 0) << "channels of the 3D picture not darkened by half";
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(shown.At(25, 25)[k], 128, 2) << "the square under the backdrop, channel " << k;
    EXPECT_EQ(shown.Count(260, 260, 290, 290, IsWhite), 900) << "the square over it";
}

// Behind a dark enough veil over the whole screen (a dialog's backdrop, with a marker drawn under it
// first) the 3D picture is drawn at the veiled render scale and stretch, just as at that render scale
// and stretch; behind a lighter one, or none, it is drawn at full size as before.
TEST(Frames, ADarkVeilDrawsThe3DPictureBehindItReduced) {
    const Color white{1.f, 1.f, 1.f, 1.f};
    auto veiled = [=](float alpha) {
        return BallUnder([=] {
            Draw2D::Quad({20, 20, 20, 20}, white, 0);  // an edge marker under the backdrop
            Draw2D::Quad({0, 0, 300, 300}, Color{0.f, 0.f, 0.f, alpha}, 5);
            Draw2D::Quad({170, 170, 10, 10}, white, 6);
        });
    };
    const std::vector<std::string> full = {"--size", "300x300", "--frames", "2"};
    std::vector<std::string> half = full;
    half.insert(half.end(), {"--render-scale", "50"});
    RenderQuality& quality = RenderQuality::Current();
    quality.smoothStretch = false;
    const Picture darkHalf = Shoot("veil-dark-half", half, veiled(0.8f));
    quality.smoothStretch = true;
    const Picture lightFull = Shoot("veil-light-full", full, veiled(0.3f));
    const Picture bareFull = Shoot("veil-none-full", full, Ball());
    quality.veiledRenderScale = 0.5f;
    quality.veilOpacity = 0.5f;
    quality.veiledSmoothStretch = false;
    const Picture dark = Shoot("veil-dark", full, veiled(0.8f));
    const Picture light = Shoot("veil-light", full, veiled(0.3f));
    const Picture bare = Shoot("veil-none", full, Ball());
    quality.veiledRenderScale = 1.f;
    quality.veilOpacity = 1.f;
    quality.veiledSmoothStretch = true;
    EXPECT_TRUE(dark.px == darkHalf.px)
        << "behind the dark veil: the picture at half scale, stretched blocky";
    EXPECT_FALSE(dark.px == Shoot("veil-dark-full", full, veiled(0.8f)).px) << "which differs from full size";
    EXPECT_TRUE(light.px == lightFull.px) << "behind a light veil: full size";
    EXPECT_TRUE(bare.px == bareFull.px) << "with none: full size";
}

// An outline stays around its glyphs, whether the atlas holds it (larger text) or it is drawn as copies
// (small text, whose outline is held at one pixel): dark pixels beside the white ones, none without it.
TEST(Frames, TextOutlinesSurroundTheirGlyphsAtEverySize) {
    auto shoot = [](const char* name, bool outlined) {
        return Shoot(name, {"--size", "320x160", "--frames", "2"}, [outlined](Scene& scene) {
            scene.CreateGameObject("Camera")->AddComponent<Camera>()->backgroundColor =
                Color::FromHex(0x808080);
            scene.CreateGameObject("text")->AddComponent<Overlay>()->draw = [outlined] {
                for (const float size : {56.f, 12.f}) {
                    TextStyle s;
                    s.size = size;
                    if (outlined) s.outline = {0.f, 0.f, 0.f, 1.f};
                    Draw2D::Text("HOW", {20.f, size > 20.f ? 10.f : 110.f}, s);
                }
            };
        });
    };
    const Picture with = shoot("outline-on", true), without = shoot("outline-off", false);
    auto dark = [](const std::array<int, 3>& c) { return c[0] < 60 && c[1] < 60 && c[2] < 60; };
    for (const auto& [y0, y1, least] : {std::array<int, 3>{0, 90, 300}, std::array<int, 3>{100, 140, 40}}) {
        SCOPED_TRACE(y0);
        EXPECT_GT(with.Count(0, y0, 320, y1, IsWhite), least / 2) << "the glyphs themselves";
        EXPECT_GT(with.Count(0, y0, 320, y1, dark), least) << "the outline around them";
        EXPECT_EQ(without.Count(0, y0, 320, y1, dark), 0);
        // Every outline pixel lies near the glyphs: within a few pixels of white.
        int stray = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < 320; ++x)
                if (dark(with.At(x, y)) && with.Count(x - 8, y - 8, x + 9, y + 9, IsWhite) == 0) ++stray;
        EXPECT_EQ(stray, 0);
    }
}

// Quads of different kinds join batches out of call order only where they overlap nothing in between:
// a plain square over a sprite stays over it, a sprite over a square stays over it.
TEST(Frames, The2DLayerKeepsOverlappingQuadsInCallOrder) {
    Picture p =
        Shoot("2d-order", {"--size", "300x300", "--frames", "2"}, BallUnder([] {
                  const Color green = Color::FromHex(0x20c020), blue = Color::FromHex(0x2020e0);
                  Draw2D::Quad({10, 10, 60, 60}, green);
                  Draw2D::SpriteAt(Draw2D::Sprite::Circle, {40, 40}, 20.f, 0.f, {1.f, 1.f, 1.f, 1.f});
                  Draw2D::Quad({35, 35, 10, 10}, blue);
                  // Far from the rest: may join the first square's batch.
                  Draw2D::Quad({230, 230, 60, 60}, blue);
                  Draw2D::SpriteAt(Draw2D::Sprite::Circle, {260, 260}, 20.f, 0.f, {1.f, 1.f, 1.f, 1.f});
              }));
    auto is = [](std::array<int, 3> c, int r, int g, int b) {
        return std::abs(c[0] - r) < 12 && std::abs(c[1] - g) < 12 && std::abs(c[2] - b) < 12;
    };
    EXPECT_TRUE(is(p.At(15, 15), 0x20, 0xc0, 0x20)) << "the green square";
    EXPECT_TRUE(is(p.At(40, 40), 0x20, 0x20, 0xe0)) << "the blue square over the sprite";
    EXPECT_GT(p.At(40, 47)[0], 140) << "the soft white circle over the green square";
    EXPECT_GT(p.At(260, 260)[0], 200) << "the circle over the far blue square";
    EXPECT_TRUE(is(p.At(235, 235), 0x20, 0x20, 0xe0)) << "the far blue square outside its circle";
}

// A screen sliding in from below starts off the picture: what lies wholly outside it costs no draw,
// and what reaches in at any edge (a turned sprite, the end of a text) still shows there.
TEST(Frames, The2DLayerLeavesOutOnlyWhatLiesOffThePicture) {
    const Color green = Color::FromHex(0x20c020);
    auto offscreen = [green] {
        Draw2D::Quad({20, 310, 100, 100}, green);
        Draw2D::Quad({-200, 20, 150, 100}, green);
        Draw2D::Text("OFF", {100, 400}, TextStyle{});
    };
    Picture bare = Shoot("2d-off-none", {"--size", "300x300", "--frames", "2"}, Ball());
    const int ballDraws = RenderStats::Last().drawCalls;
    Picture off = Shoot("2d-off", {"--size", "300x300", "--frames", "2"}, BallUnder(offscreen));
    EXPECT_EQ(RenderStats::Last().drawCalls, ballDraws) << "quads off the picture still drawn";
    EXPECT_EQ(off.px, bare.px);
    Picture edges =
        Shoot("2d-edges", {"--size", "300x300", "--frames", "2"}, BallUnder([green] {
                  Draw2D::Quad({-50, 100, 60, 40}, green);
                  Draw2D::Quad({100, 295, 40, 60}, green);
                  Draw2D::SpriteAt(Draw2D::Sprite::Circle, {305, 150}, 20.f, 45.f, {1.f, 1.f, 1.f, 1.f});
              }));
    auto isGreen = [](std::array<int, 3> c) { return c[1] > 150 && c[0] < 80 && c[2] < 80; };
    EXPECT_TRUE(isGreen(edges.At(5, 120))) << "the quad reaching in from the left";
    EXPECT_TRUE(isGreen(edges.At(120, 298))) << "the quad reaching in from below";
    EXPECT_GT(edges.At(298, 150)[0], bare.At(298, 150)[0] + 60)
        << "the turned sprite reaching in from the right";
}

// A second camera renders a green ball into a texture that the 2D layer shows in the corner.
TEST(Frames, RenderTexturesShowWhatTheirCameraSees) {
    Picture p = Shoot("render-texture", {"--size", "320x240", "--frames", "3"}, [](Scene& scene) {
        GameObject* cam = scene.CreateGameObject("Camera");
        cam->AddComponent<Camera>()->backgroundColor = Color::FromHex(0x202020);
        GameObject* preview = scene.CreateGameObject("Preview");
        preview->transform()->SetPosition({1000, 0, -2.2f});
        preview->AddComponent<Camera>()->depth = 5;
        auto target = std::make_shared<RenderTexture>();
        target->width = target->height = 128;
        auto* ct = preview->AddComponent<CameraTarget>();
        ct->target = target;
        ct->layerMask = 1u << 5;
        GameObject* ball = scene.CreateGameObject("Ball");
        ball->layer = 5;
        ball->transform()->SetPosition({1000, 0, 0});
        AttachModel(*ball, "smooth", Color::FromHex(0x20ff20));
        // On another layer, right in front of the preview camera: the preview must not show it.
        GameObject* blocker = scene.CreateGameObject("Blocker");
        blocker->transform()->SetPosition({1000, 0, -1.2f});
        blocker->transform()->SetLocalScale(Vector3(0.3f));
        AttachModel(*blocker, "cube", Color::FromHex(0xff2020));
        struct Show : Component {
            RenderTexturePtr t;
            void LateUpdate() override { Draw2D::Image({0, 0, 100, 100}, t->color); }
        };
        scene.CreateGameObject("ui")->AddComponent<Show>()->t = target;
    });
    auto green = [](const std::array<int, 3>& c) { return c[1] > 90 && c[1] > c[0] * 2 && c[1] > c[2] * 2; };
    EXPECT_GT(p.Count(0, 0, 100, 100, green), 800);
    EXPECT_EQ(p.Count(110, 0, 320, 240, green), 0) << "the ball is only seen through the preview";
    auto red = [](const std::array<int, 3>& c) { return c[0] > 90 && c[0] > c[1] * 2 && c[0] > c[2] * 2; };
    EXPECT_EQ(p.Count(0, 0, 100, 100, red), 0) << "objects of other layers stay out of the preview";
}

TEST(Frames, ShadowsCanBeSwitchedOff) {
    auto scene = [](Scene& s) {
        GameObject* cam = s.CreateGameObject("Camera");
        cam->AddComponent<Camera>();
        cam->transform()->SetPosition({0, 6, -6});
        cam->transform()->LookAt({0, 0, 0});
        GameObject* sun = s.CreateGameObject("Sun");
        sun->AddComponent<Light>();
        sun->transform()->SetRotation(Euler(80, 0, 0));
        AttachModel(*s.CreateGameObject("Ground"), "ground", Color::FromHex(0x909090));
        GameObject* box = s.CreateGameObject("Box");
        box->transform()->SetPosition({0, 1.5f, 0});
        AttachModel(*box, "crate", Color::FromHex(0x4060ff));
    };
    Picture on = Shoot("shadows-on", {"--size", "200x200", "--frames", "2", "--shadows", "on"}, scene);
    Picture off = Shoot("shadows-off", {"--size", "200x200", "--frames", "2", "--shadows", "off"}, scene);
    RenderQuality::Current().shadows = true;
    // Under the raised box: a dark grey patch on the ground with shadows, plain lit ground without.
    auto shadowed = [](const Picture& p) {
        auto ground = p.At(5, 195);
        return p.Count(0, 0, 200, 200, [&](const std::array<int, 3>& c) {
            return std::abs(c[0] - c[2]) < 16 && c[0] < ground[0] * 0.8 && c[0] > ground[0] * 0.35;
        });
    };
    EXPECT_GT(shadowed(on), 60);
    EXPECT_LT(shadowed(off), 10);
}

// A car small on screen shows its low-detail twin: fewer triangles, the same car-sized patch of
// colour. What moves casts a shadow only where the shadow can fall in view: a raised crate out of
// view still darkens the ground it shades in view, while one standing far off costs nothing.
TEST(Frames, SmallCarsDrawSimplerAndOnlyShadowsThatCanBeSeenAreCast) {
    auto scene = [](bool farCrate) {
        return [farCrate](Scene& s) {
            GameObject* cam = s.CreateGameObject("Camera");
            cam->AddComponent<Camera>()->backgroundColor = Color::FromHex(0xf0f0f0);
            cam->transform()->SetPosition({0, 13, 0});
            cam->transform()->SetRotation(Euler(90, 0, 0));
            GameObject* sun = s.CreateGameObject("Sun");
            sun->AddComponent<Light>();
            sun->transform()->SetRotation(Euler(40, 0, 0));
            GameObject* ground = s.CreateGameObject("Ground");
            AttachModel(*ground, "ground", Color::FromHex(0x909090));
            MarkStatic(*ground);
            GameObject* car = s.CreateGameObject("Car");
            car->transform()->SetLocalScale(Vector3(3.f));
            AttachModel(*car, "buggy", Color::FromHex(0xe02020));
            // Beyond the view's bottom edge and raised: its shadow lands inside.
            GameObject* raised = s.CreateGameObject("Raised");
            raised->transform()->SetPosition({0, 4, -10});
            AttachModel(*raised, "crate", Color::FromHex(0x2050ff));
            if (farCrate) {
                GameObject* far = s.CreateGameObject("Far");
                far->transform()->SetPosition({15, 0, 0});
                AttachModel(*far, "crate", Color::FromHex(0x2050ff));
            }
        };
    };
    const std::vector<std::string> args = {"--size", "200x200", "--frames", "2", "--shadows", "on"};
    auto red = [](const std::array<int, 3>& c) { return c[0] > 120 && c[1] < c[0] / 2 && c[2] < c[0] / 2; };
    // The ground in the crate's shade: darker than the lit ground, grey.
    auto shade = [](const Picture& p) {
        const auto ground = p.At(195, 100);
        return p.Count(0, 140, 200, 200, [&](const std::array<int, 3>& c) {
            return std::abs(c[0] - c[2]) < 16 && c[0] < ground[0] * 0.8 && c[0] > ground[0] * 0.35;
        });
    };
    Picture full = Shoot("detail-full", args, scene(false));
    const long fullTriangles = RenderStats::Last().triangles;
    Picture withFar = Shoot("detail-far-crate", args, scene(true));
    EXPECT_EQ(RenderStats::Last().triangles, fullTriangles) << "a crate out of view casts into no view";
    RenderQuality::Current().lowDetailPixels = 10000.f;
    Picture low = Shoot("detail-low", args, scene(false));
    const long lowTriangles = RenderStats::Last().triangles;
    RenderQuality::Current().lowDetailPixels = 0.f;
    EXPECT_LT(lowTriangles, fullTriangles - 100) << "the buggy's wheels without hubs, in fewer sides";
    const int redFull = full.Count(0, 0, 200, 200, red), redLow = low.Count(0, 0, 200, 200, red);
    EXPECT_GT(redFull, 300);
    EXPECT_NEAR(redLow, redFull, redFull / 10) << "the same car, as big";
    EXPECT_GT(shade(full), 40) << "the raised crate out of view shades the ground in view";
    EXPECT_GT(shade(low), 40);
    EXPECT_NEAR(shade(withFar), shade(full), 5);
}

// In a crowd only the nearest name tags are drawn: the limit keeps the near ones (left, nearer the
// camera) and drops the far ones (right); without a limit every tag on screen shows.
TEST(Frames, ACrowdShowsOnlyTheNearestNameTags) {
    auto scene = [](Scene& s) {
        GameObject* cam = s.CreateGameObject("Camera");
        cam->AddComponent<Camera>()->backgroundColor = Color::FromHex(0x202020);
        cam->transform()->SetPosition({0, 0, -10});
        for (int i = 0; i < 6; ++i) {
            GameObject* o = s.CreateGameObject("Tagged");
            // Left to right, each a little further from the camera.
            o->transform()->SetPosition({-5.f + 2.f * static_cast<float>(i), 0.f, static_cast<float>(i)});
            auto* label = o->AddComponent<WorldLabel>();
            label->text = "Bot";
            label->minPixels = label->maxPixels = 14.f;
        }
    };
    auto white = [](const std::array<int, 3>& c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; };
    const std::vector<std::string> args = {"--size", "320x160", "--frames", "2"};
    Picture all = Shoot("tags-all", args, scene);
    EXPECT_EQ(RenderStats::Last().labels, 6);
    RenderQuality::Current().maxLabels = 3;
    Picture limited = Shoot("tags-nearest", args, scene);
    RenderQuality::Current().maxLabels = 0;
    EXPECT_EQ(RenderStats::Last().labels, 3);
    EXPECT_GT(limited.Count(0, 0, 105, 160, white), 10) << "the nearest tag stays";
    EXPECT_EQ(limited.Count(185, 0, 320, 160, white), 0) << "the farthest go";
    EXPECT_GT(all.Count(185, 0, 320, 160, white), 10);
}

// The camera of the crowd pictures, looking down at the ground: what stands at z < 0 fills the bottom
// half, what stands further off the top half.
void CrowdCamera(Scene& s) {
    GameObject* cam = s.CreateGameObject("Camera");
    cam->AddComponent<Camera>()->backgroundColor = Color::FromHex(0xf0f0f0);
    cam->transform()->SetPosition({0, 7, -7});
    cam->transform()->LookAt({0, 0, 0});
}

// In a crowd only the movers nearest the camera draw in full. Under the limit the picture is exactly the
// one without it; over it the near car and links are untouched, while the far car shows its simpler
// twin (as big, fewer triangles) with its edge, and the far links are still there but lose theirs.
TEST(Frames, ACrowdDrawsItsFarMoversSimplerAndItsFarLinksWithoutEdges) {
    int nearMovers = 0;
    auto scene = [&nearMovers](Scene& s) {
        CrowdCamera(s);
        nearMovers = 0;
        // Near the camera (the bottom half) and far from it (the top half): a car left, links right.
        for (float z : {-2.5f, 3.5f}) {
            GameObject* car = s.CreateGameObject("Car");
            car->transform()->SetPosition({-2.5f, 0.f, z});
            car->transform()->SetLocalScale(Vector3(2.5f));
            AttachModel(*car, "buggy", Color::FromHex(0xe02020));
            std::vector<GameObject*> group{car};
            for (int i = 0; i < 4; ++i) {
                GameObject* link = s.CreateGameObject("Link");
                link->transform()->SetPosition({1.2f + 0.7f * static_cast<float>(i), 0.3f, z});
                link->transform()->SetLocalScale(Vector3(1.5f));
                link->transform()->SetRotation(Euler(i % 2 ? -90.f : 0.f, 90.f, 0.f));
                AttachModel(*link, "chainLink", Color::FromHex(0x3060ff));
                group.push_back(link);
            }
            if (z < 0.f)
                for (GameObject* g : group)
                    nearMovers += static_cast<int>(g->GetComponentsInChildren<MeshRenderer>().size());
        }
    };
    const std::vector<std::string> args = {"--size", "320x240", "--frames", "2"};
    auto red = [](const std::array<int, 3>& c) { return c[0] > 120 && c[1] < c[0] / 2 && c[2] < c[0] / 2; };
    auto blue = [](const std::array<int, 3>& c) { return c[2] > 120 && c[0] < c[2] / 2; };
    auto edge = [](const std::array<int, 3>& c) { return c[0] < 40 && c[1] < 40 && c[2] < 45; };
    RenderQuality& quality = RenderQuality::Current();
    quality.crowdOutlinePixels = 20.f;  // above a link's radius on screen, below the car's
    Picture full = Shoot("crowd-full", args, scene);
    const long fullTriangles = RenderStats::Last().triangles;
    quality.crowdMovers = nearMovers + 20;
    Picture under = Shoot("crowd-under-limit", args, scene);
    quality.crowdMovers = nearMovers;
    Picture crowd = Shoot("crowd-over-limit", args, scene);
    const long crowdTriangles = RenderStats::Last().triangles;
    quality.crowdMovers = 0;
    quality.crowdOutlinePixels = 0.f;
    ASSERT_EQ(full.px.size(), crowd.px.size());
    EXPECT_TRUE(under.px == full.px) << "under the limit nothing changes";
    const int w = full.width, h = full.height;
    const size_t nearFrom = static_cast<size_t>(h / 2) * w * 4;
    EXPECT_TRUE(std::equal(full.px.begin() + static_cast<std::ptrdiff_t>(nearFrom), full.px.end(),
                           crowd.px.begin() + static_cast<std::ptrdiff_t>(nearFrom)))
        << "the near car and links draw as before";
    EXPECT_LT(crowdTriangles, fullTriangles - 100) << "the far car and links in their simpler meshes";
    const int farRed = full.Count(0, 0, w / 2, h / 2, red);
    EXPECT_GT(farRed, 150);
    EXPECT_NEAR(crowd.Count(0, 0, w / 2, h / 2, red), farRed, farRed / 10) << "the far car, as big";
    const int farCarEdges = full.Count(0, 0, w / 2, h / 2, edge);
    EXPECT_GT(crowd.Count(0, 0, w / 2, h / 2, edge), farCarEdges / 2) << "the far car keeps its edge";
    const int farLinkEdges = full.Count(w / 2, 0, w, h / 2, edge),
              farLinks = full.Count(w / 2, 0, w, h / 2, blue);
    EXPECT_GT(farLinkEdges, 30);
    EXPECT_GT(farLinks, 30);
    EXPECT_LT(crowd.Count(w / 2, 0, w, h / 2, edge), farLinkEdges / 4) << "the far links lose their edges";
    EXPECT_GT(crowd.Count(w / 2, 0, w, h / 2, blue), farLinks * 3 / 4) << "yet still show";
}

// A big crowd draws fewer movers in full the more there are, and its cars' trim (wheels, cage) goes
// without its edge while their bodies keep theirs; the near cars draw exactly as before.
TEST(Frames, ABigCrowdDrawsFewerInFullAndLeavesItsTrimBare) {
    int nearMovers = 0;
    auto scene = [&nearMovers](Scene& s) {
        CrowdCamera(s);
        GameObject* sun = s.CreateGameObject("Sun");
        sun->AddComponent<Light>();
        sun->transform()->SetRotation(Euler(50, 30, 0));
        GameObject* ground = s.CreateGameObject("Ground");
        AttachModel(*ground, "ground", Color::FromHex(0x909090));
        MarkStatic(*ground);
        nearMovers = 0;
        // Two near the camera (the bottom half), two far from it (the top half).
        for (float z : {-2.5f, 3.5f})
            for (float x : {-2.f, 2.f}) {
                GameObject* car = s.CreateGameObject("Car");
                car->transform()->SetPosition({x, 0.f, z});
                car->transform()->SetLocalScale(Vector3(2.5f));
                AttachModel(*car, "buggy", Color::FromHex(0xe02020));
                if (z < 0.f)
                    nearMovers += static_cast<int>(car->GetComponentsInChildren<MeshRenderer>().size());
            }
    };
    const std::vector<std::string> args = {"--size", "320x240", "--frames", "2", "--shadows", "on"};
    auto red = [](const std::array<int, 3>& c) { return c[0] > 120 && c[1] < c[0] / 2 && c[2] < c[0] / 2; };
    auto edge = [](const std::array<int, 3>& c) { return c[0] < 40 && c[1] < 40 && c[2] < 45; };
    RenderQuality& quality = RenderQuality::Current();
    auto shot = [&](const std::string& name, int movers, float shrink, bool bare) {
        quality.crowdMovers = movers;
        quality.crowdShrink = shrink;
        quality.crowdBareTrim = bare;
        Picture p = Shoot(name, args, scene);
        quality.crowdMovers = 0;
        quality.crowdShrink = 0.f;
        quality.crowdBareTrim = false;
        return std::make_pair(p, RenderStats::Last().triangles);
    };
    const auto [full, fullTriangles] = shot("big-crowd-none", 0, 0.f, false);
    const auto [dressed, dressedTriangles] = shot("big-crowd-dressed", nearMovers, 0.f, false);
    const auto [bare, bareTriangles] = shot("big-crowd-bare", nearMovers, 0.f, true);
    // Six in full under no shrinking: a far car's parts too; shrinking to 6 * 6 / 8 keeps the near four.
    const auto [loose, looseTriangles] = shot("big-crowd-loose", nearMovers + 2, 0.f, false);
    const auto [shrunk, shrunkTriangles] = shot("big-crowd-shrunk", nearMovers + 2, 1.f, false);
    const int w = full.width, h = full.height;
    const auto nearFrom = static_cast<std::ptrdiff_t>(static_cast<size_t>(h / 2) * w * 4);
    for (const Picture* p : {&dressed, &bare, &shrunk})
        EXPECT_TRUE(std::equal(full.px.begin() + nearFrom, full.px.end(), p->px.begin() + nearFrom))
            << "the near cars draw as before";
    EXPECT_GT(looseTriangles, shrunkTriangles) << "more movers than the limit: fewer in full";
    EXPECT_EQ(shrunkTriangles, dressedTriangles) << "the near four in full, the far cars simpler";
    EXPECT_LT(bareTriangles, dressedTriangles - 100) << "the far cars' trim without its edge";
    const int farRed = full.Count(0, 0, w, h / 2, red);
    EXPECT_GT(farRed, 150);
    // As big, and a little more of the body shows where the trim's edge covered it.
    const int bareRed = bare.Count(0, 0, w, h / 2, red);
    EXPECT_GE(bareRed, farRed - farRed / 10) << "the far bodies, as big";
    EXPECT_LE(bareRed, farRed + farRed / 4);
    const int dressedEdges = dressed.Count(0, 0, w, h / 2, edge),
              bareEdges = bare.Count(0, 0, w, h / 2, edge);
    EXPECT_LT(bareEdges, dressedEdges * 9 / 10) << "the trim's edges go";
    EXPECT_GT(bareEdges, dressedEdges / 4) << "the bodies keep theirs";
}

// What lies wholly behind an opaque panel of the 2D layer (a dialog over a match) is not drawn: the
// picture is the one without it, and so is the triangle count. A car reaching out from under the panel,
// or under a see-through one, is drawn.
TEST(Frames, CarsWhollyBehindAnOpaquePanelAreNotDrawn) {
    struct Panel : Component {
        Rect rect{60.f, 60.f, 200.f, 120.f};
        Color color;
        void LateUpdate() override { Draw2D::RoundedQuad(rect, color, color, 12.f, 1.f, 0); }
    };
    auto scene = [](bool withCar, float x, float alpha) {
        return [=](Scene& s) {
            GameObject* cam = s.CreateGameObject("Camera");
            cam->AddComponent<Camera>()->backgroundColor = Color::FromHex(0xf0f0f0);
            cam->transform()->SetPosition({0, 13, 0});
            cam->transform()->SetRotation(Euler(90, 0, 0));
            if (withCar) {
                GameObject* car = s.CreateGameObject("Car");
                car->transform()->SetPosition({x, 0.f, 0.f});
                car->transform()->SetLocalScale(Vector3(2.f));
                AttachModel(*car, "buggy", Color::FromHex(0xe02020));
            }
            Color c = Color::FromHex(0x304060);
            c.a = alpha;
            s.CreateGameObject("Panel")->AddComponent<Panel>()->color = c;
        };
    };
    const std::vector<std::string> args = {"--size", "320x240", "--frames", "2"};
    auto red = [](const std::array<int, 3>& c) { return c[0] > 120 && c[1] < c[0] / 2 && c[2] < c[0] / 2; };
    Picture empty = Shoot("panel-empty", args, scene(false, 0.f, 1.f));
    const long emptyTriangles = RenderStats::Last().triangles;
    Picture hidden = Shoot("panel-hides-car", args, scene(true, 0.f, 1.f));
    EXPECT_EQ(RenderStats::Last().triangles, emptyTriangles) << "the hidden car is not drawn";
    EXPECT_TRUE(hidden.px == empty.px) << "and nothing shows of it";
    // Centred 96 px right of the middle: across the panel's right edge (x = 260).
    Picture edge = Shoot("panel-edge-car", args, scene(true, 6.f, 1.f));
    EXPECT_GT(edge.Count(261, 0, 320, 240, red), 30) << "the part beside the panel shows";
    Picture seeThroughEmpty = Shoot("panel-see-through-empty", args, scene(false, 0.f, 0.6f));
    Picture seeThrough = Shoot("panel-see-through-car", args, scene(true, 0.f, 0.6f));
    int differ = 0;
    for (size_t i = 0; i < seeThrough.px.size(); ++i)
        differ += seeThrough.px[i] != seeThroughEmpty.px[i];
    EXPECT_GT(differ, 300) << "a car under a see-through panel shows through it";
}

// Five crates of one mesh and colour go out as one instanced call (and one for their edges), yet each
// stands in its own place; at the low level's size limit the tiny ones lose their edges, the big one
// keeps its edge.
TEST(Frames, CopiesOfOneMeshDrawTogetherEachInItsPlace) {
    const std::vector<float> xs = {-6.f, -3.f, 0.f, 3.f, 6.f};
    auto scene = [&xs](Scene& s) {
        GameObject* cam = s.CreateGameObject("Camera");
        cam->AddComponent<Camera>()->backgroundColor = Color::FromHex(0xf0f0f0);
        cam->transform()->SetPosition({0, 6, -6});
        cam->transform()->LookAt({0, 0, 0});
        for (float x : xs) {
            GameObject* crate = s.CreateGameObject("Crate");
            crate->transform()->SetPosition({x, 0.f, 0.f});
            AttachModel(*crate, "crate", Color::FromHex(0x2050ff));
        }
        GameObject* big = s.CreateGameObject("BigCrate");
        big->transform()->SetPosition({0.f, 0.f, 6.f});
        big->transform()->SetLocalScale(Vector3(3.f));
        AttachModel(*big, "crate", Color::FromHex(0x2050ff));
    };
    Picture p = Shoot("instanced", {"--size", "320x160", "--frames", "2"}, scene);
    const int calls = RenderStats::Last().drawCalls;
    auto blue = [](const std::array<int, 3>& c) { return c[2] > 120 && c[0] < c[2] / 2; };
    // The edge colour, darker than any face of a crate.
    auto edge = [](const std::array<int, 3>& c) { return c[0] < 40 && c[1] < 40 && c[2] < 45; };
    // The row across the middle of the picture, the big crate behind it near the top.
    const int rowTop = 50, rowBottom = 110;
    std::vector<int> columns;
    for (int x = 0; x < p.width; ++x)
        if (p.Count(x, rowTop, x + 1, rowBottom, blue) > 0) columns.push_back(x);
    int crates = columns.empty() ? 0 : 1;
    for (size_t i = 1; i < columns.size(); ++i)
        if (columns[i] > columns[i - 1] + 2) ++crates;
    EXPECT_EQ(crates, 5) << "five crates side by side";
    EXPECT_LE(calls, 8) << "six crates of one look: a few calls, not one per crate and part";
    const int rowEdges = p.Count(0, rowTop, p.width, rowBottom, edge);
    const int bigEdges = p.Count(0, 0, p.width, rowTop, edge);
    EXPECT_GT(rowEdges, 40);

    RenderQuality::Current().outlineMinPixels = 12.f;  // between the small (~8 px) and the big (~16 px)
    Picture limited = Shoot("instanced-small-edges", {"--size", "320x160", "--frames", "2"}, scene);
    RenderQuality::Current().outlineMinPixels = 0.f;
    EXPECT_GT(limited.Count(0, 0, p.width, rowTop, edge), bigEdges / 2) << "the big crate keeps its edge";
    EXPECT_LT(limited.Count(0, rowTop, p.width, rowBottom, edge), rowEdges / 4)
        << "the small ones lose theirs";
}

// The lit-floor tests' stage: a camera over a black sky looking at the middle, and a sun from the side.
void CameraOverBlack(Scene& s, Vector3 position) {
    GameObject* cam = s.CreateGameObject("Camera");
    cam->AddComponent<Camera>()->backgroundColor = Color::FromHex(0x000000);
    cam->transform()->SetPosition(position);
    cam->transform()->LookAt({0, 0, 0});
}

void AddSun(Scene& s) {
    GameObject* sun = s.CreateGameObject("Sun");
    sun->AddComponent<Light>();
    sun->transform()->SetRotation(Euler(50, -30, 0));
}

// A flat mesh is lit once per draw instead of per pixel: a tilted, stretched floor under two lights,
// half in a box's shadow, must look the same as that floor with one face out of its plane (which keeps
// the per-pixel light).
TEST(Frames, AFlatFloorIsLitLikeOneWithAFaceOutOfPlane) {
    auto scene = [](bool bumped) {
        return [bumped](Scene& s) {
            CameraOverBlack(s, {0, 7, -5});
            AddSun(s);
            GameObject* fill = s.CreateGameObject("Fill");
            fill->AddComponent<Light>()->shadows = false;
            fill->transform()->SetRotation(Euler(35, 150, 0));
            auto mesh = std::make_shared<Mesh>();
            mesh->positions = {{-3, 0, -3}, {3, 0, -3}, {3, 0, 3}, {-3, 0, 3}};
            mesh->colors.assign(4, Color::FromHex(0x705840));
            mesh->indices = {0, 2, 1, 0, 3, 2};
            if (bumped) {
                // A small upright face far outside the view.
                for (Vector3 p : {Vector3(40, 0, 40), Vector3(41, 0, 40), Vector3(40, 1, 40)})
                    mesh->positions.push_back(p);
                mesh->colors.resize(7, Color::FromHex(0x705840));
                for (uint32_t i : {4u, 5u, 6u})
                    mesh->indices.push_back(i);
            }
            mesh->RecalculateNormals();
            mesh->RecalculateBounds();
            // Tilted inside a stretched parent, so the stretch turns the floor's normal.
            GameObject* stretch = s.CreateGameObject("Stretch");
            stretch->transform()->SetLocalScale({1.6f, 1.f, 0.7f});
            GameObject* floor = s.CreateGameObject("Floor", stretch->transform());
            floor->transform()->SetLocalRotation(Euler(20, 15, -10));
            auto* r = floor->AddComponent<MeshRenderer>();
            r->mesh = mesh;
            r->SetSharedMaterial(Material::Make(Color::FromHex(0xffffff)));
            GameObject* box = s.CreateGameObject("Box");
            box->transform()->SetPosition({0.5f, 1.5f, 0});
            box->transform()->SetLocalScale(Vector3(1.5f));
            AttachModel(*box, "crate", Color::FromHex(0x4060ff));
        };
    };
    const std::vector<std::string> args = {"--size", "200x160", "--frames", "2", "--shadows", "on"};
    Picture flat = Shoot("flat-floor", args, scene(false));
    Picture bumped = Shoot("bumped-floor", args, scene(true));
    ASSERT_EQ(flat.px.size(), bumped.px.size());
    // The floor's lit colour is the picture's most common one.
    std::map<std::array<int, 3>, int> counts;
    for (int y = 0; y < flat.height; ++y)
        for (int x = 0; x < flat.width; ++x)
            ++counts[flat.At(x, y)];
    counts.erase({0, 0, 0});
    const auto lit = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                         return a.second < b.second;
                     })->first;
    int differing = 0, floorPixels = 0, shadowPixels = 0;
    for (int y = 0; y < flat.height; ++y)
        for (int x = 0; x < flat.width; ++x) {
            const auto a = flat.At(x, y), b = bumped.At(x, y);
            for (int k = 0; k < 3; ++k)
                if (std::abs(a[k] - b[k]) > 2) {
                    ++differing;
                    break;
                }
            if (std::abs(a[0] - lit[0]) < 4 && std::abs(a[2] - lit[2]) < 4) ++floorPixels;
            if (a[0] < lit[0] * 0.85 && a[0] > lit[0] * 0.3 && a[0] > a[2] + 10) ++shadowPixels;
        }
    EXPECT_GT(lit[0], 60) << "the floor is lit";
    EXPECT_GT(floorPixels, 4000);
    EXPECT_GT(shadowPixels, 100) << "the box's shadow falls on the floor";
    EXPECT_LT(differing, 20);
}

// A level floor of many triangles takes the shadow lookup only where a shadow can reach; the picture
// is the one the per-pixel light gives, shadow included.
TEST(Frames, AFloorTakesShadowsWhereverTheyFallWhenItsFarPartsSkipTheLookup) {
    auto scene = [](bool bumped) {
        return [bumped](Scene& s) {
            CameraOverBlack(s, {0, 9, -6});
            AddSun(s);
            auto mesh = std::make_shared<Mesh>();
            constexpr int kQuads = 20;
            for (int z = 0; z <= kQuads; ++z)
                for (int x = 0; x <= kQuads; ++x)
                    mesh->positions.emplace_back(-8.f + 16.f * x / kQuads, 0.f, -8.f + 16.f * z / kQuads);
            for (uint32_t z = 0; z < kQuads; ++z)
                for (uint32_t x = 0; x < kQuads; ++x) {
                    const uint32_t a = z * (kQuads + 1) + x, b = a + 1, c = a + kQuads + 1, d = c + 1;
                    for (uint32_t i : {a, c, b, b, c, d})
                        mesh->indices.push_back(i);
                }
            if (bumped) {
                // A small upright face far outside the view: the floor is lit per pixel.
                const auto first = static_cast<uint32_t>(mesh->positions.size());
                for (Vector3 p : {Vector3(40, 0, 40), Vector3(41, 0, 40), Vector3(40, 1, 40)})
                    mesh->positions.push_back(p);
                for (uint32_t i : {first, first + 1, first + 2})
                    mesh->indices.push_back(i);
            }
            mesh->colors.assign(mesh->positions.size(), Color::FromHex(0x705840));
            mesh->RecalculateNormals();
            mesh->RecalculateBounds();
            GameObject* floor = s.CreateGameObject("Floor");
            auto* r = floor->AddComponent<MeshRenderer>();
            r->mesh = mesh;
            r->castShadows = false;  // as the arena's ground
            r->SetSharedMaterial(Material::Make(Color::FromHex(0xffffff)));
            for (Vector3 at : {Vector3(-1.f, 1.f, 0.f), Vector3(2.5f, 0.6f, 2.f)}) {
                GameObject* box = s.CreateGameObject("Box");
                box->transform()->SetPosition(at);
                box->transform()->SetLocalScale(Vector3(1.2f));
                AttachModel(*box, "crate", Color::FromHex(0x4060ff));
            }
        };
    };
    const std::vector<std::string> args = {"--size", "200x160", "--frames", "2", "--shadows", "on"};
    const Picture split = Shoot("split-floor", args, scene(false));
    const long skipped = RenderStats::Last().unshadowedTriangles;
    const Picture perPixel = Shoot("per-pixel-floor", args, scene(true));
    const long skippedPerPixel = RenderStats::Last().unshadowedTriangles;
    ASSERT_EQ(split.px.size(), perPixel.px.size());
    // Most of the floor is far from both boxes' shadows; a floor lit per pixel is never split.
    EXPECT_GT(skipped, 400);
    EXPECT_EQ(skippedPerPixel, 0);
    const auto lit = perPixel.At(10, perPixel.height - 10);
    int differing = 0, shadowPixels = 0;
    for (int y = 0; y < split.height; ++y)
        for (int x = 0; x < split.width; ++x) {
            const auto a = split.At(x, y), b = perPixel.At(x, y);
            for (int k = 0; k < 3; ++k)
                if (std::abs(a[k] - b[k]) > 2) {
                    ++differing;
                    break;
                }
            if (b[0] < lit[0] * 0.85 && b[0] > lit[0] * 0.3 && b[0] > b[2] + 10) ++shadowPixels;
        }
    EXPECT_GT(lit[0], 60) << "the floor is lit";
    EXPECT_GT(shadowPixels, 200) << "both boxes cast shadows on the floor";
    EXPECT_LT(differing, 20);
}

// The lit colour of a face is what its lights give it, worked out here from the lights' values, on a
// floor lit as one face per draw and on one lit per pixel; outside the safe circle the zone's tint
// lies over it. Guards the way these values reach the pixels.
TEST(Frames, ALitFloorShowsTheColourItsLightsGiveItAndTheZoneTintOutsideTheCircle) {
    const Color paint = Color::FromHex(0x806040), sunColor{1.f, 0.9f, 0.8f, 1.f},
                fillColor{0.6f, 0.7f, 1.f, 1.f};
    const Color sky{0.3f, 0.35f, 0.4f, 1.f};
    const float sunIntensity = 0.8f, fillIntensity = 0.3f;
    Vector3 sunDir, fillDir;
    auto scene = [&](bool perPixel) {
        return [&, perPixel](Scene& s) {
            CameraOverBlack(s, {0, 8, -0.5f});
            GameObject* sunObject = s.CreateGameObject("Sun");
            Light* sun = sunObject->AddComponent<Light>();
            sun->color = sunColor;
            sun->intensity = sunIntensity;
            sun->ambient = sky;
            sun->groundAmbient = Color{0.1f, 0.1f, 0.05f, 1.f};
            sun->shadows = false;
            sunObject->transform()->SetRotation(Euler(50, -30, 0));
            GameObject* fillObject = s.CreateGameObject("Fill");
            Light* fill = fillObject->AddComponent<Light>();
            fill->color = fillColor;
            fill->intensity = fillIntensity;
            fill->shadows = false;
            fillObject->transform()->SetRotation(Euler(35, 150, 0));
            sunDir = sun->direction();
            fillDir = fill->direction();
            auto mesh = std::make_shared<Mesh>();
            mesh->positions = {{-6, 0, -6}, {6, 0, -6}, {6, 0, 6}, {-6, 0, 6}};
            mesh->indices = {0, 2, 1, 0, 3, 2};
            if (perPixel) {
                // An upright face far outside the view: the floor is no longer lit once per draw.
                for (Vector3 p : {Vector3(40, 0, 40), Vector3(41, 0, 40), Vector3(40, 1, 40)})
                    mesh->positions.push_back(p);
                for (uint32_t i : {4u, 5u, 6u})
                    mesh->indices.push_back(i);
            }
            mesh->colors.assign(mesh->positions.size(), paint);
            mesh->RecalculateNormals();
            mesh->RecalculateBounds();
            GameObject* floor = s.CreateGameObject("Floor");
            auto* r = floor->AddComponent<MeshRenderer>();
            r->mesh = mesh;
            r->SetSharedMaterial(Material::Make(Color::FromHex(0xffffff)));
        };
    };
    ZoneTint& zone = ZoneTint::Current();
    const ZoneTint before = zone;
    zone.enabled = true;
    zone.radius = 2.f;
    zone.color = {1.f, 0.2f, 0.6f, 0.4f};
    const std::vector<std::string> args = {"--size", "160x120", "--frames", "2", "--shadows", "off"};
    const Picture flat = Shoot("lit-floor-flat", args, scene(false));
    const Picture perPixel = Shoot("lit-floor-per-pixel", args, scene(true));
    zone = before;

    const auto share = [](Color c, float intensity, const Vector3& dir) {
        return Vector3(c.r, c.g, c.b) * (std::max(glm::dot(vec3::up, -Normalized(dir)), 0.f) * intensity);
    };
    // Facing straight up: the sky's ambient alone, both lights by their angle to the floor.
    const Vector3 light = Vector3(sky.r, sky.g, sky.b) + share(sunColor, sunIntensity, sunDir) +
                          share(fillColor, fillIntensity, fillDir);
    const Vector3 paint8 =
        Vector3(std::round(paint.r * 255.f), std::round(paint.g * 255.f), std::round(paint.b * 255.f)) /
        255.f;
    const Vector3 inside = glm::min(paint8 * light, Vector3(1.f));
    const Vector3 outside = glm::mix(inside, Vector3(1.f, 0.2f, 0.6f), 0.4f);
    const auto near = [](const std::array<int, 3>& c, const Vector3& want) {
        for (int k = 0; k < 3; ++k)
            if (std::abs(c[k] - static_cast<int>(std::lround(want[k] * 255.f))) > 3) return false;
        return true;
    };
    for (const Picture* p : {&flat, &perPixel}) {
        const int all = p->width * p->height;
        const int in = p->Count(0, 0, p->width, p->height, [&](auto c) { return near(c, inside); });
        const int out = p->Count(0, 0, p->width, p->height, [&](auto c) { return near(c, outside); });
        const auto centre = p->At(p->width / 2, p->height / 2), corner = p->At(2, 2);
        EXPECT_GT(in, all / 20) << (p == &flat ? "flat" : "per pixel") << ": centre " << centre[0] << ","
                                << centre[1] << "," << centre[2];
        EXPECT_GT(out, all / 3) << (p == &flat ? "flat" : "per pixel") << ": corner " << corner[0] << ","
                                << corner[1] << "," << corner[2];
        EXPECT_GT(in + out, all * 9 / 10) << "the floor fills the picture in two colours";
    }
}

// A pooled effect and a guide line on dark ground: billboards and lines reach the picture.
TEST(Frames, EffectsAndGuideLinesDraw) {
    Picture p = Shoot("effects", {"--size", "320x240", "--frames", "4"}, [](Scene& scene) {
        GameObject* cam = scene.CreateGameObject("Camera");
        cam->AddComponent<Camera>()->backgroundColor = Color::FromHex(0x101010);
        cam->transform()->SetPosition({0, 4, -6});
        cam->transform()->LookAt({0, 0, 0});
        GameObject* services = scene.CreateGameObject("Services");
        services->AddComponent<Utils>();
        auto* pm = services->AddComponent<ParticleManager>();
        pm->particles = LoadEffectCatalogue(std::string(TD_DATA_DIR_DEFAULT) + "/effects.json");
        ParticleManager::SpawnEffect("carDestroyedZone", {-1.5f, 1.f, 0.f});
        auto* line = scene.CreateGameObject("Guide")->AddComponent<LineRenderer>();
        line->positions = {{1.f, 0.f, -2.f}, {1.f, 0.f, 2.f}};
        line->width = 0.6f;
        line->color = Color::FromHex(0x40c0ff);
    });
    auto pink = [](const std::array<int, 3>& c) { return c[0] > 150 && c[2] > 80 && c[1] < c[0] - 40; };
    auto blue = [](const std::array<int, 3>& c) { return c[2] > 200 && c[1] > 150 && c[0] < 100; };
    EXPECT_GT(p.Count(0, 0, 160, 240, pink), 100) << "the effect's particles on the left";
    EXPECT_EQ(p.Count(200, 0, 320, 240, pink), 0);
    EXPECT_GT(p.Count(160, 0, 320, 240, blue), 300) << "the line on the right";
}

// Records the moments the program goes through while leaving.
struct Moments : Component {
    static inline std::vector<std::string> seen;
    int frame = 0;
    int closeAt = 3;
    bool bySignal = false;
    void Update() override {
        if (++frame != closeAt) return;
        if (bySignal)
            std::raise(SIGTERM);
        else
            RequestWindowClose();
    }
    void OnApplicationPause(bool paused) override { seen.push_back(paused ? "pause" : "resume"); }
    void OnApplicationQuit() override { seen.push_back("quit"); }
};

TEST(Frames, ClosingOrTerminatingPausesBeforeQuitting) {
    for (bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "close");
        Moments::seen.clear();
        std::vector<std::string> args = {"--size", "64x64"};
        if (!Windowed()) args.push_back("--offscreen");
        ParseResult parsed = ParseCommandLine(args);
        int rc = RunWindowed(parsed.options, TD_DATA_DIR_DEFAULT, [&](Scene& scene) {
            scene.CreateGameObject("Camera")->AddComponent<Camera>();
            auto* m = scene.CreateGameObject("m")->AddComponent<Moments>();
            m->bySignal = bySignal;
        });
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(Moments::seen, (std::vector<std::string>{"pause", "quit"}));
    }
}

std::string RunDemo(const std::string& env, const std::string& args, int& status) {
    std::string cmd = env + " " + TD_WINDOW_DEMO + " " + args + " 2>&1";
    FILE* f = popen(cmd.c_str(), "r");
    std::string out;
    char buf[512];
    while (f && fgets(buf, sizeof buf, f))
        out += buf;
    int rc = f ? pclose(f) : -1;
    status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

TEST(Program, WithoutOpenGL33ItSaysSoAndExitsWithOne) {
    if (Windowed()) GTEST_SKIP() << "checked offscreen";
    int status = 0;
    std::string out = RunDemo("MESA_GL_VERSION_OVERRIDE=3.0", "--offscreen --frames 1", status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("OpenGL 3.3"), std::string::npos) << out;
    EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
    out = RunDemo("env -u DISPLAY SDL_VIDEODRIVER=dummy", "--frames 1", status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("tether-derby: "), std::string::npos) << out;
}

TEST(Program, BenchmarkFlagPrintsFrameTimes) {
    if (Windowed()) GTEST_SKIP() << "checked offscreen";
    int status = 0;
    std::string out = RunDemo("", "--offscreen --size 320x180 --bench-frames 5", status);
    ASSERT_EQ(status, 0) << out;
    auto start = out.find('{');
    ASSERT_NE(start, std::string::npos) << out;
    auto j = nlohmann::json::parse(out.substr(start, out.find('}', start) - start + 1), nullptr, false);
    ASSERT_TRUE(j.is_object()) << out;
    EXPECT_EQ(j["frames"], 5);
    EXPECT_GT(j["median_ms"].get<double>(), 0.0);
    EXPECT_GE(j["p99_ms"].get<double>(), j["median_ms"].get<double>());
    EXPECT_GT(j["rss_kb"].get<long>(), 0);
    // Every pass has its figure, and together they account for most of the frame.
    double passes = 0;
    for (const char* pass : {"previews", "prepare", "shadow", "opaque", "outline", "lines", "transparent",
                             "particles", "scale_copy", "layer_2d", "present"}) {
        const std::string key = std::string("pass_") + pass + "_ms";
        ASSERT_TRUE(j.contains(key)) << key << " missing: " << out;
        passes += j[key].get<double>();
    }
    EXPECT_GT(passes, 0.0);
    // Start-up says where its time went, and its phases fit inside the whole.
    double phases = 0;
    for (const char* phase : {"window", "shaders", "font_atlas", "first_frame_logic", "first_frame_draw"}) {
        const std::string key = std::string("startup_") + phase + "_ms";
        ASSERT_TRUE(j.contains(key)) << key << " missing: " << out;
        phases += j[key].get<double>();
    }
    EXPECT_GT(phases, 0.0);
    EXPECT_LE(phases, j["startup_ms"].get<double>() + 0.5);
    EXPECT_GE(j["process_startup_ms"].get<double>(), j["startup_ms"].get<double>() - 10.0);
    EXPECT_EQ(RunDemo("", "--offscreen --size 12", status).find("--size"),
              0u + std::string("tether-derby: ").size());
    EXPECT_EQ(status, 2);
}

// Window only: losing the focus is the pause moment, getting it back the resume.
TEST(Windowed, FocusLossPausesAndRegainResumes) {
    if (!Windowed()) GTEST_SKIP() << "needs a display (runs under xvfb-run)";
    Moments::seen.clear();
    struct Focus : Component {
        int frame = 0;
        void Update() override {
            ++frame;
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            if (frame == 2)
                e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
            else if (frame == 4)
                e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
            else if (frame == 6)
                e.window.event = SDL_WINDOWEVENT_CLOSE;
            else
                return;
            SDL_PushEvent(&e);
        }
    };
    ParseResult parsed = ParseCommandLine({"--size", "64x64"});
    int rc = RunWindowed(parsed.options, TD_DATA_DIR_DEFAULT, [](Scene& scene) {
        scene.CreateGameObject("Camera")->AddComponent<Camera>();
        auto* m = scene.CreateGameObject("m")->AddComponent<Moments>();
        m->closeAt = -1;
        scene.CreateGameObject("f")->AddComponent<Focus>();
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Moments::seen, (std::vector<std::string>{"pause", "resume", "pause", "quit"}));
}

// Window only: F11 goes to borderless full screen (the whole virtual display), Alt+Enter comes back.
// Each key is sent once the window system answered the one before, within a generous frame budget.
TEST(Windowed, F11AndAltEnterToggleFullScreen) {
    if (!Windowed()) GTEST_SKIP() << "needs a display (runs under xvfb-run)";
    static std::vector<int> widths;
    widths.clear();
    struct Keys : Component {
        int frame = 0, stage = 0;
        void Update() override {
            ++frame;
            int w = Screen::width();
            if (widths.empty() || widths.back() != w) widths.push_back(w);
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            if (stage == 0 && frame == 3) {
                e.key.keysym.sym = SDLK_F11;
            } else if (stage == 1 && w == 1280) {
                e.key.keysym.sym = SDLK_RETURN;
                e.key.keysym.mod = KMOD_LALT;
            } else {
                if ((stage == 2 && w == 320) || frame > 240) RequestWindowClose();
                return;
            }
            ++stage;
            SDL_PushEvent(&e);
        }
    };
    RenderQuality::Current().frameRateCap = 60;
    ParseResult parsed = ParseCommandLine({"--size", "320x200"});
    int rc = RunWindowed(parsed.options, TD_DATA_DIR_DEFAULT, [](Scene& scene) {
        scene.CreateGameObject("Camera")->AddComponent<Camera>();
        scene.CreateGameObject("k")->AddComponent<Keys>();
    });
    RenderQuality::Current().frameRateCap = 0;
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(widths, (std::vector<int>{320, 1280, 320})) << "full screen covers the 1280 x 720 display";
}

// The window's context comes up after its driver was loaded on a worker: its first frame is the same
// picture as one drawn without any window.
TEST(Windowed, TheFirstFrameInAWindowIsTheOffscreenOne) {
    if (!Windowed()) GTEST_SKIP() << "needs a display (runs under xvfb-run)";
    auto first = [](const std::string& name, bool offscreen) {
        std::vector<std::string> args = {"--size", "480x270",      "--frames",
                                         "1",      "--screenshot", Artifact(name)};
        if (offscreen) args.push_back("--offscreen");
        ParseResult parsed = ParseCommandLine(args);
        EXPECT_EQ(RunWindowed(parsed.options, TD_DATA_DIR_DEFAULT, Demo()), 0);
        Picture p;
        EXPECT_TRUE(gl::ReadPng(Artifact(name), p.width, p.height, p.px)) << name;
        return p;
    };
    const Picture window = first("first-frame-window.png", false);
    const Picture offscreen = first("first-frame-offscreen.png", true);
    ASSERT_EQ(window.width, 480);
    ASSERT_EQ(window.px.size(), offscreen.px.size());
    EXPECT_LT(PixelsApart(window, offscreen), window.width * window.height / 200)
        << "the window's first frame differs";
    auto red = [](const std::array<int, 3>& c) { return c[0] > 150 && c[1] < 90 && c[2] < 90; };
    EXPECT_GT(window.Count(180, 90, 300, 180, red), 50) << "no car in the window's first frame";
}

TEST(Windowed, DemoSceneAndResizeInAWindow) {
    if (!Windowed()) GTEST_SKIP() << "needs a display (runs under xvfb-run)";
    Picture p = Shoot("demo", {"--size", "640x360", "--frames", "3"}, Demo());
    ASSERT_EQ(p.width, 640);
    auto red = [](const std::array<int, 3>& c) { return c[0] > 150 && c[1] < 90 && c[2] < 90; };
    EXPECT_GT(p.Count(240, 120, 400, 240, red), 100);
    Picture wide = Shoot("ball-resized", {"--size", "300x300", "--frames", "8"}, Ball(2, 480, 240));
    EXPECT_EQ(wide.width, 480);
    EXPECT_NEAR(BallAspect(wide), 1.f, 0.06f);
}

}  // namespace
}  // namespace td
