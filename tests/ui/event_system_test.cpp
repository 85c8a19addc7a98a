// The pointer reaches what a player sees on top; buttons show their states and click on a completed
// tap; scripted runs click by name.
#include <gtest/gtest.h>

#include "ui/ui_test_support.h"

namespace td {
namespace {

using uitest::UiScene;

class EventSystemTest : public UiScene {};

TEST_F(EventSystemTest, TheTopMostGraphicThatCatchesTouchesWins) {
    GameObject* back = Box("back", {500, 500}, {400, 400});
    GameObject* front = Box("front", {500, 500}, {200, 200});         // later sibling: on top
    GameObject* deep = Box("deep", {60, 60}, {50, 50}, true, front);  // child of front, on top of it
    GameObject* ghost = Box("ghost", {500, 500}, {100, 100});
    ghost->GetComponent<Image>()->raycastTarget = false;  // drawn, but lets touches through
    GameObject* passGroup = Box("passGroup", {900, 500}, {100, 100});
    passGroup->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    GameObject* hidden = Box("hidden", {900, 500}, {50, 50}, true, nullptr);
    hidden->SetActive(false);

    // A second canvas sorted above the first covers the lower-left quarter of "back".
    GameObject* overlay = scene->CreateGameObject("Overlay");
    auto* top = overlay->AddComponent<Canvas>();
    top->uiScaleMode = Canvas::ScaleMode::ConstantPixelSize;
    top->sortingOrder = 5;
    Box("cover", {350, 350}, {100, 100}, true, overlay);

    struct Case {
        Vector2 at;
        const char* want;  // null: nothing
    };
    const Case cases[] = {
        {{340, 640}, "back"},    // only "back" is here
        {{500, 500}, "front"},   // "ghost" is above but does not catch
        {{460, 460}, "deep"},    // the deeper child draws over its parent
        {{350, 350}, "cover"},   // the higher canvas wins over everything of the lower one
        {{900, 500}, nullptr},   // a non-blocking group, and an inactive object
        {{1500, 900}, nullptr},  // empty canvas
    };
    for (const Case& c : cases) {
        GameObject* hit = events->RaycastTop(c.at);
        if (!c.want)
            EXPECT_EQ(hit, nullptr) << c.at.x << "," << c.at.y;
        else
            EXPECT_TRUE(hit && hit->name == c.want)
                << c.at.x << "," << c.at.y << " hit " << (hit ? hit->name : "nothing");
    }
    std::vector<GameObject*> all = events->RaycastAll({460, 460});
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], deep);
    EXPECT_EQ(all[1], front);
    EXPECT_EQ(all[2], back);
}

TEST_F(EventSystemTest, ButtonShowsItsStatesAndClicksOnACompletedTap) {
    int clicks = 0;
    Button* b = MakeButton("play", {400, 300}, {200, 100}, &clicks);
    Image* img = b->GetComponent<Image>();
    Frames(1);
    EXPECT_EQ(b->currentState(), Button::State::Normal);
    MoveTo({400, 300});
    EXPECT_EQ(b->currentState(), Button::State::Highlighted);
    Press({400, 300});
    EXPECT_EQ(b->currentState(), Button::State::Pressed);
    EXPECT_TRUE(img->stateTint == b->pressedColor) << "the pressed look is shown";
    EXPECT_EQ(clicks, 0) << "a press alone is no click";
    Release({410, 290});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b->currentState(), Button::State::Highlighted);
    MoveTo({1000, 1000});
    EXPECT_EQ(b->currentState(), Button::State::Normal);

    // Pressed on the button, released elsewhere: no click.
    Press({400, 300});
    MoveTo({405, 650});  // a short slide is no drag; the button has none anyway
    Release({405, 650});
    EXPECT_EQ(clicks, 1);

    // Disabled, directly or through a group: greyed and deaf, and it still hides what is beneath it.
    int below = 0;
    MakeButton("below", {400, 300}, {300, 150}, &below)->transform()->SetAsFirstSibling();
    for (int variant = 0; variant < 2; ++variant) {
        if (variant == 0) b->interactable = false;
        if (variant == 1) {
            b->interactable = true;
            b->gameObject()->AddComponent<CanvasGroup>()->interactable = false;
        }
        Tap({400, 300});
        EXPECT_EQ(b->currentState(), Button::State::Disabled);
        EXPECT_TRUE(img->stateTint == b->disabledColor);
        EXPECT_EQ(clicks, 1) << "variant " << variant;
        EXPECT_EQ(below, 0) << "variant " << variant;
    }
}

