// Layout rectangles land where their anchors, pivot and offsets say, and the canvas keeps a layout
// made for the reference resolution usable on every window shape.
#include <gtest/gtest.h>

#include "ui/ui_test_support.h"

namespace td {
namespace {

using uitest::UiScene;

// Places rectangles through RectTransform and compares the screen pixels they cover with corners
// worked out by hand. Anchors, pivot, offsets, parent scale and turn, window size and aspect
// fitting are set on live objects, and the next ScreenRect call has to reflect them, since no test
// here runs a frame. The canvas the fixture supplies covers 1920 by 1080 pixels until a test
// resizes the screen, with the origin at the lower left and y growing upward. This helper compares
// both corners to a thousandth of a pixel and tags a failure with the case's name.
void ExpectRect(const UIRect& r, Vector2 min, Vector2 max, const std::string& what) {
    EXPECT_NEAR(r.min.x, min.x, 1e-3f) << what;
    EXPECT_NEAR(r.min.y, min.y, 1e-3f) << what;
    EXPECT_NEAR(r.max.x, max.x, 1e-3f) << what;
    EXPECT_NEAR(r.max.y, max.y, 1e-3f) << what;
}

// Adds nothing to UiScene; it gives these tests a suite name of their own while Box and canvas
// come from the base.
class RectTransformTest : public UiScene {};

TEST_F(RectTransformTest, AnchorsPivotAndOffsetsPlaceTheRectangle) {
    struct Case {
        const char* what;
        Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        Vector2 min, max;
    };
    // With the anchors together, sizeDelta is the size: the off-centre case pins its pivot at
    // (960, 540), so its left edge is 960 - 0.25 * 400 = 860 and its bottom 540 - 0.75 * 200 =
    // 390. With the anchors apart, sizeDelta is added to the span between them: the margins case
    // is 1920 - 20 = 1900 wide, from 10 to 1910.
    const Case cases[] = {
        {"centred", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}, {910, 515}, {1010, 565}},
        {"stretched with margins", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -40}, {10, 20}, {1910, 1060}},
        {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {10, -10}, {200, 100}, {10, 970}, {210, 1070}},
        {"bottom-right corner", {1, 0}, {1, 0}, {1, 0}, {-5, 5}, {50, 50}, {1865, 5}, {1915, 55}},
        {"top strip", {0, 1}, {1, 1}, {.5f, 1}, {0, 0}, {0, 120}, {0, 960}, {1920, 1080}},
        {"off-centre pivot",
         {.5f, .5f},
         {.5f, .5f},
         {.25f, .75f},
         {0, 0},
         {400, 200},
         {860, 390},
         {1260, 590}},
    };
    // One object serves the whole table, so the loop must assign all five layout fields; a field
    // left out would keep the previous case's value.
    GameObject* go = Box("r", {0, 0}, {0, 0}, false);
    auto* rt = go->GetComponent<RectTransform>();
    for (const Case& c : cases) {
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.anchoredPosition;
        rt->sizeDelta = c.sizeDelta;
        ExpectRect(rt->ScreenRect(), c.min, c.max, c.what);
    }
}

TEST_F(RectTransformTest, OffsetsMoveOneCornerAndKeepTheOther) {
    GameObject* go = Box("r", {0, 0}, {0, 0}, false);
    auto* rt = go->GetComponent<RectTransform>();
    rt->Stretch();
    // An off-centre pivot makes the setters adjust position as well as size. Moving the left edge
    // out by 40 and merely growing about a pivot at 0.3 would put 12 on the left and 28 on the
    // right.
    rt->pivot = {0.3f, 0.8f};
    rt->SetOffsetMin({100, 50});
    // Offsets are measured from the anchor corners, so the upper right lands at 1920 - 200 = 1720
    // and 1080 - 30 = 1050.
    rt->SetOffsetMax({-200, -30});
    ExpectRect(rt->ScreenRect(), {100, 50}, {1720, 1050}, "both corners set");
    rt->SetOffsetMin(rt->offsetMin() + Vector2(-40, 10));
    ExpectRect(rt->ScreenRect(), {60, 60}, {1720, 1050}, "lower-left moved alone");
    // A panel's displacement: both offsets by the same amount moves the rectangle without resizing it.
    rt->SetOffsetMin(rt->offsetMin() + Vector2(-500, 0));
    // Between the two calls the rectangle is 500 wider; the second call restores its width of
    // 1660.
    rt->SetOffsetMax(rt->offsetMax() + Vector2(-500, 0));
    ExpectRect(rt->ScreenRect(), {-440, 60}, {1220, 1050}, "displaced");
    // The two values differ because they have different origins: -440 is counted from the left
    // anchor at 0, and 1220 - 1920 = -700 from the right one.
    EXPECT_NEAR(rt->offsetMin().x, -440.f, 1e-3f);
    EXPECT_NEAR(rt->offsetMax().x, -700.f, 1e-3f);
}

