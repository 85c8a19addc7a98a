#pragma once
// The user-interface toolkit as game code sees it: layout rectangles, the canvas that scales them to
// the window, images, labels, buttons, scroll views, layout containers, text input, switches, canvas
// groups and the event system that turns the pointer into presses, clicks and drags.
//
// Everything here is plain components on scene objects. The tree works and hit-tests with no window;
// each canvas draws itself through the immediate 2D layer of platform/render.h in the Draw phase, which
// a window backend renders and headless runs ignore.
//
// Coordinates: layout and pointer positions are pixels from the bottom-left corner with y up (the
// pointer convention of platform/input.h); drawing converts to the 2D layer's top-left origin.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text_holder.h"
#include "platform/engine.h"
#include "platform/render.h"

namespace td {

class Canvas;
class RectTransform;

// ---------------------------------------------------------------------------------------------------
// Small value types

// An axis-aligned rectangle by its corners, y up.
struct UIRect {
    Vector2 min{0.f};
    Vector2 max{0.f};
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    Vector2 size() const { return max - min; }
    Vector2 center() const { return (min + max) * 0.5f; }
    bool Contains(Vector2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    UIRect Intersect(const UIRect& o) const;
};

// A picture an Image shows: a texture region, or one of the 2D layer's built-in sprites.
struct Sprite {
    std::string name;
    TexturePtr texture;
    Rect uv{0, 0, 1, 1};
    int builtin = -1;  // >= 0: Draw2D::Sprite with this index
    static std::shared_ptr<Sprite> Builtin(Draw2D::Sprite which, std::string name = {});
    static std::shared_ptr<Sprite> FromTexture(TexturePtr texture, std::string name = {});
};
using SpritePtr = std::shared_ptr<Sprite>;

// A list of callbacks a widget raises (a click, a changed value). Listeners may add or remove
// listeners while it is raised; the ones present when Invoke started all run.
template <typename... Args>
class UIEvent {
  public:
    using Listener = std::function<void(Args...)>;
    int AddListener(Listener listener) {
        int id = nextId_++;
        listeners_.push_back({id, std::move(listener)});
        return id;
    }
    void RemoveListener(int id) {
        std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
    }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }
    void Invoke(Args... args) const {
        auto copy = listeners_;
        for (auto& [id, fn] : copy)
            if (fn) fn(args...);
    }

  private:
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
};

// Sets a widget's value and tells the listeners, when it changes.
template <typename T>
void ChangeValue(T& value, T newValue, const UIEvent<T>& onValueChanged) {
    if (newValue == value) return;
    value = newValue;
    onValueChanged.Invoke(value);
}

// ---------------------------------------------------------------------------------------------------
// Layout

// Where a layout rectangle lands: the screen position of its pivot, the pixels per unit of its own
// space, its turn, and its rectangle in its own space. Computed from the parent's, top down.
struct RectFrame {
    Vector2 origin{0.f};
    Vector2 scale{1.f};
    float degrees = 0.f;
    UIRect rect;
    // The box around the rectangle on the screen (pixels, bottom-left origin).
    UIRect Screen() const;
};

// The layout rectangle of a UI object. Its anchors are fractions of the parent's rectangle; the pivot
// is the fraction of its own rectangle that anchoredPosition places. offsetMin / offsetMax are the
// lower-left and upper-right corners relative to the anchors (derived from anchoredPosition and
// sizeDelta; setting one keeps the other corner in place). The object's local scale (x, y) scales the
// rectangle about its pivot.
class RectTransform : public Component {
  public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0.f, 0.f};
    Vector2 sizeDelta{100.f, 100.f};

    Vector2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
    Vector2 offsetMax() const { return anchoredPosition + sizeDelta * (Vector2(1.f) - pivot); }
    void SetOffsetMin(Vector2 value);
    void SetOffsetMax(Vector2 value);
    // Anchors, offsets and pivot for a rectangle that fills its parent.
    void Stretch();

