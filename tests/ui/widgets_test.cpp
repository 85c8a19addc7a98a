// Small widgets and the screen-shape adaptation behave as a player sees them.
#include <gtest/gtest.h>

#include "foundation/e.h"
#include "ui/ui_test_support.h"
#include "ui/widgets/normalize_scroll_position.h"
#include "ui/widgets/progress_bars.h"
#include "ui/widgets/screen_adaptation.h"
#include "ui/widgets/ui_moving_object.h"
#include "ui/widgets/ui_pulse.h"

namespace td {
namespace {

using uitest::UiScene;

// Each test builds its widgets on the base scene's canvas and steps frames by hand, reading the
// results from transforms and images. The notch source is set without any instance, so it would
// outlive the test that installed it. The base teardown does not reset it, which is why this one
// does.
class WidgetTest : public UiScene {
  protected:
    void TearDown() override {
        NotchOffset::SetSource(nullptr);
        UiScene::TearDown();
    }
};

TEST_F(WidgetTest, ASwitchSlidesToItsValueFlipsOnATapAndFollowsADrag) {
    GameObject* go = Box("music", {500, 500}, {200, 80});
    auto* bar = go->AddComponent<Scrollbar>();
    GameObject* handle = Box("handle", {0, 0}, {0, 0}, true, go);
    bar->handleRect = handle->GetComponent<RectTransform>();
    SpritePtr onPicture = Sprite::Builtin(Draw2D::Sprite::Circle, "on");
    SpritePtr offPicture = Sprite::Builtin(Draw2D::Sprite::Arrow, "off");
    auto* sw = go->AddComponent<Switch>();
    sw->on = onPicture;
    sw->off = offPicture;
    std::vector<bool> changes;
    sw->onValueChanged.AddListener([&](bool v) { changes.push_back(v); });
    Frames(1);
    // One frame with no input is enough for the switch to put its off picture on the Image that
    // Box added to the same object.
    EXPECT_TRUE(go->GetComponent<Image>()->sprite == offPicture);

    Tap({500, 500});
    EXPECT_TRUE(sw->value);
    // 3.5 bar lengths per second: the handle needs 1/3.5 s to cross. It starts in the frame of the
    // tap's release.
    RunFor(0.15);
    // RunFor(0.15) steps 9 frames and the release frame adds one: 10/60 s * 3.5 = 0.583, just past
    // the middle.
    EXPECT_NEAR(bar->value, (0.15f + 1.f / 60.f) * 3.5f, 1e-3f);
    EXPECT_TRUE(go->GetComponent<Image>()->sprite == onPicture) << "past the middle it shows on";
    // Twelve more frames would carry the value to about 1.28, so the exact 1 below also shows that
    // it stops at the end.
    RunFor(0.2);
    EXPECT_FLOAT_EQ(bar->value, 1.f);
    EXPECT_NEAR(bar->handleRect->ScreenRect().max.x, 600.f, 1e-3f) << "the handle sits at the right end";

    // Dragging the handle two thirds back and letting go there turns it off; a drag is no tap.
    Drag({560, 500}, {480, 500}, 4);
    EXPECT_FALSE(sw->value);
    EXPECT_LT(bar->value, 0.5f);
    // 0.35 s at 3.5 lengths per second covers 1.2 lengths, enough to reach 0 from wherever the
    // drag let go.
    RunFor(0.35);
    EXPECT_FLOAT_EQ(bar->value, 0.f);
    // One entry for the tap and one for the drag: the slide between the ends reports nothing of
    // its own. This is checked before Swap() flips the value again.
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    sw->Swap();
    EXPECT_TRUE(sw->value);
}

TEST_F(WidgetTest, ProgressBarsShowTheirFraction) {
    GameObject* ring = Box("ring", {500, 500}, {200, 200});
    auto* fill = ring->GetComponent<Image>();
    fill->type = Image::Type::Filled;
    GameObject* dotArm = Box("dotArm", {100, 100}, {200, 200}, false, ring);  // turns about the centre
    GameObject* dot = Box("dot", {100, 190}, {20, 20}, true, dotArm);         // at the top of the ring
    auto* bar = ring->AddComponent<CircularProgressBar>();
    bar->fillImage = fill;
    bar->targetDot = dotArm;
    struct Case {
        float value, fill;
        Vector2 dotAt;
    };
    // The ring spans 400..600 on both axes, so the dot starts 90 above its centre at (500, 590). A
    // quarter turn clockwise puts it at (590, 500). 1.7 is held to 1, a full turn that brings the
    // dot back to the top.
    const Case cases[] = {{0.f, 0.f, {500, 590}},
                          {0.25f, 0.25f, {590, 500}},
                          {0.5f, 0.5f, {500, 410}},
                          {1.7f, 1.f, {500, 590}}};
    for (const Case& c : cases) {
        bar->value = c.value;
        Frames(1);
        EXPECT_FLOAT_EQ(fill->fillAmount, c.fill);
        Vector2 at = dot->GetComponent<RectTransform>()->ScreenRect().center();
        EXPECT_NEAR(at.x, c.dotAt.x, 0.05f) << c.value;
        EXPECT_NEAR(at.y, c.dotAt.y, 0.05f) << c.value;
    }

    GameObject* track = Box("track", {500, 200}, {400, 40});
    GameObject* fg = Box("fg", {200, 20}, {400, 40}, true, track);
    auto* linear = track->AddComponent<LinearProgressBar>();
    linear->progressFg = fg->GetComponent<RectTransform>();
    // Pairs of value and expected x. The foreground slides left by the missing part of its 400
    // width: 0.25 gives (0.25 - 1) * 400 = -300. Values outside 0..1 end at the nearer limit.
    const float values[][2] = {{0.f, -400.f}, {0.25f, -300.f}, {1.f, 0.f}, {-1.f, -400.f}, {3.f, 0.f}};
    for (auto& v : values) {
        linear->value = v[0];
        Frames(1);
        EXPECT_FLOAT_EQ(fg->GetComponent<RectTransform>()->anchoredPosition.x, v[1]) << v[0];
    }
}

TEST_F(WidgetTest, APulseFinishesItsRunningBeatWhenToldToStop) {
    GameObject* go = Box("play", {500, 500}, {200, 100});
    auto* pulse = go->AddComponent<UIPulse>();
    pulse->period = 0.5f;
    pulse->interval = 0.2f;
    pulse->minScale = 1.f;
    pulse->maxScale = 1.2f;
    pulse->offsetWhenMax = {0.f, 10.f, 0.f};
    pulse->Awake();  // fields set after creation
    Frames(1);
    float peak = 0.f;
    // Thirty frames make 0.5 s, one whole period, and the largest scale is kept because the peak
    // may fall on any of them.
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        peak = std::max(peak, go->transform()->localScale().x);
    }
    EXPECT_NEAR(peak, 1.2f, 0.01f);
    pulse->shallPulse = false;
    // One second outlasts a period plus an interval (0.7 s), so a beat under way when the flag
    // dropped has ended.
    RunFor(1.0);
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 1.f) << "it rests at its smallest";
    EXPECT_FALSE(pulse->inPulse);
    EXPECT_NEAR(go->transform()->localPosition().y, 0.f, 1e-4f) << "and its offset is gone";
}