TEST_F(RectTransformTest, ChildrenFollowTheParentsScaleAndTurn) {
    GameObject* parent = Box("parent", {960, 540}, {400, 200}, false);
    GameObject* child = Box("child", {0, 0}, {100, 100}, false, parent);  // at the parent's lower-left corner
    auto* crt = child->GetComponent<RectTransform>();
    // The parent's lower-left corner is (960 - 200, 540 - 100) = (760, 440), and the child's
    // centre sits on it with 50 to either side.
    ExpectRect(crt->ScreenRect(), {710, 390}, {810, 490}, "unscaled");
    parent->transform()->SetLocalScale({0.5f, 0.5f, 1.f});  // about the parent's pivot, its centre
    // Scaling shrinks the child's distance from the parent's pivot as well as its size: (-200,
    // -100) becomes (-100, -50), so the centre is (860, 490) with 25 to either side.
    ExpectRect(crt->ScreenRect(), {835, 465}, {885, 515}, "parent at half size");
    EXPECT_NEAR(crt->WorldScale().x, 0.5f, 1e-6f);
    // Full size is restored first, so that the turn is measured alone.
    parent->transform()->SetLocalScale(Vector3(1.f));
    // A quarter turn clockwise about the parent's centre carries the child's centre from (-200, -100)
    // to (-100, 200) relative to that centre.
    parent->transform()->SetLocalEulerAngles({0, 0, -90});
    Vector2 p = crt->ScreenPivot();
    EXPECT_NEAR(p.x, 960.f - 100.f, 1e-2f);
    EXPECT_NEAR(p.y, 540.f + 200.f, 1e-2f);
    // The child has no turn of its own; the angle comes down from the parent.
    EXPECT_NEAR(crt->WorldAngle(), -90.f, 1e-3f);
}

TEST_F(RectTransformTest, CanvasScalesWithTheWindow) {
    canvas->uiScaleMode = Canvas::ScaleMode::ScaleWithScreenSize;
    struct Case {
        int w, h;
        Canvas::MatchMode mode;
        float match, scale;
    };
    // Expand takes the smaller of width / 1920 and height / 1080, Shrink the larger. The tall
    // phone gives min(0.5625, 2.1667). A match of 0.5 blends the ratios 1.3333 and 1
    // geometrically, sqrt(1.3333) = 1.1547, where a plain average would give 1.1667.
    const Case cases[] = {
        {1920, 1080, Canvas::MatchMode::Expand, 0.f, 1.f},
        {1280, 720, Canvas::MatchMode::Expand, 0.f, 2.f / 3.f},
        {3840, 2160, Canvas::MatchMode::Expand, 0.f, 2.f},
        {1440, 1080, Canvas::MatchMode::Expand, 0.f, 0.75f},    // 4:3 is limited by its width
        {2560, 1080, Canvas::MatchMode::Expand, 0.f, 1.f},      // 21:9 by its height
        {1080, 2340, Canvas::MatchMode::Expand, 0.f, 0.5625f},  // a tall phone
        {2560, 1080, Canvas::MatchMode::Shrink, 0.f, 2560.f / 1920.f},
        {2560, 1080, Canvas::MatchMode::MatchWidthOrHeight, 0.f, 2560.f / 1920.f},
        {2560, 1080, Canvas::MatchMode::MatchWidthOrHeight, 1.f, 1.f},
        {2560, 1080, Canvas::MatchMode::MatchWidthOrHeight, 0.5f, 1.1547005f},
    };
    for (const Case& c : cases) {
        Screen::SetSize(c.w, c.h);
        canvas->screenMatchMode = c.mode;
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f) << c.w << "x" << c.h;
        // The canvas's own rectangle stays in window pixels whatever the scale, so it must equal
        // the window exactly.
        UIRect whole = canvas->GetComponent<RectTransform>()->ScreenRect();
        ExpectRect(whole, {0, 0}, {static_cast<float>(c.w), static_cast<float>(c.h)},
                   "the canvas covers the window");
    }
}

