// The CPU side of drawing: rich-text markup, screen-edge markers, the 2D queue, particles and meshes.
#include <gtest/gtest.h>

#include "platform/render.h"

namespace td {
namespace {

// Flattens the runs into one string so a case can be compared at a glance. A run with a sprite
// index of 0 or more is written as that index in brackets, so sprite 0 reads "[0]"; a negative
// index marks a text run. Colour, size and newline are lost here and need checks of their own.
std::string Joined(const std::vector<RichTextRun>& runs) {
    std::string out;
    for (const auto& r : runs)
        out += r.sprite >= 0 ? "[" + std::to_string(r.sprite) + "]" : r.text;
    return out;
}

TEST(RichText, TagsBecomeRunsAndBrokenTagsStayText) {
    struct Case {
        const char* text;
        const char* shown;
        size_t runs;
    };
    // The run count is checked beside the joined text, which would not show a stray empty run:
    // "<color=white>3" must give exactly one run, so an opening tag adds none by itself. A
    // malformed tag stays inside the text around it and does not split it.
    const Case cases[] = {
        {"+5<sprite=0>", "+5[0]", 2},
        {"<sprite=1> x2", "[1] x2", 2},
        {"<size=130%>BIG</size> small", "BIG small", 2},
        {"<color=#FF0000>red</color> plain", "red plain", 2},
        {"<color=white>3", "3", 1},
        {"<color=#12345>x", "<color=#12345>x", 1},  // not a colour: shown as typed
        {"<sprite=a>", "<sprite=a>", 1},
        {"a < b > c", "a < b > c", 1},
        {"<unknown>", "<unknown>", 1},
        {"<size=130%", "<size=130%", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto runs = ParseRichText(c.text, Color{});
        EXPECT_EQ(Joined(runs), c.shown);
        EXPECT_EQ(runs.size(), c.runs);
    }
}

TEST(RichText, ColoursAndSizesNestAndUnwind) {
    // Each change of style or line starts a run, so this gives a, b, c, d, e and f.
    auto runs = ParseRichText("a<color=#00FF00>b<size=130%>c</size>d</color>e\nf", Color{});
    ASSERT_EQ(runs.size(), 6u);
    EXPECT_EQ(runs[0].color, Color{});
    EXPECT_EQ(runs[1].color, Color::FromHex(0x00ff00));
    // The inner size tag leaves the outer colour in force: "c" is both 1.3 times as large and
    // green.
    EXPECT_FLOAT_EQ(runs[2].sizeFactor, 1.3f);
    EXPECT_EQ(runs[2].color, Color::FromHex(0x00ff00));
    EXPECT_FLOAT_EQ(runs[3].sizeFactor, 1.f);
    EXPECT_EQ(runs[4].color, Color{});
    // The break belongs to the run after it, so "f" carries the flag and its text holds no newline
    // character.
    EXPECT_FALSE(runs[4].newline);
    EXPECT_TRUE(runs[5].newline);
    EXPECT_EQ(runs[5].text, "f");
    // Closing more than was opened is harmless.
    EXPECT_EQ(Joined(ParseRichText("</color></size>x", Color{})), "x");
}

TEST(ScreenMarker, ArrowSitsAtTheEdgeAndPointsAtTheTarget) {
    const int W = 1280, H = 720;
    struct Case {
        Vector3 viewport;
        bool seen;
        Vector2 anchor;
        float degrees;
    };
    // Anchors are in pixels from the top left. An arrow sits at 95 % of the way from the centre to
    // the edge: 640 + 608 = 1248 at the right, 360 - 342 = 18 at the top.
    const Case cases[] = {
        {{0.5f, 0.5f, 5.f}, true, {640.f, 360.f}, 0.f},
        {{1.03f, 0.5f, 5.f}, true, {640.f + 640.f * 0.95f, 360.f}, 0.f},    // within the 5 % margin
        {{2.0f, 0.5f, 5.f}, false, {640.f + 640.f * 0.95f, 360.f}, 0.f},    // straight right
        {{0.5f, 3.0f, 5.f}, false, {640.f, 360.f - 360.f * 0.95f}, -90.f},  // above: rows run down
        {{-1.0f, 0.5f, 5.f}, false, {640.f - 640.f * 0.95f, 360.f}, 180.f},
        {{0.5f, 0.5f, -5.f}, false, {640.f + 640.f * 0.95f, 360.f}, 0.f},  // behind the camera
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.viewport.x << "," << c.viewport.y << "," << c.viewport.z);
        ScreenMarker m = ScreenMarker::ForViewport(c.viewport, W, H);
        EXPECT_EQ(m.seen, c.seen);
        // Skips the dead-centre case, which has no direction from the centre to check. The point
        // at 1.03 is seen as well, but its anchor and angle are still compared.
        if (c.seen && c.viewport.x == 0.5f) continue;
        EXPECT_NEAR(m.anchor.x, c.anchor.x, 0.01f);
        EXPECT_NEAR(m.anchor.y, c.anchor.y, 0.01f);
        // Both angles are brought into 0 to 360 first, so -90 and 270 count as the same direction.
        EXPECT_NEAR(std::fmod(m.degrees + 360.f, 360.f), std::fmod(c.degrees + 360.f, 360.f), 0.01f);
        // The size follows both window sides: (1280 + 720) / 100 = 20 pixels.
        EXPECT_FLOAT_EQ(m.halfSize, (W + H) / 100.f);
    }
}

TEST(ScreenMarker, OffScreenPointsQueueAnArrowForTheFrame) {
    // The queue is static and shared by the tests, so leftovers would upset the counts below.
    Draw2D::Clear();
    Scene scene;
    GameObject* cam = scene.CreateGameObject("Camera");
    cam->AddComponent<Camera>();
    EXPECT_TRUE(ScreenMarker::Draw({0, 0, 10}).seen);
    EXPECT_TRUE(Draw2D::Commands().empty());
    // With the camera left at its default transform, 100 units sideways at a depth of 10 is about
    // 84 degrees off its axis.
    EXPECT_FALSE(ScreenMarker::Draw({100, 0, 10}).seen);
    ASSERT_EQ(Draw2D::Commands().size(), 1u);
    EXPECT_EQ(Draw2D::Commands()[0].kind, Draw2D::Command::Kind::Sprite);
    EXPECT_EQ(Draw2D::Commands()[0].sprite, static_cast<int>(Draw2D::Sprite::Arrow));
    Draw2D::Clear();
}

TEST(Draw2DLayer, ClipsStayAroundTheirCallsWhenOrdersAreSorted) {
    // A scrolling list's clip on a dialog canvas, then name tags queued for behind every canvas:
    // the tags must not land inside the clip and the rows must not leave it.
    Draw2D::Clear();
    using Kind = Draw2D::Command::Kind;
    // The last argument is the order. The calls come as 1, 3, 3, 3, 3, 2, -1000, so sorting has to
    // move the last two in front of the clip.
    Draw2D::Quad({0, 0, 9, 9}, {}, 1);
    Draw2D::PushClip({0, 0, 5, 5}, 3);
    Draw2D::Quad({1, 1, 1, 1}, {}, 3);
    Draw2D::Quad({2, 2, 1, 1}, {}, 3);
    Draw2D::PopClip(3);
    Draw2D::Quad({0, 0, 1, 1}, {}, 2);
    Draw2D::Text("tag", {0, 0}, TextStyle{}, -1000);
    const std::vector<Draw2D::Command> cmds = Draw2D::InDrawOrder();
    ASSERT_EQ(cmds.size(), 7u);
    // Clip commands carry an order like the quads do. Sorting must therefore be stable: push, two
    // rows and pop all have order 3, and only their call order keeps the rows inside.
    const Kind kinds[] = {Kind::Text, Kind::Quad, Kind::Quad,   Kind::PushClip,
                          Kind::Quad, Kind::Quad, Kind::PopClip};
    const int orders[] = {-1000, 1, 2, 3, 3, 3, 3};
    for (size_t i = 0; i < cmds.size(); ++i) {
        EXPECT_EQ(cmds[i].kind, kinds[i]) << i;
        EXPECT_EQ(cmds[i].order, orders[i]) << i;
    }
    // The first row has x = 1 and the second x = 2, so swapped rows would show here.
    EXPECT_FLOAT_EQ(cmds[4].rect.x, 1.f) << "call order kept within an order";
    Draw2D::Clear();
}

// An opaque panel's shadow and border are drawn only around its inside, which the fill covers; a
// panel that is fading in shows what lies under it, so it keeps the whole shadow.
TEST(Draw2DLayer, AnOpaquePanelDrawsNoShadowOrBorderUnderItsInside) {
    PanelStyle style;
    style.radius = 10.f;
    style.borderWidth = 2.f;
    style.borderColor = {1.f, 1.f, 1.f, 0.5f};
    style.shadowBlur = 8.f;
    style.shadowOffset = {0.f, 4.f};
    const Rect panel{100.f, 100.f, 400.f, 300.f};
    auto area = [](const std::vector<Draw2D::Command>& cmds) {
        float sum = 0.f;
        for (const auto& c : cmds)
            sum += c.rect.width * c.rect.height;
        return sum;
    };
    Draw2D::Clear();
    Draw2D::Panel(panel, style);
    const std::vector<Draw2D::Command> opaque = Draw2D::Commands();
    // The fill is the last quad; everything before it stays off the panel's inside.
    ASSERT_GT(opaque.size(), 3u);
    // The panel inset by 12 on each side, the radius of 10 plus the border of 2: 100 + 12 = 112
    // and 400 - 24 = 376.
    const Rect inside{112.f, 112.f, 376.f, 276.f};
    // Stops one short of the end to leave out the fill, which does cover the inside.
    for (size_t i = 0; i + 1 < opaque.size(); ++i) {
        const Rect& r = opaque[i].rect;
        // The comparisons are strict, so a strip that merely touches the inside does not count as
        // overlapping.
        const bool overlaps = r.x < inside.x + inside.width && r.x + r.width > inside.x &&
                              r.y < inside.y + inside.height && r.y + r.height > inside.y;
        EXPECT_FALSE(overlaps) << "quad " << i;
        // Every strip keeps the rounded shape of the whole shadow or border.
        EXPECT_GT(opaque[i].shape.width, 300.f);
        // The shape's width tells the two apart: the shadow is 400 + 2 * 8 = 416 wide with radius
        // 10 + 8 = 18, the border 400 wide with the panel's own radius.
        EXPECT_EQ(opaque[i].radius, opaque[i].shape.width > 400.f ? 18.f : 10.f);
    }
    // The hole cut from both is the panel inset by 11 on each side, hence 378 by 278.
    const float shadowArea = (400.f + 16.f) * (300.f + 16.f), inner = 378.f * 278.f;
    // Shadow ring, border ring and fill add up to 26372 + 14916 + 117216 = 158504. Strips that
    // overlapped each other or left gaps would change the sum.
    EXPECT_NEAR(area(opaque), shadowArea - inner + 400.f * 300.f - inner + 396.f * 296.f, 1.f);

    // A see-through fill turns the cutting off. A shape width of 0 then marks a quad that is not a
    // strip of something larger.
    style.top.a = style.bottom.a = 0.5f;
    Draw2D::Clear();
    Draw2D::Panel(panel, style);
    ASSERT_EQ(Draw2D::Commands().size(), 3u) << "shadow, border and fill, each whole";
    EXPECT_EQ(Draw2D::Commands()[0].shape.width, 0.f);
    Draw2D::Clear();
}

TEST(Particles, BurstsAgeAndDie) {
    Scene scene;
    GameObject* go = scene.CreateGameObject("fx");
    go->transform()->SetPosition({0, 5, 0});
    // The settings have to be in place before EndConstruction, because the burst is counted right
    // after it without a frame or a Play call.
    scene.BeginConstruction();
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->settings.burst = 12;
    ps->settings.lifetime = 0.5f;
    // Without jitter all particles share one lifetime, so all twelve live at 0.25 s and none at
    // 0.55 s.
    ps->settings.lifetimeJitter = 0.f;
    ps->settings.gravity = {0, -10, 0};
    scene.EndConstruction();
    ASSERT_EQ(ps->particles().size(), 12u);
    for (const auto& p : ps->particles())
        EXPECT_EQ(p.position, Vector3(0, 5, 0));
    ps->Simulate(0.25f);
    EXPECT_EQ(ps->particles().size(), 12u);
    float meanY = 0.f;
    for (const auto& p : ps->particles())
        meanY += p.position.y / 12.f;
    EXPECT_LT(meanY, 5.f) << "gravity pulls them down";
    ps->Simulate(0.3f);
    EXPECT_TRUE(ps->particles().empty());
}

TEST(Particles, EffectsShareOneBudgetAndGiveItBackWhenTheyEnd) {
    Scene scene;
    RenderQuality& quality = RenderQuality::Current();
    // The quality settings outlive this test, so the old budget is kept and put back at the end.
    const int oldBudget = quality.maxParticles;
    quality.maxParticles = 30;
    // The live count spans all systems, so the totals below are taken relative to this start.
    const int before = ParticleSystem::LiveParticles();
    scene.BeginConstruction();
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 3; ++i) {
        auto* ps = scene.CreateGameObject("fx")->AddComponent<ParticleSystem>();
        ps->settings.burst = 20;
        ps->settings.lifetime = 0.5f;
        ps->settings.lifetimeJitter = 0.f;
        systems.push_back(ps);
    }
    scene.EndConstruction();
    // The first burst fits, the second is cut at the budget, the third gets nothing.
    EXPECT_EQ(systems[0]->particles().size(), 20u);
    EXPECT_EQ(systems[1]->particles().size(), 10u);
    EXPECT_TRUE(systems[2]->particles().empty());
    EXPECT_EQ(ParticleSystem::LiveParticles() - before, 30);
    // Particles that died leave room for the next burst; a replayed or destroyed effect returns its own.
    systems[0]->Simulate(0.6f);
    EXPECT_EQ(ParticleSystem::LiveParticles() - before, 10);
    systems[2]->Play();
    EXPECT_EQ(systems[2]->particles().size(), 20u);
    // The budget is full again at 10 + 20 = 30. The replay gets its ten only because its old
    // particles are given up before room is measured.
    systems[1]->Play();
    EXPECT_EQ(systems[1]->particles().size(), 10u) << "its own ten went back to the budget first";
    scene.DestroyImmediate(systems[2]->gameObject());
    EXPECT_EQ(ParticleSystem::LiveParticles() - before, 10);
    quality.maxParticles = oldBudget;
}

TEST(MeshData, ValidityAndNormals) {
    Mesh m;
    m.positions = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    m.indices = {0, 1, 2};
    EXPECT_TRUE(m.IsValid());
    m.RecalculateNormals();
    // (0, 0, 1) x (1, 0, 0) = (0, 1, 0), so this winding faces up.
    EXPECT_EQ(m.normals[0], Vector3(0, 1, 0)) << "cross(b - a, c - a) is the front";
    // Three positions allow indices 0 to 2, so 3 is out of range.
    m.indices = {0, 1, 3};
    EXPECT_FALSE(m.IsValid());
    // Two indices do not make up a whole triangle.
    m.indices = {0, 1};
    EXPECT_FALSE(m.IsValid());
    // The good indices come back so that only the colour count, one for three positions, can fail
    // the check.
    m.indices = {0, 1, 2};
    m.colors = {Color{}};
    EXPECT_FALSE(m.IsValid());
}

}  // namespace
}  // namespace td

