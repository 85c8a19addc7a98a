/*
 * Keeps one button of the active screen focused and turns key and gamepad input into moves and
 * clicks. Each Update finds the screen, rebuilds its sorted button list, settles which button
 * holds the focus, and then handles direction, Tab and press in that order. A direction goes
 * through Move, which asks Nearest for a target and otherwise pages a list. Drawing is separate:
 * the hook installed by Awake runs after a canvas is drawn and reads the focus state Update left
 * behind.
 */
#include "ui/menu_focus.h"

#include <algorithm>
#include <cmath>

#include "match/match_flow.h"
#include "platform/input.h"
#include "ui/animate_ui.h"
#include "ui/match_screens.h"
#include "ui/menu_screens.h"
#include "ui/ui_stack.h"
#include "ui/ui_style.h"

namespace td {

namespace {
UIRect RectOf(const Button* b) {
    const auto* rt = b->GetComponent<RectTransform>();
    return rt ? rt->ScreenRect() : UIRect{};
}

bool OnScreen(const UIRect& r) {
    // Partly visible is enough: on a screen 1920 wide, a button spanning x 1900 to 2000 counts,
    // and one starting at 1920 does not.
    return r.width() > 1.f && r.height() > 1.f && r.max.x > 0.f && r.max.y > 0.f &&
           r.min.x < static_cast<float>(Screen::width()) && r.min.y < static_cast<float>(Screen::height());
}
}  // namespace

GameObject* MenuFocus::ActiveScreen() {
    if (AnimateUI* top = UIStack::Default().Top()) return top->gameObject();
    MatchFlow* flow = MatchFlow::Instance;
    MatchScreens* screens = MatchScreens::Instance;
    if (flow && flow->menuOpen && screens)
        if (MainMenuScreen* menu = screens->mainMenu.get(); menu && menu->isOpen()) return menu->gameObject();
    // With null, ButtonsOf returns an empty list and Update stops before reading any key, which
    // leaves the keys to the match.
    return nullptr;
}

std::vector<Button*> MenuFocus::ButtonsOf(GameObject* screen) {
    std::vector<Button*> out;
    if (!screen || !screen->activeInHierarchy()) return out;
    for (Button* b : screen->GetComponentsInChildren<Button>()) {
        if (!b->IsInteractable()) continue;
        // An item of a list scrolled out of sight still takes the focus: the list scrolls to it.
        const UIRect r = RectOf(b);
        if (ScrollView::Holding(b->gameObject()) ? r.width() > 1.f && r.height() > 1.f : OnScreen(r))
            out.push_back(b);
    }
    std::stable_sort(out.begin(), out.end(), [](const Button* a, const Button* b) {
        const UIRect ra = RectOf(a), rb = RectOf(b);
        // Rows first (top down, y up), then left to right.
        if (std::fabs(ra.center().y - rb.center().y) > std::min(ra.height(), rb.height()) * 0.5f)
            return ra.center().y > rb.center().y;
        return ra.center().x < rb.center().x;
    });
    return out;
}

Button* MenuFocus::Nearest(const std::vector<Button*>& buttons, const Button* from, Vector2 direction) {
    // With no starting button, the direction is ignored and the first button in the list is taken.
    if (!from) return buttons.empty() ? nullptr : buttons.front();
    const Vector2 c = RectOf(from).center();
    Button* best = nullptr;
    float bestScore = 0.f;
    for (Button* b : buttons) {
        if (b == from) continue;
        const Vector2 d = RectOf(b).center() - c;
        const float along = d.x * direction.x + d.y * direction.y;
        // Drops buttons that lie behind or level with the current one; the target must be more
        // than one pixel ahead.
        if (along <= 1.f) continue;
        const float across = std::fabs(d.x * direction.y - d.y * direction.x);
        // Sideways distance costs double, so a button straight ahead beats a closer one off to the
        // side. Going right, an offset of (100, 0) scores 100, while (60, 30) scores 60 + 2 * 30 =
        // 120 and loses. On a tie the earlier button in the list stays.
        const float score = along + 2.f * across;
        if (!best || score < bestScore) {
            best = b;
            bestScore = score;
        }
    }
    return best;
}

void MenuFocus::Move(const std::vector<Button*>& buttons, Vector2 direction) {
    if (Button* next = Nearest(buttons, focused_.get(), direction)) {
        Focus(next);
        return;
    }
    // Past the last button that way, the arrows page through the screen's list (a result list or a
    // ranking has rows, not buttons).
    if (GameObject* screen = screen_.get())
        for (ScrollView* list : screen->GetComponentsInChildren<ScrollView>())
            if (list->Page(direction)) return;
}

void MenuFocus::Focus(Button* button) {
    focused_ = button;
    if (ScrollView* list = button ? ScrollView::Holding(button->gameObject()) : nullptr)
        list->ScrollIntoView(RectOf(button));
}

void MenuFocus::Update() {
    GameObject* screen = ActiveScreen();
    const std::vector<Button*> buttons = ButtonsOf(screen);
    const bool stillThere =
        focused_ && std::find(buttons.begin(), buttons.end(), focused_.get()) != buttons.end();
    // A choice made on one screen does not carry over to the next, which starts on its largest
    // button again.
    if (screen != screen_.get()) chosen_ = false;
    if (screen != screen_.get() || !stillThere || !chosen_) {
        // A screen starts on its largest button, its main action (until the player moves the focus:
        // a button that becomes pressable later, like play after its lock, still takes it).
        screen_ = screen;
        // The default is assigned directly, not through Focus, so picking it never scrolls a list.
        focused_.reset();
        // A later button must be larger by more than one square pixel to win, so among buttons of
        // equal size the first in reading order keeps the focus and rounding differences do not
        // shift it.
        float area = -1.f;
        for (Button* b : buttons)
            if (const UIRect r = RectOf(b); r.width() * r.height() > area + 1.f) {
                area = r.width() * r.height();
                focused_ = b;
            }
    }
    // The Tab step below takes a remainder by the list's size, so an empty list must not get past
    // here.
    if (buttons.empty()) return;
    // Only the ring is hidden; the focus stays, and a later press still clicks the focused button
    // and shows the ring again.
    if (Input::GetMouseButtonDown(0) || Input::touchCount() > 0) shown_ = false;

    const Vector2 stick = Input::leftStick();
    const bool stickNow = std::fabs(stick.x) > 0.5f || std::fabs(stick.y) > 0.5f;
    Vector2 direction(0.f);
    if (Input::GetKeyDown(KeyCode::LeftArrow)) direction = {-1.f, 0.f};
    if (Input::GetKeyDown(KeyCode::RightArrow)) direction = {1.f, 0.f};
    if (Input::GetKeyDown(KeyCode::UpArrow)) direction = {0.f, 1.f};
    if (Input::GetKeyDown(KeyCode::DownArrow)) direction = {0.f, -1.f};
    // One tilt gives one step: the stick must come back to within 0.5 on both axes before it
    // counts again. The stronger axis decides, so (0.8, 0.6) moves right, and equal tilts move
    // vertically. A stick step replaces an arrow key pressed in the same frame.
    if (stickNow && !stickHeld_)
        direction = std::fabs(stick.x) > std::fabs(stick.y) ? Vector2(stick.x > 0.f ? 1.f : -1.f, 0.f)
                                                            : Vector2(0.f, stick.y > 0.f ? 1.f : -1.f);
    stickHeld_ = stickNow;
    if (direction != Vector2(0.f)) {
        shown_ = true;
        chosen_ = true;
        Move(buttons, direction);
    }
    if (Input::GetKeyDown(KeyCode::Tab)) {
        shown_ = true;
        const bool back = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
        auto at = std::find(buttons.begin(), buttons.end(), focused_.get());
        size_t i = at == buttons.end() ? 0 : static_cast<size_t>(at - buttons.begin());
        // Wraps at both ends. With four buttons, Tab from index 3 gives (3 + 1) % 4 = 0, and
        // Shift+Tab from 0 gives (0 + 3) % 4 = 3. Adding the size before subtracting keeps the
        // unsigned index from going below zero.
        i = back ? (i + buttons.size() - 1) % buttons.size() : (i + 1) % buttons.size();
        Focus(buttons[i]);
        chosen_ = true;
    }
    const bool press = Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::Space) ||
                       Input::GetGamepadButtonDown(GamepadButton::South);
    // Comes after the moves, so a press in the same frame as an arrow clicks the newly focused
    // button.
    if (press && focused_) {
        shown_ = true;
        focused_->Click();
    }
}