TEST_F(RectTransformTest, AReferenceLayoutStaysOnScreenFrom4To3To21To9) {
    canvas->uiScaleMode = Canvas::ScaleMode::ScaleWithScreenSize;
    canvas->screenMatchMode = Canvas::MatchMode::Expand;
    GameObject* dialog = Box("dialog", {0, 0}, {1800, 1000}, true);
    auto* drt = dialog->GetComponent<RectTransform>();
    drt->anchorMin = drt->anchorMax = Vector2(0.5f);
    GameObject* corner = Box("pause", {0, 0}, {120, 120}, true);
    auto* crt = corner->GetComponent<RectTransform>();
    // With the pivot on the same corner as the anchors, anchoredPosition is directly the margin
    // from the window's top-right corner.
    crt->anchorMin = crt->anchorMax = crt->pivot = Vector2(1.f);
    crt->anchoredPosition = {-20, -20};
    const int shapes[][2] = {{1024, 768},  {1440, 1080}, {1280, 720}, {1920, 1080},
                             {2560, 1080}, {3440, 1440}, {1080, 2400}};
    // Expand leaves at least 1920 by 1080 canvas units, so an 1800 by 1000 dialog fits. At
    // 1024x768 the scale is 0.5333: the dialog is 960 pixels wide and runs from 32 to 992.
    for (auto& s : shapes) {
        Screen::SetSize(s[0], s[1]);
        float w = static_cast<float>(s[0]), h = static_cast<float>(s[1]);
        UIRect d = drt->ScreenRect();
        EXPECT_GE(d.min.x, 0.f) << s[0] << "x" << s[1];
        EXPECT_GE(d.min.y, 0.f) << s[0] << "x" << s[1];
        EXPECT_LE(d.max.x, w) << s[0] << "x" << s[1];
        EXPECT_LE(d.max.y, h) << s[0] << "x" << s[1];
        EXPECT_NEAR(d.center().x, w / 2, 1e-2f);
        // The corner button keeps its margin in the top-right corner, at the canvas scale.
        float k = canvas->scaleFactor();
        UIRect c = crt->ScreenRect();
        // At 3440x1440 the scale is min(1.7917, 1.3333) = 1.3333, so the margin is 26.7 pixels and
        // the button 160 wide.
        EXPECT_NEAR(c.max.x, w - 20 * k, 1e-2f);
        EXPECT_NEAR(c.max.y, h - 20 * k, 1e-2f);
        EXPECT_NEAR(c.width(), 120 * k, 1e-2f);
    }
}

TEST_F(RectTransformTest, AspectFitterFitsInsideAndEnvelopesItsParent) {
    GameObject* go = Box("preview", {0, 0}, {10, 10}, false);
    auto* fitter = go->AddComponent<AspectRatioFitter>();
    fitter->aspectRatio = 2.f;
    // The mode is left at its default, which fits inside: full width 1920 at ratio 2 gives a
    // height of 960, leaving (1080 - 960) / 2 = 60 above and below.
    fitter->Apply();
    ExpectRect(go->GetComponent<RectTransform>()->ScreenRect(), {0, 60}, {1920, 1020}, "fit");
    fitter->aspectMode = AspectRatioFitter::AspectMode::EnvelopeParent;
    fitter->aspectRatio = 1.f;
    fitter->Apply();
    // Enveloping a 1920 by 1080 parent with a square takes the longer side: 1920 by 1920,
    // overhanging by 420 at the top and the bottom.
    ExpectRect(go->GetComponent<RectTransform>()->ScreenRect(), {0, -420}, {1920, 1500}, "envelope");
}

}  // namespace
}  // namespace td