TEST_F(EventSystemTest, TouchesPressAndClickLikeTheMouse) {
    int clicks = 0;
    Button* b = MakeButton("buy", {800, 400}, {200, 100}, &clicks);
    std::vector<Touch> frames[3];
    frames[0] = {Touch{7, {800, 400}, {0, 0}, TouchPhase::Began}};
    frames[1] = {Touch{7, {805, 402}, {5, 2}, TouchPhase::Moved}};
    frames[2] = {Touch{7, {805, 402}, {0, 0}, TouchPhase::Ended}};
    int frame = -1;
    scene->AddPhaseHook(FramePhase::Input, [&] {
        Input::State().touches.clear();
        if (frame >= 0 && frame < 3) Input::State().touches = frames[frame];
    });
    for (frame = 0; frame < 3; ++frame) {
        Frames(1);
        if (frame == 1) {
            EXPECT_EQ(b->currentState(), Button::State::Pressed);
            EXPECT_TRUE(events->IsPointerOverGameObject(7));
        }
    }
    EXPECT_EQ(clicks, 1);
    Frames(1);
    EXPECT_EQ(b->currentState(), Button::State::Normal) << "a lifted finger leaves no hover";
}

TEST_F(EventSystemTest, ClickByNameClicksWhatAPlayerCouldClick) {
    int play = 0, locked = 0, away = 0;
    MakeButton("Play", {200, 200}, {100, 100}, &play);
    MakeButton("Locked", {400, 200}, {100, 100}, &locked)->interactable = false;
    MakeButton("Away", {600, 200}, {100, 100}, &away)->gameObject()->SetActive(false);
    Frames(1);
    EXPECT_TRUE(events->ClickByName("Play"));
    EXPECT_FALSE(events->ClickByName("Locked"));
    EXPECT_FALSE(events->ClickByName("Away"));
    EXPECT_FALSE(events->ClickByName("Nothing"));
    EXPECT_EQ(play, 1);
    EXPECT_EQ(locked + away, 0);
    // A dialog over the button: a player could not tap it, so neither can a script.
    GameObject* dialog = Box("dialog", {200, 200}, {400, 400});
    EXPECT_FALSE(events->ClickByName("Play"));
    dialog->SetActive(false);
    EXPECT_TRUE(events->ClickByName("Play"));
    EXPECT_EQ(play, 2);
    // A click on a button's child reaches the button.
    GameObject* icon = Box("icon", {50, 50}, {20, 20}, true, scene->Find("Play"));
    EXPECT_TRUE(EventSystem::ClickObject(icon));
    EXPECT_EQ(play, 3);
}

TEST_F(EventSystemTest, EachCanvasDrawsInHierarchyOrderOnItsSortingOrder) {
    GameObject* a = Box("a", {100, 100}, {50, 50});
    a->GetComponent<Image>()->color = {1, 0, 0, 1};
    GameObject* b = Box("b", {120, 100}, {50, 50});
    b->GetComponent<Image>()->color = {0, 1, 0, 1};
    Box("c", {10, 10}, {10, 10}, true, a)->GetComponent<Image>()->color = {0, 0, 1, 1};
    canvas->sortingOrder = 3;
    b->AddComponent<CanvasGroup>()->alpha = 0.5f;
    engine->Frame(kFrame);
    std::vector<Draw2D::Command> quads;
    for (const auto& c : Draw2D::Commands())
        if (c.kind == Draw2D::Command::Kind::Quad) quads.push_back(c);
    Draw2D::Clear();
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0].color.r, 1.f);  // a, then its child, then b
    EXPECT_EQ(quads[1].color.b, 1.f);
    EXPECT_EQ(quads[2].color.g, 1.f);
    EXPECT_FLOAT_EQ(quads[2].color.a, 0.5f);
    // The 2D layer counts rows from the top: a 50x50 box centred at y=100 starts 1080-125 from the top.
    EXPECT_FLOAT_EQ(quads[0].rect.y, 1080.f - 125.f);
    EXPECT_FLOAT_EQ(quads[0].rect.x, 75.f);
    for (const auto& q : quads)
        EXPECT_EQ(q.order, 3);
}

TEST_F(EventSystemTest, HeadlessRunsDropTheTwoDLayerEveryFrame) {
    for (int i = 0; i < 20; ++i)
        Box("b" + std::to_string(i), {100.f + 10.f * i, 100}, {8, 8});
    InstallHeadlessUiDrawing(*scene);
    for (int i = 0; i < 5; ++i) {
        engine->Frame(kFrame);
        EXPECT_TRUE(Draw2D::Commands().empty());
    }
}

}  // namespace
}  // namespace td
