// Labels show markup as markup only when they are rich; names the player typed show as typed. Text
// fields take typed text, and containers lay out their children.
#include <gtest/gtest.h>

#include "ui/ui_test_support.h"

namespace td {
namespace {

using uitest::UiScene;

// Adds two helpers to the shared UI scene: one makes a label, the other draws a frame and hands
// back the text drawn in it. Tests can so judge a label by what reaches the 2D layer, not just by
// its fields.
class LabelTest : public UiScene {
  protected:
    // Writes the text field directly, which leaves the label rich, as it is by default. A test
    // that wants literal text calls SetLiteralText afterwards.
    Label* MakeLabel(const std::string& text, Vector2 center, Vector2 size) {
        GameObject* go = Box("label", center, size, false);
        auto* l = go->AddComponent<Label>();
        l->text = text;
        return l;
    }
    // Runs one frame and returns copies of its text commands, leaving out quads and the like. The
    // copies stay valid after the layer is cleared, and the clearing keeps this frame's text out
    // of the next call's result.
    std::vector<Draw2D::Command> TextCommands() {
        engine->Frame(kFrame);
        std::vector<Draw2D::Command> out;
        for (const auto& c : Draw2D::Commands())
            if (c.kind == Draw2D::Command::Kind::Text) out.push_back(c);
        Draw2D::Clear();
        return out;
    }
};

TEST_F(LabelTest, ALiteralLabelShowsMarkupCharactersAsText) {
    const std::string name = "<color=red>Bob</color><sprite=0><size=300%>";
    Label* rich = MakeLabel("BUY 1   <sprite=0> 200", {500, 500}, {600, 80});
    Label* literal = MakeLabel("", {500, 300}, {600, 80});
    literal->SetLiteralText(name);

    std::vector<RichTextRun> runs = literal->Runs();
    // Literal text must stay in one piece: a parser would have split it at the tags. A sprite of
    // -1 marks a run without a picture.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, name);
    EXPECT_EQ(runs[0].sprite, -1);
    bool sprite = false;
    for (const RichTextRun& r : rich->Runs())
        sprite = sprite || r.sprite == 0;
    EXPECT_TRUE(sprite) << "a rich label turns <sprite=0> into the coin";

    std::vector<Draw2D::Command> cmds = TextCommands();
    // Labels are drawn in the order they were created, so the rich one is first and the literal
    // one second.
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_TRUE(cmds[0].style.richText);
    EXPECT_FALSE(cmds[1].style.richText) << "the 2D layer is told to show the tags as typed";
    EXPECT_EQ(cmds[1].text, name);
    // Through the text-holder view the same text comes back unchanged.
    TextHolder* holder = literal;
    EXPECT_EQ(holder->GetText(), name);
    // Setting text through the holder must not switch markup back on, or a later name could be
    // shown as tags.
    holder->SetText("Ann");
    EXPECT_EQ(literal->text, "Ann");
    EXPECT_FALSE(literal->richText);
}

// A text larger than its box is drawn smaller until it fits, one rule for every label; it never
// grows, and stops at a legible share. (Headless text measures 0.55 of the size per character, on
// one line.)
TEST_F(LabelTest, TextTooLargeForItsBoxShrinksToFit) {
    struct Case {
        const char* what;
        std::string text;
        Vector2 box;
        bool wrap;
        float fontSize;
        // The drawn size only has to lie between these two, so the test does not fix how finely
        // the label shrinks.
        float drawnAtMost, drawnAtLeast;
    };
    // Worked at 0.55 of the size per character: "PLAY" at 40 is 88 wide and fits 400. Sixteen
    // letters need 352, so a width of 220 allows at most 25. The 20 characters of the unwrapped
    // line need 440, so 300 allows about 27.3. Sixty letters in 200 would need about 6, far below
    // the smallest share, so the size stops at that share and the text overflows.
    for (const Case& c : {
             Case{"fits", "PLAY", {400, 80}, true, 40.f, 40.f, 40.f},
             Case{"a long word", "WWWWWWWWWWWWWWWW", {220, 80}, true, 40.f, 220.f / (16 * 0.55f), 20.f},
             Case{"one line, not wrapped",
                  "Destroyed by someone",
                  {300, 80},
                  false,
                  40.f,
                  300.f / (20 * 0.55f),
                  20.f},
             Case{"a word far too long",
                  std::string(60, 'W'),
                  {200, 80},
                  true,
                  40.f,
                  40.f * Label::kSmallestFit + 0.01f,
                  40.f * Label::kSmallestFit - 0.01f},
         }) {
        // Every case gets a new scene, so that the label of the case before is not drawn too. The
        // old canvas went with the old scene, which is why the fixture's pointer has to be set
        // again.
        Draw2D::Clear();
        scene = std::make_unique<Scene>("ui");
        engine = std::make_unique<Engine>(*scene);
        canvas = scene->CreateGameObject("Canvas")->AddComponent<Canvas>();
        // One canvas unit is one pixel here, so drawn sizes can be compared with fontSize
        // directly.
        canvas->uiScaleMode = Canvas::ScaleMode::ConstantPixelSize;
        Label* l = MakeLabel(c.text, {500, 500}, c.box);
        l->wordWrap = c.wrap;
        l->fontSize = c.fontSize;
        std::vector<Draw2D::Command> cmds = TextCommands();
        ASSERT_EQ(cmds.size(), 1u) << c.what;
        EXPECT_LE(cmds[0].style.size, c.drawnAtMost + 1e-3f) << c.what;
        EXPECT_GE(cmds[0].style.size, c.drawnAtLeast) << c.what;
        // Shrinking applies to the drawn size alone. If it were written back to the label, the
        // text would stay small after a shorter one was set.
        EXPECT_EQ(l->fontSize, c.fontSize) << "the label keeps its own size: " << c.what;
    }
}

TEST_F(LabelTest, TextSitsInItsRectangleByAlignmentAtTheCanvasScale) {
    canvas->uiScaleMode = Canvas::ScaleMode::ScaleWithScreenSize;
    Screen::SetSize(960, 540);  // half the reference: everything at half size
    Label* l = MakeLabel("Score", {960, 540}, {800, 100});
    l->fontSize = 40.f;
    struct Case {
        Label::HorizontalAlign h;
        Label::VerticalAlign v;
        float topY;  // from the top of the 540-pixel window
    };
    // At half scale the 800x100 box becomes 400x50 centred at 480, 270, and the font 20 high. Top
    // alignment starts at 270 - 25 = 245, middle at 270 - 10 = 260, and bottom at 295 - 20 = 275.
    const Case cases[] = {
        {Label::HorizontalAlign::Left, Label::VerticalAlign::Top, 270.f - 25.f},
        {Label::HorizontalAlign::Center, Label::VerticalAlign::Middle, 270.f - 10.f},
        {Label::HorizontalAlign::Right, Label::VerticalAlign::Bottom, 270.f + 25.f - 20.f},
    };
    for (const Case& c : cases) {
        l->alignment = c.h;
        l->verticalAlignment = c.v;
        std::vector<Draw2D::Command> cmds = TextCommands();
        ASSERT_EQ(cmds.size(), 1u);
        EXPECT_FLOAT_EQ(cmds[0].style.size, 20.f);
        // The same left edge is expected for all three alignments: the command carries the whole
        // box, 400 wide, and not the shifted start of the text.
        EXPECT_FLOAT_EQ(cmds[0].rect.x, 480.f - 200.f) << "wrapping box starts at the rectangle's left edge";
        EXPECT_FLOAT_EQ(cmds[0].style.maxWidth, 400.f);
        EXPECT_NEAR(cmds[0].rect.y, c.topY, 1e-3f);
    }
}

TEST_F(LabelTest, ATextFieldTakesTypedTextUntilReturn) {
    GameObject* field = Box("nameField", {500, 500}, {400, 80});
    auto* input = field->AddComponent<TextInput>();
    input->characterLimit = 6;
    // A child's position counts from its parent's lower-left corner, so a centre of 200, 40 makes
    // the text cover the 400x80 field exactly.
    GameObject* shown = Box("nameText", {200, 40}, {400, 80}, false, field);
    input->textComponent = shown->AddComponent<Label>();
    std::string ended;
    input->onEndEdit.AddListener([&](const std::string& t) { ended = t; });
    auto type = [&](const std::string& text) {
        ScriptedInput::Event e;
        // Stamped just after the current time, so the event falls into the next frame that runs.
        e.time = Now() + 1e-4;
        e.kind = ScriptedInput::Event::Kind::Text;
        e.text = text;
        script.Add(e);
        Frames(1);
    };
    type("ignored");
    EXPECT_EQ(input->text, "") << "nothing is typed into a field that is not focused";
    Tap({500, 500});
    EXPECT_TRUE(input->isFocused());
    // Without the tab this is exactly six characters but seven bytes. The limit must count
    // characters, or the last letter would not fit.
    type("<b>Zo\xC3\xAB\t");  // a tag, a two-byte letter and a tab
    EXPECT_EQ(input->text, "<b>Zo\xC3\xAB");
    type("xyz");  // over the six-character limit
    EXPECT_EQ(input->text, "<b>Zo\xC3\xAB");
    script.Tap(Now() + 1e-4, KeyCode::Backspace, 0.001);
    Frames(2);
    EXPECT_EQ(input->text, "<b>Zo") << "Backspace removes one whole character";
    EXPECT_EQ(input->textComponent->text, "<b>Zo");
    EXPECT_FALSE(input->textComponent->richText) << "what the player typed is shown literally";
    // The caret blinks after the text while the field is focused.
    GameObject* caretObject = Box("caret", {0, 0}, {1, 1}, true, shown);
    input->caret = caretObject->GetComponent<Image>();
    bool seen = false, hidden = false;
    // The caret has to be seen both on and off within these frames; each frame sets the flag that
    // matches its state.
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        (input->caret->enabled() ? seen : hidden) = true;
    }
    EXPECT_TRUE(seen && hidden);
    float textWidth = Draw2D::MeasureText("<b>Zo", input->textComponent->StyleFor(1.f, 1.f)).x;
    // The field's left edge is at 500 - 200 = 300, and the caret stands right after the measured
    // text.
    EXPECT_NEAR(caretObject->GetComponent<RectTransform>()->ScreenRect().min.x, 300.f + textWidth, 1e-3f);
    script.Tap(Now() + 1e-4, KeyCode::Return, 0.001);
    Frames(2);
    EXPECT_FALSE(input->isFocused());
    EXPECT_EQ(ended, "<b>Zo");
    Frames(1);
    EXPECT_FALSE(input->caret->enabled());
    // Tapping elsewhere also ends an edit.
    Tap({500, 500});
    EXPECT_TRUE(input->isFocused());
    Tap({1500, 900});
    EXPECT_FALSE(input->isFocused());
}

TEST_F(LabelTest, ContainersLayOutTheirActiveChildren) {
    GameObject* list = Box("list", {500, 500}, {300, 10}, false);
    auto* column = list->AddComponent<VerticalLayout>();
    column->spacing = 10;
    column->paddingTop = 5;
    column->paddingLeft = column->paddingRight = 20;
    column->paddingBottom = 15;
    column->fitHeight = true;
    std::vector<RectTransform*> items;
    // The heights are 40, 50, 60 and 70. The third item is switched off before the rebuild, so its
    // 60 and one gap of 10 must drop out of the column.
    for (int i = 0; i < 4; ++i)
        items.push_back(Box("item" + std::to_string(i), {0, 0}, {50, 40.f + 10.f * i}, true, list)
                            ->GetComponent<RectTransform>());
    items[2]->gameObject()->SetActive(false);
    column->Rebuild();
    // Heights 40, 50, (skipped), 70 with 10 between, 5 above and 15 below: 200 in all.
    UIRect whole = list->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_FLOAT_EQ(whole.height(), 200.f);
    EXPECT_FLOAT_EQ(items[0]->ScreenRect().max.y, whole.max.y - 5.f);
    // Above the second item lie 5 of padding, 40 of the first item and a gap of 10. The last item
    // adds 50 and another 10, which gives 115.
    EXPECT_FLOAT_EQ(items[1]->ScreenRect().max.y, whole.max.y - 55.f);
    EXPECT_FLOAT_EQ(items[3]->ScreenRect().max.y, whole.max.y - 115.f);
    EXPECT_FLOAT_EQ(items[3]->ScreenRect().min.y, whole.min.y + 15.f);
    EXPECT_FLOAT_EQ(items[1]->ScreenRect().width(), 260.f) << "children take the inner width";
    EXPECT_FLOAT_EQ(items[1]->ScreenRect().min.x, whole.min.x + 20.f);

    GameObject* gridObject = Box("grid", {960, 540}, {420, 10}, false);
    auto* grid = gridObject->AddComponent<GridLayout>();
    grid->cellSize = {100, 80};
    grid->spacing = {10, 20};
    grid->fitHeight = true;
    std::vector<RectTransform*> cells;
    for (int i = 0; i < 7; ++i)
        cells.push_back(
            Box("cell" + std::to_string(i), {0, 0}, {1, 1}, true, gridObject)->GetComponent<RectTransform>());
    grid->Rebuild();
    EXPECT_EQ(grid->ColumnCount(), 3) << "420 units hold three 100-unit cells with 10 between; four need 430";
    UIRect g = gridObject->GetComponent<RectTransform>()->ScreenRect();
    // Seven cells in three columns fill two rows and start a third: three heights of 80 and two
    // gaps of 20 make 280.
    EXPECT_FLOAT_EQ(g.height(), 3 * 80.f + 2 * 20.f);
    // Cell 4 is in row 4 / 3 = 1 and column 4 % 3 = 1, so it sits one cell and one gap in: 100 +
    // 10 across and 80 + 20 down.
    EXPECT_FLOAT_EQ(cells[4]->ScreenRect().min.x, g.min.x + 110.f);  // row 1, column 1
    EXPECT_FLOAT_EQ(cells[4]->ScreenRect().max.y, g.max.y - 100.f);
    EXPECT_FLOAT_EQ(cells[6]->ScreenRect().size().x, 100.f);
    // A fixed count of two overrides the three columns that would fit, so the seven cells need
    // four rows: 320 of cells and 60 of gaps.
    grid->constraintCount = 2;
    grid->Rebuild();
    EXPECT_FLOAT_EQ(gridObject->GetComponent<RectTransform>()->ScreenRect().height(), 4 * 80.f + 3 * 20.f);
}

}  // namespace
}  // namespace td