    // The rectangle in its own space (units of its canvas, relative to the pivot).
    UIRect rect() const;
    // Sets the size along x (axis 0) or y (axis 1), keeping the anchors.
    void SetSizeWithCurrentAnchors(int axis, float size);
    // Where the rectangle lands on the screen (pixels, bottom-left origin), with every scale applied.
    UIRect ScreenRect() const;
    // Pixels per unit of this rectangle's own space (canvas scale times every local scale above).
    Vector2 WorldScale() const;
    // The turn about the screen's normal in degrees counter-clockwise, summed over this rectangle and
    // every one above it (local z rotations). A turned rectangle's ScreenRect is the box around it.
    float WorldAngle() const;
    // Where the pivot lands on the screen.
    Vector2 ScreenPivot() const;
    // The parent's layout rectangle, or null at a root.
    RectTransform* parentRect() const;
    // The canvas this rectangle is drawn by (the nearest one above it, itself included), or null.
    Canvas* canvas() const;
    // This rectangle's frame given its parent's (null: no layout parent, so the canvas or the screen).
    RectFrame FrameIn(const RectFrame* parent) const;
    // The frame walked down from the root.
    RectFrame Frame() const;
};

// The root of a UI tree: sizes its rectangle to the window and scales every unit below it.
// ScaleWithScreenSize keeps a layout made for referenceResolution: MatchWidthOrHeight blends the
// width and height ratios (0 width, 1 height, in log space); Expand takes the smaller ratio, so the
// canvas is never smaller than the reference in either direction and a layout made for the reference
// fits any window shape; Shrink takes the larger.
class Canvas : public Component {
  public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    enum class MatchMode { MatchWidthOrHeight, Expand, Shrink };
    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    MatchMode screenMatchMode = MatchMode::Expand;
    Vector2 referenceResolution{1920.f, 1080.f};
    float matchWidthOrHeight = 0.5f;
    float constantScaleFactor = 1.f;
    // Canvases draw and catch touches in this order (higher on top); equal orders by creation.
    int sortingOrder = 0;

    // Pixels per canvas unit for the current window.
    float scaleFactor() const;
    // The canvas rectangle in canvas units.
    Vector2 size() const;
    // Emits this canvas's 2D commands (the Draw hook calls it).
    void Draw() const;
    // Called after each canvas drew, for marks over its controls (the keyboard focus ring).
    static inline std::function<void(const Canvas&)> afterDraw;
    // The enabled canvases of the scene, bottom first.
    static std::vector<Canvas*> InDrawOrder(const Scene& scene);

    ~Canvas() override;
    void Awake() override;
    void OnDestroy() override;

  private:
    int drawHook_ = 0;
    long creation_ = 0;
};

// Fades and locks everything below it.
class CanvasGroup : public Component {
  public:
    float alpha = 1.f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // The product of the alphas of the groups above (and on) the object.
    static float GroupAlpha(const GameObject* object);
    static bool AllowsInteraction(const GameObject* object);
    static bool BlocksRaycasts(const GameObject* object);
};

// Clips the drawing and the touches of everything below it to its rectangle (a scroll view's viewport).
class RectMask : public Component {};

// Keeps the rectangle at an aspect ratio (width / height).
class AspectRatioFitter : public Component {
  public:
    enum class AspectMode { None, WidthControlsHeight, HeightControlsWidth, FitInParent, EnvelopeParent };
    AspectMode aspectMode = AspectMode::FitInParent;
    float aspectRatio = 1.f;
    void Apply();
    void LateUpdate() override { Apply(); }
};

// ---------------------------------------------------------------------------------------------------
// Graphics

struct UIDrawContext;

// Something drawn in a rectangle. `color` is the graphic's own colour; a button tints it through
// `stateTint` without touching it. raycastTarget: whether it catches touches.
class Graphic : public Component {
  public:
    Color color{1.f, 1.f, 1.f, 1.f};
    bool raycastTarget = true;
    Color stateTint{1.f, 1.f, 1.f, 1.f};

    RectTransform* rectTransform() const;
    // Colour as drawn: own colour times the tint and the alpha of the groups above.
    Color DrawnColor(float groupAlpha) const;
    virtual void Draw(const UIDrawContext& context) const = 0;
};

class Image : public Graphic {
  public:
    enum class Type { Simple, Filled };
    SpritePtr sprite;  // none: a plain coloured rectangle
    Type type = Type::Simple;
    // For Filled: the part of a full turn shown, clockwise from the top.
    float fillAmount = 1.f;
    bool preserveAspect = false;
    // The look of a plain rectangle, in canvas units (ui/ui_style's looks fill these): rounded
    // corners, a vertical gradient (top lighter, bottom darker by this share), an inner border and a
    // drop shadow. All zero draws a plain rectangle.
    float cornerRadius = 0.f;
    float gradient = 0.f;
    float borderWidth = 0.f;
    Color borderColor{1.f, 1.f, 1.f, 0.f};
    float shadowBlur = 0.f;
    float shadowOffset = 0.f;
    Color shadowColor{0.f, 0.f, 0.f, 0.4f};
    // Drawn over the whole screen whatever its rectangle: a dialog's backdrop, which must not grow
    // with the dialog's opening animation.
    bool coversScreen = false;