TEST_F(WidgetTest, ScreenShapesPickTheirAdaptation) {
    struct Shape {
        int w, h;
        bool notched;
    };
    // 1080x2400 is narrower still than 1080x2340 (0.45 against 0.46) yet must not match, so a
    // plain "narrower than" test would fail here.
    const Shape shapes[] = {
        {1080, 2340, true}, {1080, 2400, false}, {1080, 1920, false}, {1920, 1080, false}};
    for (const Shape& s : shapes) {
        Screen::SetSize(s.w, s.h);
        EXPECT_EQ(E::IsShitPhoneX(), s.notched) << s.w << "x" << s.h;
    }

    NotchOffset::SetSource([] { return 90.f; });
    GameObject* bar = Box("levelBar", {500, 900}, {300, 60});
    bar->AddComponent<NotchProtector>();
    Screen::SetSize(1920, 1080);
    Frames(3);
    EXPECT_FLOAT_EQ(bar->GetComponent<RectTransform>()->anchoredPosition.y, 900.f)
        << "no notch: it stays put";
    Screen::SetSize(1080, 2340);
    Frames(3);
    // The bar moves down by the notch less 40: 900 + 40 - 90 = 850.
    EXPECT_FLOAT_EQ(bar->GetComponent<RectTransform>()->anchoredPosition.y, 900.f + 40.f - 90.f);
    Screen::SetSize(1920, 1080);
    Frames(1);
    // Back on the wide screen it returns to exactly 900, so the shift is undone and does not add
    // up.
    EXPECT_FLOAT_EQ(bar->GetComponent<RectTransform>()->anchoredPosition.y, 900.f);

    DynamicAspect aspect;
    aspect.defaultAspect = 1.f;
    aspect.xAspect = 2.f;
    aspect.tabletAspect = 3.f;
    // Three distinct aspects show which branch was taken. The tablet one must begin above 0.7 and
    // by 0.75, the tall one below 0.51 and by 0.46.
    const float ratios[][2] = {{0.75f, 3.f}, {0.7f, 1.f}, {0.56f, 1.f}, {0.51f, 1.f}, {0.46f, 2.f}};
    for (auto& r : ratios)
        EXPECT_FLOAT_EQ(aspect.AspectFor(r[0]), r[1]) << r[0];
}

