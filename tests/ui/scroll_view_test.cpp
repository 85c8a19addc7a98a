// A list scrolls by dragging and by the wheel, stays inside its view, and rows scrolled out of the
// view neither draw over the rest nor catch touches.
#include <gtest/gtest.h>

#include "ui/menu_focus.h"
#include "ui/ui_test_support.h"

namespace td {
namespace {

using uitest::UiScene;

class ScrollViewTest : public UiScene {
  protected:
    void SetUp() override {
        UiScene::SetUp();
        // A 400x300 view at (500..900, 300..600) over a column of ten 100-unit rows.
        GameObject* viewObject = Box("view", {700, 450}, {400, 300});
        viewObject->AddComponent<RectMask>();
        view = viewObject->AddComponent<ScrollView>();
        view->inertia = false;
        GameObject* content = scene->CreateGameObject("content", viewObject->transform());
        auto* crt = content->AddComponent<RectTransform>();
        crt->anchorMin = {0, 1};
        crt->anchorMax = {1, 1};
        crt->pivot = {0.5f, 1};
        crt->sizeDelta = {0, 0};
        auto* column = content->AddComponent<VerticalLayout>();
        column->fitHeight = true;
        for (int i = 0; i < 10; ++i) {
            int* counter = &clicks[i];
            Button* row = MakeButton("row" + std::to_string(i), {0, 0}, {0, 100}, counter, content);
            rows.push_back(row);
        }
        view->content = crt;
        Frames(1);
    }
    float ContentY() const { return view->content->anchoredPosition.y; }

    ScrollView* view = nullptr;
    std::vector<Button*> rows;
    int clicks[10] = {};
};

TEST_F(ScrollViewTest, DraggingMovesTheListWithoutAClickAndStopsAtItsEnds) {
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 1.f) << "a list opens at its top";
    EXPECT_EQ(events->RaycastTop({700, 550})->name, "row0");
    // Drag up by 160 pixels from row 1: the list follows the finger from where the drag began, one
    // 20-pixel step in, so it moves 140.
    Drag({700, 450}, {700, 610}, 8);
    EXPECT_NEAR(ContentY(), 140.f, 1e-3f);
    EXPECT_NEAR(view->verticalNormalizedPosition(), 1.f - 140.f / 700.f, 1e-4f);
    for (int c : clicks)
        EXPECT_EQ(c, 0) << "the row under the finger was not clicked";
    EXPECT_EQ(events->RaycastTop({700, 550})->name, "row1");
    // Dragging far down stops at the top, far up at the bottom.
    Drag({700, 590}, {700, 310}, 4);
    EXPECT_NEAR(ContentY(), 0.f, 1e-3f);
    for (int i = 0; i < 4; ++i)
        Drag({700, 310}, {700, 590}, 4);
    EXPECT_NEAR(ContentY(), 700.f, 1e-3f);
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 0.f);
    // A tap still clicks the row under it.
    Tap({700, 350});
    EXPECT_EQ(clicks[9], 1);
}

TEST_F(ScrollViewTest, TheWheelScrollsTheListUnderThePointer) {
    MoveTo({700, 450});
    view->scrollSensitivity = 60.f;
    float wheel = 0.f;
    int hook = scene->AddPhaseHook(FramePhase::Input, [&] {
        Input::State().mouseScrollDelta = {0.f, wheel};
        wheel = 0.f;
    });
    wheel = -2.f;  // two notches towards the user: further down the list
    Frames(1);
    EXPECT_NEAR(ContentY(), 120.f, 1e-3f);
    wheel = 5.f;  // back up, past the top
    Frames(1);
    EXPECT_NEAR(ContentY(), 0.f, 1e-3f);
    // The wheel over something else leaves the list alone.
    MoveTo({1500, 900});
    wheel = -2.f;
    Frames(1);
    EXPECT_NEAR(ContentY(), 0.f, 1e-3f);
    scene->RemovePhaseHook(hook);
}