    void Draw(const UIDrawContext& context) const override;
};

// Text in a rectangle. With richText the markup of the 2D layer applies (<sprite=N>, <size=P%>,
// colour tags); without it every character shows as typed, so names the player entered can never
// turn into markup.
class Label : public Graphic, public TextHolder {
  public:
    enum class HorizontalAlign { Left, Center, Right };
    enum class VerticalAlign { Top, Middle, Bottom };
    std::string text;
    float fontSize = 36.f;  // canvas units per line
    HorizontalAlign alignment = HorizontalAlign::Center;
    VerticalAlign verticalAlignment = VerticalAlign::Middle;
    bool richText = true;
    bool wordWrap = true;
    Color outline{0.f, 0.f, 0.f, 0.f};

    Label() { raycastTarget = false; }
    std::string GetText() const override { return text; }
    void SetText(const std::string& newText) override { text = newText; }
    // Shows a text from outside (a player's name): literal from now on.
    void SetLiteralText(const std::string& newText) {
        richText = false;
        text = newText;
    }
    // The runs as drawn: parsed markup, or the whole text as one run when literal.
    std::vector<RichTextRun> Runs() const;
    // The style the 2D layer gets for a given pixel scale.
    TextStyle StyleFor(float pixelScale, float groupAlpha) const;
    // Text too large for its box is drawn smaller, down to this share of its size.
    static constexpr float kSmallestFit = 0.45f;
    // Shrinks the style's size until the text fits the screen box; the text's measured size.
    Vector2 FitInto(const UIRect& box, TextStyle& style) const;

    void Draw(const UIDrawContext& context) const override;
};

// ---------------------------------------------------------------------------------------------------
// Events

class EventSystem;

struct PointerEventData {
    int pointerId = -1;  // -1 the mouse, else a touch's finger id
    Vector2 position{0.f};
    Vector2 delta{0.f};
    Vector2 pressPosition{0.f};
    Vector2 scrollDelta{0.f};
    bool dragging = false;
    Ref<GameObject> pointerPress;
    Ref<GameObject> pointerDrag;
    Ref<GameObject> pointerEnter;
};

// Components answer the events they implement; the event system looks for them on the object hit and
// up through its parents.
struct IPointerEnterHandler {
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(const PointerEventData& e) = 0;
};
struct IPointerExitHandler {
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(const PointerEventData& e) = 0;
};
struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& e) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& e) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& e) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(const PointerEventData& e) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(const PointerEventData& e) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(const PointerEventData& e) = 0;
};
struct IScrollHandler {
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(const PointerEventData& e) = 0;
};
struct IDeselectHandler {
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect() = 0;
};

// Each frame hit-tests the pointer (the mouse as the primary pointer, and every touch) against the
// graphics that catch touches, top-most first (later canvases, later siblings and deeper children draw
// on top), and sends enter/exit, down/up, click, drag and scroll. A press that turns into a drag (the
// pointer moved dragThreshold pixels onto something draggable) gives no click.
class EventSystem : public SingletonComponent<EventSystem> {
  public:
    float dragThreshold = 10.f;  // pixels

    // The top-most object whose graphic catches touches at the point (pixels, bottom-left origin).
    GameObject* RaycastTop(Vector2 screenPosition) const;
    // Every such object under the point, top-most first.
    std::vector<GameObject*> RaycastAll(Vector2 screenPosition) const;
    // Whether a pointer is over something that catches touches (driving code ignores those touches).
    bool IsPointerOverGameObject(int pointerId = -1) const;
    // Clicks the active object with that name that answers clicks, as a player's tap would: only when
    // a tap at its centre reaches it (nothing covers it, it is not scrolled away), and a disabled
    // button does nothing. Returns whether something was clicked. For scripted runs and tests.
    bool ClickByName(std::string_view name);
    // Clicks the object (or the nearest parent answering clicks) without asking whether it can be
    // reached; a disabled button or a locked group still refuses.
    static bool ClickObject(GameObject* object);

