// Panels open and close with their animation on the real-time clock, exclude the others of their sole
// category, and the stack undoes a whole opening on back.
#include <gtest/gtest.h>

#include <cmath>

#include "ui/ui_test_support.h"

namespace td {
namespace {

using uitest::UiScene;

class PanelTest : public UiScene {
  protected:
    void SetUp() override {
        UiScene::SetUp();
        scene->CreateGameObject("Utils")->AddComponent<Utils>();
        logSink = Log::AddSink([this](LogLevel, const std::string& line) { logLines.push_back(line); });
    }
    void TearDown() override {
        Log::RemoveSink(logSink);
        UiScene::TearDown();
    }
    AnimateUI* Panel(const std::string& name, AnimType type = AnimType::Scale, const std::string& sole = "") {
        GameObject* go = Box(name, {960, 540}, {600, 400});
        auto* p = go->AddComponent<AnimateUI>();
        p->animationType = type;
        p->soleCategory = sole;
        return p;
    }
    bool Logged(const std::string& line) const {
        return std::find(logLines.begin(), logLines.end(), line) != logLines.end();
    }
    int logSink = 0;
    std::vector<std::string> logLines;
};

// A panel that refuses to close: the sole-category guard must give up on it.
struct StubbornPanel : AnimateUI {
    void CloseUI() override {}
};

// A screen whose opening closes another panel, as the garage closes the settings.
struct ClosingScreen : AnimateUI {
    Ref<AnimateUI> other;
    void OpenUI() override {
        AnimateUI::OpenUI();
        if (AnimateUI* o = other.get()) o->CloseUI();
    }
};

// A menu whose back opens a dialog in stack when nothing is stacked, as the main menu offers to quit.
struct MenuScreen : AnimateUI {
    Ref<AnimateUI> quitDialog;
    void OnBack() override {
        if (!AssignedStack().GoBack(this) && quitDialog) quitDialog->OpenInStack();
    }
};

TEST(AnimateFloatTest, MovesLinearlyOnTheRealTimeClockAndNeverDividesByZero) {
    Time::Loop::Reset();
    auto step = [](double dt) { Time::Loop::BeginFrame(dt); };
    AnimateFloat a(0.f, 0.3f);
    EXPECT_FLOAT_EQ(a.Current(), 0.f) << "speed 0 before any change: the value stays";
    EXPECT_FALSE(std::isnan(a.Current()));
    a.Set(1.f);
    Time::SetTimeScale(0.f);  // the game clock stands still; panels still move
    step(0.15);
    EXPECT_NEAR(a.Current(), 0.5f, 1e-4f);
    // Reversing mid-way takes the full time again from where it is.
    a.Set(0.f);
    step(0.15);
    EXPECT_NEAR(a.Current(), 0.25f, 1e-4f);
    step(0.16);
    EXPECT_FLOAT_EQ(a.Current(), 0.f);
    EXPECT_FALSE(a.animating);
    // A request within 0.01 of the target is ignored; any larger one takes the full length.
    a.Set(0.005f);
    EXPECT_FALSE(a.animating);
    a.Set(0.02f);
    step(0.15);
    EXPECT_NEAR(a.Current(), 0.01f, 1e-4f);
    step(0.2);
    EXPECT_FLOAT_EQ(a.Current(), 0.02f);
    a.SetInstant(0.7f);
    step(0.1);
    EXPECT_FLOAT_EQ(a.Current(), 0.7f);
    EXPECT_FLOAT_EQ(a.Target(), 0.7f);
    // A zero length, or no time left of a running change, arrives at once instead of dividing by 0.
    AnimateFloat instant(0.f, 0.f);
    instant.Set(1.f);
    EXPECT_FLOAT_EQ(instant.Current(), 1.f);
    EXPECT_FALSE(instant.animating);
    AnimateFloat partial(0.f, 0.3f);
    partial.Set(1.f);
    partial.Set(0.f, false, false);  // all 0.3 s are still left, so none remain for the reversal
    EXPECT_FLOAT_EQ(partial.Current(), 0.f);
    EXPECT_FALSE(std::isnan(partial.current) || std::isinf(partial.animSpeed));
    // The game clock option follows the time scale.
    AnimateFloat game(0.f, 1.f, true);
    game.Set(1.f);
    step(0.5);
    EXPECT_FLOAT_EQ(game.Current(), 0.f);
    Time::SetTimeScale(1.f);
    step(0.05);
    EXPECT_NEAR(game.Current(), 0.05f, 1e-4f);
}

TEST_F(PanelTest, OpensAndClosesOverItsAnimationTimeAndHidesWhenClosed) {
    AnimateUI* p = Panel("shop");
    Frames(1);
    EXPECT_FALSE(p->gameObject()->activeSelf())
        << "a panel that does not start open hides in its first frame";
    Time::SetTimeScale(0.f);
    p->OpenUI();
    EXPECT_TRUE(p->isOpen());
    EXPECT_TRUE(p->gameObject()->activeSelf());
    RunFor(0.15);
    EXPECT_NEAR(p->transform()->localScale().x, 0.5f, 0.02f);
    RunFor(0.2);
    EXPECT_FLOAT_EQ(p->transform()->localScale().x, 1.f);
    p->CloseUI();
    EXPECT_FALSE(p->isOpen());
    EXPECT_TRUE(p->gameObject()->activeSelf()) << "closing only starts the animation";
    RunFor(0.35);
    EXPECT_FALSE(p->gameObject()->activeSelf());
    // Twice the multiplier, twice the time.
    AnimateUI* slow = Panel("slow");
    slow->animationTimeMultipler = 2.f;
    Frames(1);
    slow->OpenUI();
    RunFor(0.3);
    EXPECT_NEAR(slow->transform()->localScale().x, 0.5f, 0.02f);
    RunFor(0.32);
    EXPECT_FLOAT_EQ(slow->transform()->localScale().x, 1.f);
}

TEST_F(PanelTest, EachAnimationTypeMovesThePanelAsItSays) {
    struct Case {
        AnimType type;
        Vector2 shiftClosed;  // of the rectangle's centre at value 0, panel 600x400
        Vector3 scaleHalf;    // local scale at value 0.5
    };
    const Case cases[] = {
        {AnimType::HideLeft, {-600, 0}, {1, 1, 1}}, {AnimType::HideRight, {600, 0}, {1, 1, 1}},
        {AnimType::HideTop, {0, 400}, {1, 1, 1}},   {AnimType::HideBottom, {0, -400}, {1, 1, 1}},
        {AnimType::ScaleX, {0, 0}, {0.5f, 1, 1}},   {AnimType::ScaleY, {0, 0}, {1, 0.5f, 1}},
    };
    for (const Case& c : cases) {
        AnimateUI* p = Panel("panel");
        p->animationType = c.type;
        p->forceStayOpen = true;  // stays active at 0 so its place can be read
        Frames(1);
        Vector2 centre = p->GetComponent<RectTransform>()->ScreenRect().center();
        EXPECT_NEAR(centre.x, 960.f + c.shiftClosed.x, 1e-2f) << static_cast<int>(c.type);
        EXPECT_NEAR(centre.y, 540.f + c.shiftClosed.y, 1e-2f) << static_cast<int>(c.type);
        p->OpenUI();
        RunFor(0.15);
        float t = p->lastAnim;
        Vector3 s = p->transform()->localScale();
        EXPECT_NEAR(s.x, c.scaleHalf.x == 1.f ? 1.f : t, 1e-4f);
        EXPECT_NEAR(s.y, c.scaleHalf.y == 1.f ? 1.f : t, 1e-4f);
        // A layout change made by someone else while the panel moves stays in place.
        p->GetComponent<RectTransform>()->anchoredPosition += Vector2(0, 30);
        RunFor(0.2);
        centre = p->GetComponent<RectTransform>()->ScreenRect().center();
        EXPECT_NEAR(centre.x, 960.f, 1e-2f) << static_cast<int>(c.type);
        EXPECT_NEAR(centre.y, 570.f, 1e-2f) << static_cast<int>(c.type);
        DestroyImmediate(p->gameObject());
    }
}

TEST_F(PanelTest, AnAlphaFadePanelAtZeroStaysActiveTransparentAndLetsTouchesThrough) {
    int clicks = 0;
    MakeButton("under", {960, 540}, {100, 100}, &clicks);
    AnimateUI* fade = Panel("dimmer", AnimType::AlphaFade);
    fade->alphaFadeAlpha = 0.6f;
    fade->startOpen = true;
    Frames(1);
    EXPECT_FLOAT_EQ(fade->GetComponent<Image>()->color.a, 0.6f);
    Tap({960, 540});
    EXPECT_EQ(clicks, 0) << "the open dimmer catches the tap";
    fade->CloseUI();
    RunFor(0.35);
    EXPECT_TRUE(fade->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(fade->GetComponent<Image>()->color.a, 0.f);
    Tap({960, 540});
    EXPECT_EQ(clicks, 1);
}

TEST_F(PanelTest, SoleCategoriesKeepOnePanelOpen) {
    AnimateUI* settings = Panel("settings", AnimType::Scale, "menu");
    AnimateUI* garage = Panel("garage", AnimType::Scale, "menu");
    AnimateUI* hud = Panel("hud");
    Frames(1);
    settings->OpenUI();
    hud->OpenUI();
    garage->OpenUI();
    EXPECT_FALSE(settings->isOpen());
    EXPECT_TRUE(garage->isOpen());
    EXPECT_TRUE(hud->isOpen()) << "no category, no exclusion";
    EXPECT_TRUE(AnimateUI::openSoles["menu"] == garage);
    AnimateUI::CloseSole("menu");
    EXPECT_FALSE(garage->isOpen());
    EXPECT_EQ(AnimateUI::openSoles.count("menu"), 0u);

    // A panel that never leaves its category is given up after ten attempts.
    GameObject* go = Box("stubborn", {0, 0}, {10, 10});
    auto* stubborn = go->AddComponent<StubbornPanel>();
    stubborn->soleCategory = "menu";
    Frames(1);
    stubborn->OpenUI();
    settings->OpenUI();
    EXPECT_TRUE(Logged("Probable CloseUI loop."));
    EXPECT_TRUE(settings->isOpen());
}

TEST_F(PanelTest, BackUndoesAWholeStackedOpeningInReverse) {
    AnimateUI* settings = Panel("settings", AnimType::Scale, "menu");
    GameObject* go = Box("garage", {960, 540}, {600, 400});
    auto* garage = go->AddComponent<ClosingScreen>();
    garage->other = settings;
    AnimateUI* carList = Panel("carList");
    AnimateUI* preview = Panel("preview");
    garage->childUIs = {carList, preview};
    AnimateUI* popup = Panel("popup");
    Frames(1);
    settings->OpenUI();
    garage->OpenInStack();
    popup->OpenUI();  // after OpenInStack returned: not part of the frame
    EXPECT_TRUE(garage->isOpen() && carList->isOpen() && preview->isOpen());
    EXPECT_FALSE(settings->isOpen());
    ASSERT_EQ(UIStack::Default().depth(), 1u);
    std::vector<std::string> recorded;
    for (auto& e : UIStack::Default().frames.back()->events)
        recorded.push_back(e->ToString());
    EXPECT_EQ(recorded, (std::vector<std::string>{"OpenUI garage", "OpenUI carList", "OpenUI preview",
                                                  "CloseUI settings"}));

    RunFor(0.35);
    PressBack();
    EXPECT_FALSE(garage->isOpen());
    EXPECT_FALSE(carList->isOpen());
    EXPECT_FALSE(preview->isOpen());
    EXPECT_TRUE(settings->isOpen()) << "the settings closed by the opening come back";
    EXPECT_TRUE(popup->isOpen());
    EXPECT_EQ(UIStack::Default().depth(), 0u);
    EXPECT_FALSE(UIStack::Default().GoBack(garage)) << "an empty stack answers false";

    // A frame left by a panel that no longer exists (an unloaded scene) does not block the others.
    AnimateUI* gone = Panel("gone");
    Frames(1);
    gone->OpenInStack();
    DestroyImmediate(gone->gameObject());
    EXPECT_FALSE(UIStack::Default().GoBack(garage)) << "the dead frame is dropped; the stack is empty";

    // Opening an open panel in stack pushes an empty frame; back pops it and changes nothing.
    garage->OpenUI();
    garage->OpenInStack();
    EXPECT_EQ(UIStack::Default().frames.back()->events.size(), 0u);
    EXPECT_TRUE(UIStack::Default().GoBack(garage));
    EXPECT_TRUE(garage->isOpen());
}

TEST_F(PanelTest, OnePressOfBackActsOnceOnTheTopFrameOnly) {
    // "top" steps before "under" in every frame (it was created first) but is stacked last.
    AnimateUI* top = Panel("top");
    AnimateUI* under = Panel("under");
    GameObject* go = Box("menu", {960, 540}, {600, 400});
    auto* menu = go->AddComponent<MenuScreen>();
    menu->startOpen = true;
    AnimateUI* quit = Panel("quit");
    menu->quitDialog = quit;
    Frames(1);
    under->OpenInStack();
    top->OpenInStack();
    Frames(1);
    // Both stacked panels see the key. "top" goes back; then "under" finds its own frame on top in
    // the same frame, but the press is spent: one press undoes one frame.
    PressBack();
    EXPECT_FALSE(top->isOpen());
    EXPECT_TRUE(under->isOpen());
    EXPECT_EQ(UIStack::Default().depth(), 1u);
    EXPECT_TRUE(UIStack::Default().GoBack(top)) << "not top's frame: true, without effect";
    EXPECT_TRUE(under->isOpen());
    PressBack();
    EXPECT_FALSE(under->isOpen());
    EXPECT_TRUE(menu->isOpen());
    // With an empty stack the menu's back opens the quit dialog in stack; the same press does not
    // close it again.
    PressBack();
    EXPECT_TRUE(quit->isOpen());
    Frames(3);
    EXPECT_TRUE(quit->isOpen());
    PressBack();
    EXPECT_FALSE(quit->isOpen());
    EXPECT_TRUE(menu->isOpen());
    // allowBack false ignores the key.
    under->allowBack = false;
    under->OpenInStack();
    Frames(1);
    PressBack();
    EXPECT_TRUE(under->isOpen());
}

TEST_F(PanelTest, QueuedPanelsOpenOneAfterAnotherAfterTheCloseAnimation) {
    AnimateUI* daily = Panel("daily");
    daily->animationTimeMultipler = 2.f;  // its own animation takes 0.6 s; the queue still waits 0.3 s
    AnimateUI* levelUp = Panel("levelUp");
    Frames(1);
    EventQueue queue;
    daily->OpenAsQueueEvent(queue);
    levelUp->OpenAsQueueEvent(queue);
    EXPECT_TRUE(daily->isOpen());
    EXPECT_FALSE(levelUp->isOpen());
    EXPECT_TRUE(queue.eventRunning());
    RunFor(1.0);
    daily->CloseUI();
    EXPECT_TRUE(Logged("Closed event popup"));
    RunFor(0.2);
    EXPECT_FALSE(levelUp->isOpen());
    RunFor(0.15);
    EXPECT_TRUE(levelUp->isOpen());
    EXPECT_TRUE(daily->gameObject()->activeSelf()) << "daily is still fading out";
    levelUp->CloseUI();
    RunFor(0.35);
    EXPECT_FALSE(queue.eventRunning());
    EXPECT_EQ(queue.count(), 0u);
}

}  // namespace
}  // namespace td