TEST_F(ScrollViewTest, RowsOutsideTheViewNeitherCatchTouchesNorDrawOutside) {
    // Row 3 lies below the view (y 200..300): a tap there misses it.
    Tap({700, 250});
    EXPECT_EQ(clicks[3], 0);
    EXPECT_EQ(events->RaycastTop({700, 250}), nullptr);
    view->SetVerticalNormalizedPosition(0.f);
    Frames(1);
    EXPECT_EQ(events->RaycastTop({700, 350})->name, "row9");
    // Drawing is clipped to the view.
    engine->Frame(kFrame);
    bool clipped = false;
    for (const auto& c : Draw2D::Commands())
        if (c.kind == Draw2D::Command::Kind::PushClip) {
            clipped = true;
            EXPECT_FLOAT_EQ(c.rect.x, 500.f);
            EXPECT_FLOAT_EQ(c.rect.y, 1080.f - 600.f);
            EXPECT_FLOAT_EQ(c.rect.height, 300.f);
        }
    Draw2D::Clear();
    EXPECT_TRUE(clipped);
}

TEST_F(ScrollViewTest, TheKeyboardFocusScrollsItsRowIntoView) {
    // The list is a screen on the stack, so the keys move a focus over its rows.
    auto* panel = view->gameObject()->AddComponent<AnimateUI>();
    panel->OpenInStack();
    auto* focus = scene->CreateGameObject("focus")->AddComponent<MenuFocus>();
    Frames(2);
    const auto key = [&](KeyCode k, int times = 1) {
        for (int i = 0; i < times; ++i) {
            script.Tap(Now() + 1e-4, k, 0.5 * kFrame);
            Frames(2);
        }
    };
    const auto shown = [&](const Button* b) {
        const UIRect r = b->GetComponent<RectTransform>()->ScreenRect();
        return r.min.y >= 300.f - 0.01f && r.max.y <= 600.f + 0.01f;
    };
    ASSERT_EQ(focus->focused(), rows[0]);
    key(KeyCode::DownArrow, 6);
    ASSERT_EQ(focus->focused(), rows[6]) << "rows below the view take the focus too";
    EXPECT_TRUE(shown(rows[6])) << "the list scrolled to the focused row";
    EXPECT_NEAR(ContentY(), 400.f, 1e-3f) << "by the least that shows it: row 6 at the bottom";
    key(KeyCode::Tab, 3);
    EXPECT_EQ(focus->focused(), rows[9]);
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 0.f);
    key(KeyCode::UpArrow, 9);
    EXPECT_EQ(focus->focused(), rows[0]);
    EXPECT_TRUE(shown(rows[0]));
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 1.f);
    // Shift+Tab from the first row wraps to the last, which scrolls to the end again.
    script.KeyDown(Now() + 1e-4, KeyCode::LeftShift);
    key(KeyCode::Tab);
    script.KeyUp(Now() + 1e-4, KeyCode::LeftShift);
    Frames(1);
    EXPECT_EQ(focus->focused(), rows[9]);
    EXPECT_TRUE(shown(rows[9]));
}

TEST_F(ScrollViewTest, PagingMovesMostOfAViewAndStopsAtTheEnds) {
    EXPECT_TRUE(view->Page({0.f, -1.f}));
    EXPECT_NEAR(ContentY(), 240.f, 1e-3f) << "0.8 of the 300-pixel view";
    EXPECT_TRUE(view->Page({0.f, -1.f}));
    EXPECT_TRUE(view->Page({0.f, -1.f}));
    EXPECT_NEAR(ContentY(), 700.f, 1e-3f);
    EXPECT_FALSE(view->Page({0.f, -1.f})) << "nothing further down";
    EXPECT_FALSE(view->Page({1.f, 0.f})) << "the list does not scroll sideways";
    EXPECT_TRUE(view->Page({0.f, 1.f}));
    EXPECT_NEAR(ContentY(), 460.f, 1e-3f);
}

}  // namespace
}  // namespace td