namespace td {
namespace {

TEST(NullRenderer, HeadlessFramesForgetTheir2DCommands) {
    Draw2D::Clear();
    Scene scene;
    InstallNullRenderer(scene);
    Engine engine(scene);
    Draw2D::Quad({0, 0, 10, 10}, Color{});
    // Shows that the quad was really queued, so the empty queue afterwards is the frame's doing.
    EXPECT_EQ(Draw2D::Commands().size(), 1u);
    engine.Frame(0.02);
    EXPECT_TRUE(Draw2D::Commands().empty());
}

}  // namespace
}  // namespace td

namespace td {
namespace {

TEST(CameraTarget, APreviewCameraIsNeverTheMainCamera) {
    Scene scene;
    GameObject* preview = scene.CreateGameObject("Preview");
    // At this depth the preview would be chosen as main if it had no target, as the last check
    // shows.
    preview->AddComponent<Camera>()->depth = -10;
    preview->AddComponent<CameraTarget>()->target = std::make_shared<RenderTexture>();
    GameObject* main = scene.CreateGameObject("Main");
    Camera* cam = main->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), cam);
    // Disabling the component is enough to make the preview an ordinary camera again; the texture
    // stays set.
    preview->GetComponent<CameraTarget>()->SetEnabled(false);
    EXPECT_EQ(Camera::main(), preview->GetComponent<Camera>());
}

}  // namespace
}  // namespace td