void MenuFocus::Awake() {
    RegisterInstance();
    Canvas::afterDraw = [](const Canvas& canvas) {
        if (MenuFocus* focus = MenuFocus::Instance) focus->DrawRing(canvas);
    };
}

void MenuFocus::OnDestroy() {
    Canvas::afterDraw = {};
}

void MenuFocus::DrawRing(const Canvas& drawn) const {
    Button* b = focused_.get();
    // Interactability is checked again because the button may have changed since Update chose it.
    if (!b || !shown_ || !screen_ || !b->IsInteractable()) return;
    const auto* rt = b->GetComponent<RectTransform>();
    Canvas* canvas = rt ? rt->canvas() : nullptr;
    // The hook receives each canvas drawn, and this test limits the ring to the button's own.
    if (!rt || canvas != &drawn) return;
    const UIStyle& style = UIStyle::Current();
    const float px = canvas->scaleFactor();
    const float w = std::max(2.f, style.focusWidth * px), gap = 4.f * px;
    const UIRect r = rt->ScreenRect();
    // Screen rects have y up while the box is measured from the top, hence the flip. With h 1080,
    // r.max.y 300, gap 4 and w 3, the box starts at 1080 - 300 - 4 - 3 = 773.
    const float h = static_cast<float>(Screen::height());
    // The ring: four rounded bars just outside the button, over everything of its canvas.
    const Rect box{r.min.x - gap - w, h - r.max.y - gap - w, r.width() + 2.f * (gap + w),
                   r.height() + 2.f * (gap + w)};
    const Color c = style.ColorOf(style.focusColor);
    const int order = canvas->sortingOrder;
    Draw2D::RoundedQuad({box.x, box.y, box.width, w}, c, c, w * 0.5f, 1.f, order);
    Draw2D::RoundedQuad({box.x, box.y + box.height - w, box.width, w}, c, c, w * 0.5f, 1.f, order);
    Draw2D::RoundedQuad({box.x, box.y, w, box.height}, c, c, w * 0.5f, 1.f, order);
    Draw2D::RoundedQuad({box.x + box.width - w, box.y, w, box.height}, c, c, w * 0.5f, 1.f, order);
}

}  // namespace td