    GameObject* currentSelectedGameObject() const { return selected_.get(); }
    void SetSelectedGameObject(GameObject* object);

    void Awake() override;
    void Update() override;

  private:
    struct Pointer {
        PointerEventData data;
        Ref<GameObject> clickTarget;  // what answered clicks under the press
        bool down = false;
        bool eligibleForClick = false;
        bool seen = false;
    };
    void Process(Pointer& p, Vector2 position, bool pressed, bool released, Vector2 scroll);
    std::vector<std::pair<int, Pointer>> pointers_;
    Ref<GameObject> selected_;
};

// ---------------------------------------------------------------------------------------------------
// Controls

class Button : public Component,
               public IPointerEnterHandler,
               public IPointerExitHandler,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler {
  public:
    enum class State { Normal, Highlighted, Pressed, Disabled };
    bool interactable = true;
    Ref<Graphic> targetGraphic;  // set to the object's own graphic when created
    Color normalColor{1.f, 1.f, 1.f, 1.f};
    Color highlightedColor{0.92f, 0.92f, 0.92f, 1.f};
    Color pressedColor{0.75f, 0.75f, 0.75f, 1.f};
    Color disabledColor{0.7f, 0.7f, 0.7f, 0.5f};
    // Optional pictures per state, swapped on an Image target.
    SpritePtr highlightedSprite, pressedSprite, disabledSprite;
    UIEvent<> onClick;

    State currentState() const;
    // Interactable, enabled, active and not locked by a canvas group.
    bool IsInteractable() const;
    // What a completed tap does: onClick, when interactable.
    bool Click();
    // Shows the current state on the target graphic.
    void ApplyState();

    void Awake() override;
    void LateUpdate() override { ApplyState(); }
    void OnPointerEnter(const PointerEventData&) override { hovered_ = true; }
    void OnPointerExit(const PointerEventData&) override { hovered_ = false; }
    void OnPointerDown(const PointerEventData&) override { pressed_ = true; }
    void OnPointerUp(const PointerEventData&) override { pressed_ = false; }
    void OnPointerClick(const PointerEventData&) override { Click(); }
    void OnDisable() override { hovered_ = pressed_ = false; }

  private:
    SpritePtr normalSprite_;
    bool hovered_ = false;
    bool pressed_ = false;
};

// A view that scrolls its content by dragging and by the mouse wheel. The content stays inside the
// view: it cannot be pulled past its ends. verticalNormalizedPosition is 1 at the top, 0 at the bottom.
class ScrollView : public Component,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
  public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // null: the view's own rectangle
    bool horizontal = false;
    bool vertical = true;
    float scrollSensitivity = 60.f;  // canvas units per wheel notch
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept after one second
    Vector2 velocity{0.f};            // canvas units per second
    UIEvent<Vector2> onValueChanged;
    UIEvent<> onBeginDrag;  // widgets that pin the view stop when the player drags it

    float verticalNormalizedPosition() const { return AxisPosition(1); }
    void SetVerticalNormalizedPosition(float value) { SetAxisPosition(1, value); }
    float horizontalNormalizedPosition() const { return AxisPosition(0); }
    void SetHorizontalNormalizedPosition(float value) { SetAxisPosition(0, value); }
    Vector2 normalizedPosition() const {
        return {horizontalNormalizedPosition(), verticalNormalizedPosition()};
    }
    void SetNormalizedPosition(Vector2 v) {
        SetHorizontalNormalizedPosition(v.x);
        SetVerticalNormalizedPosition(v.y);
    }
    bool dragging() const { return dragging_; }
    // Moves the content by a screen-pixel delta, kept inside the view.
    void MoveContent(Vector2 pixelDelta);
    // Scrolls the least that shows the whole of a screen rectangle of the content (as far as it fits).
    void ScrollIntoView(const UIRect& screenRect);
    // Scrolls most of a view's length in a direction (x right, y up: up shows what is above).
    // Returns whether the content moved.
    bool Page(Vector2 direction);
    // The scroll view whose content holds the object, or null.
    static ScrollView* Holding(const GameObject* object);

    void OnBeginDrag(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnEndDrag(const PointerEventData& e) override;
    void OnScroll(const PointerEventData& e) override;
    void LateUpdate() override;

  private:
    RectTransform* view() const;
    // The normalized position along x (axis 0) or y (axis 1): 0 with the content's low end in view.
    float AxisPosition(int axis) const;
    void SetAxisPosition(int axis, float value);
    // The pixel shift that brings the content back inside the view.
    Vector2 ClampShift() const;
    bool dragging_ = false;
    Vector2 lastDragPosition_{0.f};
};