TEST_F(WidgetTest, MovingScalingAndPinnedWidgets) {
    GameObject* go = Box("banner", {0, 0}, {100, 100});
    auto* scaler = go->AddComponent<AutoScaler>();
    Frames(1);
    RunFor(0.75);
    // Half of the 0.9 growth from 0.1 to 1 is done after 0.75 s. The tolerance leaves room for the
    // extra frame run first.
    EXPECT_NEAR(go->transform()->localScale().x, 0.1f + 0.45f, 0.02f);
    RunFor(1.0);
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 1.f);
    scaler->SetEnabled(false);
    // No frame runs in between: disabling itself puts the scale back to its start.
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 0.1f);

    GameObject* mover = Box("mover", {0, 0}, {10, 10});
    // The object stays inactive until its fields are set, so it never runs active with default
    // ones.
    mover->SetActive(false);
    auto* moving = mover->AddComponent<UiMovingObject>();
    moving->initPos = {0, 100};
    moving->targetPos = {300, 50};  // below the start: it never moves down
    moving->speed = {200, 200};
    mover->SetActive(true);
    RunFor(1.0);
    EXPECT_NEAR(mover->GetComponent<RectTransform>()->anchoredPosition.x, 200.f, 5.f);
    RunFor(1.0);
    // Two seconds at 200 per second would reach 400, so x has stopped at its target 300, while y
    // kept its starting 100.
    EXPECT_EQ(mover->GetComponent<RectTransform>()->anchoredPosition, Vector2(300, 100));

    // A list view pinned to its top for ten frames, released at once by a drag.
    GameObject* viewObject = Box("list", {700, 450}, {400, 300});
    auto* view = viewObject->AddComponent<ScrollView>();
    view->inertia = false;
    GameObject* content = Box("content", {200, 150}, {400, 1000}, false, viewObject);
    view->content = content->GetComponent<RectTransform>();
    // Starting at the bottom makes the pin's pull to the top visible.
    view->SetVerticalNormalizedPosition(0.f);
    auto* pin = viewObject->AddComponent<NormalizeScrollPosition>();
    Frames(1);
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 1.f);
    Frames(8);
    EXPECT_TRUE(pin->enabled());
    // Nine frames have run with the pin still on; these two take it past its tenth.
    Frames(2);
    EXPECT_FALSE(pin->enabled());
    pin->left = 10;
    pin->SetEnabled(true);
    // The drag takes six frames (press, four moves, release), fewer than the ten just refilled, so
    // the countdown alone cannot have switched the pin off.
    Drag({700, 450}, {700, 600}, 4);
    EXPECT_FALSE(pin->enabled());
    EXPECT_LT(view->verticalNormalizedPosition(), 1.f);
}

}  // namespace
}  // namespace td