// Stacks the active children from the top down.
class VerticalLayout : public Component {
  public:
    float spacing = 0.f;
    float paddingLeft = 0.f, paddingRight = 0.f, paddingTop = 0.f, paddingBottom = 0.f;
    Label::HorizontalAlign childAlignment = Label::HorizontalAlign::Left;
    bool controlChildWidth = true;  // children get the full inner width
    bool fitHeight = false;         // the container grows to hold its children (lists in scroll views)
    void Rebuild();
    void LateUpdate() override { Rebuild(); }
};

// Places the active children in cells, row by row from the top left.
class GridLayout : public Component {
  public:
    Vector2 cellSize{100.f, 100.f};
    Vector2 spacing{0.f, 0.f};
    float paddingLeft = 0.f, paddingRight = 0.f, paddingTop = 0.f, paddingBottom = 0.f;
    int constraintCount = 0;  // columns; 0 fits as many as the width allows
    bool fitHeight = false;
    int ColumnCount() const;
    void Rebuild();
    void LateUpdate() override { Rebuild(); }
};

// A one-line text field. A tap focuses it; typed text is appended, Backspace removes the last
// character, Return ends the edit. The text shows literally.
class TextInput : public Component, public IPointerClickHandler, public IDeselectHandler {
  public:
    std::string text;
    int characterLimit = 0;  // characters (not bytes); 0 for none
    bool interactable = true;
    Ref<Label> textComponent;
    Ref<Label> placeholder;
    // A thin bar after the text that blinks while the field is focused; optional. A child of
    // textComponent's object (a left-aligned label), placed the width of the text from its left edge.
    Ref<Image> caret;
    UIEvent<const std::string&> onValueChanged;
    UIEvent<const std::string&> onEndEdit;

    bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();
    void SetTextWithoutNotify(const std::string& value);

    void OnPointerClick(const PointerEventData&) override;
    void OnDeselect() override;
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;

  private:
    bool focused_ = false;
};

// A bar with a draggable handle; value 0 … 1 from left to right.
class Scrollbar : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
  public:
    float value = 0.f;
    float size = 0.5f;  // the handle's share of the bar
    Ref<RectTransform> handleRect;
    bool interactable = true;
    UIEvent<float> onValueChanged;
    UIEvent<> onBeginDrag;
    UIEvent<> onEndDrag;

    void SetValue(float v);
    void UpdateHandle();
    void OnBeginDrag(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnEndDrag(const PointerEventData& e) override;
    void LateUpdate() override { UpdateHandle(); }
};

// An on/off toggle drawn as a scrollbar: the handle slides toward the value, the background shows the
// on or off picture, the handle can be dragged, and a tap flips it.
class Switch : public Component, public IPointerClickHandler {
  public:
    // How fast the handle slides (bar lengths per second), shared by every switch.
    static inline float animationSpeed = 3.5f;
    bool value = false;
    Ref<Scrollbar> scroll;
    Ref<Image> background;
    bool scrolling = false;
    SpritePtr on, off;
    UIEvent<bool> onValueChanged;

    void StartDrag() { scrolling = true; }
    void EndDrag();
    void Swap() { SetValue(!value); }
    void SetValue(bool newValue);

    void Awake() override;
    void Update() override;
    void OnPointerClick(const PointerEventData&) override { Swap(); }
};

// ---------------------------------------------------------------------------------------------------
// Drawing

// Headless runs (no renderer) call this once per scene: it empties the 2D layer after each frame's
// drawing, as a renderer does after presenting it. Returns the hook's token.
int InstallHeadlessUiDrawing(Scene& scene);

struct UIDrawContext {
    RectFrame frame;           // of the object being drawn
    bool hasFrame = false;     // false: the object has no layout rectangle
    float screenHeight = 0.f;  // for the flip to the 2D layer's top-left origin
    float groupAlpha = 1.f;
    int order = 0;
    bool clipped = false;
    UIRect clip;
    // The 2D layer's rectangle for a screen rectangle.
    Rect ToDrawRect(const UIRect& r) const {
        return {r.min.x, screenHeight - r.max.y, r.width(), r.height()};
    }
};

}  // namespace td
