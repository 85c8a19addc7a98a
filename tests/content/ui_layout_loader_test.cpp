// Screens come from layouts in data/ui: the example dialog loads, opens, and its buttons click; a
// damaged layout gives a log line and defaults, never a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "content/ui_layout_loader.h"
#include "ui/ui_test_support.h"

namespace td {
namespace {

using uitest::UiScene;

// Builds widget trees from JSON layouts and checks the resulting components, their behaviour and
// the log. UILayoutLoader::LoadFile reads a file, while Build takes JSON already in memory; the
// tests then fetch elements by name with Find. The fixture adds a log sink to the UI scene,
// because bad values show up as log lines while the tree is still built with defaults. Frames,
// RunFor and Tap drive the scene where animation, layout or input matters.
class UILayoutLoaderTest : public UiScene {
  protected:
    // The sink is added after the base set-up and removed before the base tear-down, so only lines
    // logged in between are collected.
    void SetUp() override {
        UiScene::SetUp();
        sink = Log::AddSink([this](LogLevel, const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override {
        Log::RemoveSink(sink);
        UiScene::TearDown();
    }
    // Searches for a part of a line, so the tests don't depend on the full wording of messages.
    bool LoggedContaining(const std::string& part) const {
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    int sink = 0;
    std::vector<std::string> lines;
};

TEST_F(UILayoutLoaderTest, TheExampleDialogLoadsOpensAndClicks) {
    GameObject* root = UILayoutLoader::LoadFile(*scene, std::string(TD_DATA_DIR_DEFAULT) + "/ui/dialog.json");
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->GetComponent<Canvas>(), nullptr);
    auto* dialog = UILayoutLoader::Find<AnimateUI>(root, "Dialog");
    auto* dimmer = UILayoutLoader::Find<AnimateUI>(root, "Dimmer");
    auto* ok = UILayoutLoader::Find<Button>(root, "OkButton");
    auto* cancel = UILayoutLoader::Find<Button>(root, "CancelButton");
    // The pointers are used without further checks below, so a missing element has to end the test
    // here.
    ASSERT_TRUE(dialog && dimmer && ok && cancel);
    EXPECT_EQ(UILayoutLoader::Find<Label>(root, "Title")->text, "Leave the match?");
    EXPECT_EQ(dialog->soleCategory, "dialog");
    int leave = 0, stay = 0;
    ok->onClick.AddListener([&] { ++leave; });
    cancel->onClick.AddListener([&, dialog] {
        ++stay;
        dialog->CloseUI();
    });

    // The dialog is inactive after the first frame, so a loaded panel starts closed until it is
    // opened.
    Frames(1);
    EXPECT_FALSE(dialog->gameObject()->activeSelf());
    dialog->OpenInStack();
    EXPECT_TRUE(dimmer->isOpen()) << "the dimmer opens with the dialog";
    // Gives the opening time to run before the rectangle is measured; the tap positions below are
    // worked out from it.
    RunFor(0.35);
    UIRect box = dialog->GetComponent<RectTransform>()->ScreenRect();
    // A width of 900 centred on 960 puts the left edge at 510, so the OK button's centre is at x =
    // 510 + 675 = 1185.
    EXPECT_NEAR(box.center().x, 960.f, 1e-2f);
    EXPECT_NEAR(box.width(), 900.f, 1e-2f);
    // The OK button sits three quarters across, 40 units above the dialog's bottom edge.
    Tap({box.min.x + 0.75f * 900.f, box.min.y + 40.f + 55.f});
    EXPECT_EQ(leave, 1);
    // Clicking Cancel runs its listener, which closes the dialog; the dimmer must then close along
    // with it.
    EXPECT_TRUE(events->ClickByName("CancelButton"));
    EXPECT_EQ(stay, 1);
    EXPECT_FALSE(dialog->isOpen());
    EXPECT_FALSE(dimmer->isOpen());
    RunFor(0.35);
    // The same point as the first tap, 40 + 55 = 95 above the bottom edge, taken from the
    // rectangle saved while the dialog was open. The count of leave must stay at 1.
    Tap({box.min.x + 0.75f * 900.f, box.min.y + 95.f});
    EXPECT_EQ(leave, 1) << "a closed dialog takes no taps";
}

TEST_F(UILayoutLoaderTest, BadLayoutsAreLoggedAndKeepTheirDefaults) {
    auto dir = std::filesystem::temp_directory_path() / ("td_ui_layout_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "broken.json") << "{ \"type\": \"Canvas\", ";
    // A file that can't be parsed or read gives no tree at all, unlike a bad value inside a
    // readable layout, which costs only that value.
    EXPECT_EQ(UILayoutLoader::LoadFile(*scene, (dir / "broken.json").string()), nullptr);
    EXPECT_EQ(UILayoutLoader::LoadFile(*scene, (dir / "missing.json").string()), nullptr);
    EXPECT_TRUE(LoggedContaining("missing.json"));
    std::filesystem::remove_all(dir);

    // A layout with a mistake in nearly every field: text in a size, a colour one digit short,
    // text for a flag, an unknown animation and an unknown child panel. The children hold an
    // unknown type and a bare number beside one good label.
    nlohmann::json layout = {
        {"type", "Button"},
        {"name", "Odd"},
        {"sizeDelta", {"wide", 3}},
        {"color", "#12345"},
        {"interactable", "yes"},
        {"panel", {{"animationType", "Spin"}, {"childUIs", {"Nobody"}}}},
        {"children",
         {{{"type", "Hologram"}, {"name", "H"}},
          42,
          {{"type", "Label"}, {"name", "Name"}, {"text", "<b>x</b>"}, {"richText", false}}}},
    };
    GameObject* root = UILayoutLoader::Build(*scene, layout, canvas->transform());
    ASSERT_NE(root, nullptr);
    // The whole size is rejected when one of its two parts is wrong; the 3 is not kept.
    EXPECT_EQ(root->GetComponent<RectTransform>()->sizeDelta, Vector2(100.f, 100.f));
    EXPECT_TRUE(root->GetComponent<Image>()->color == Color{});
    EXPECT_TRUE(root->GetComponent<Button>()->interactable);
    EXPECT_EQ(root->GetComponent<AnimateUI>()->animationType, AnimType::Scale);
    EXPECT_NE(UILayoutLoader::FindObject(root, "H"), nullptr) << "an unknown type is an empty rectangle";
    // The label comes after the two bad children, so reading it shows that they don't stop the
    // list.
    EXPECT_FALSE(UILayoutLoader::Find<Label>(root, "Name")->richText);
    for (const char* part :
         {"sizeDelta", "color", "interactable", "animationType", "Nobody", "Hologram", "should be an object"})
        EXPECT_TRUE(LoggedContaining(part)) << part;

    // Nesting past any real screen is cut off rather than recursing without end.
    nlohmann::json deep = {{"type", "Empty"}, {"name", "leaf"}};
    // Wraps the element in a new parent 200 times, which leaves the leaf below 200 ancestors. The
    // build must still return a root and report the cut.
    for (int i = 0; i < 200; ++i)
        deep = {{"type", "Empty"}, {"name", "n"}, {"children", {deep}}};
    EXPECT_NE(UILayoutLoader::Build(*scene, deep), nullptr);
    EXPECT_TRUE(LoggedContaining("nested too deeply"));
}

TEST_F(UILayoutLoaderTest, EveryShippedLayoutReadsWithoutABadValue) {
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TD_DATA_DIR_DEFAULT) + "/ui")) {
        // The style file shares the directory with the screens but is not loaded as a layout here.
        if (entry.path().filename() == "style.json") continue;
        SCOPED_TRACE(entry.path().string());
        // Drops the lines of the previous layout, so a complaint is reported under the file that
        // caused it.
        lines.clear();
        // An unknown panel component is the one complaint allowed; any other line fails the test
        // for that layout.
        EXPECT_NE(UILayoutLoader::LoadFile(*scene, entry.path().string(), canvas->transform()), nullptr);
        // The screen classes are registered by the game, not here.
        for (const auto& l : lines)
            EXPECT_NE(l.find("unknown panel component"), std::string::npos) << l;
    }
}

TEST_F(UILayoutLoaderTest, ABadValueNamesTheFileAndTheElementsKey) {
    auto dir = std::filesystem::temp_directory_path() / ("td_ui_keys_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "screen.json").string();
    std::ofstream(path) << R"({"type": "Canvas", "name": "Root", "canvas": {"sortingOrder": 2.5},
      "panel": {"childUIs": ["Nobody"], "allowBack": false},
      "children": [
        {"type": "Label", "name": "Title", "align": "middle", "fontSize": "huge", "color": "#GG0000",
         "text": "Hi"},
        {"type": "GridLayout", "name": "Grid", "padding": [1, 2, 3], "cellSize": [50, 60]},
        {"type": "Image", "name": "Bar", "imageType": "Tiled", "color": [0, 0.5, 1], "sprite": "moon"}
      ]})";
    GameObject* root = UILayoutLoader::LoadFile(*scene, path, canvas->transform());
    // The tree is already built from the file, so the directory can go before the checks; removing
    // it here also cleans up if the next assertion stops the test.
    std::filesystem::remove_all(dir);
    ASSERT_NE(root, nullptr);
    struct Case {
        const char* key;
        const char* problem;
    };
    // A key is the chain of element names from the root, then the field: the label Title inside
    // Root gives "Root.Title.align". Fields in a nested object add its name, as in
    // "Root.canvas.sortingOrder".
    const Case cases[] = {
        {"\"Root.canvas.sortingOrder\"", "out of range"}, {"\"Root.panel.childUIs\"", "Nobody"},
        {"\"Root.Title.align\"", "left, center, right"},  {"\"Root.Title.fontSize\"", "font size"},
        {"\"Root.Title.color\"", "wrong type"},           {"\"Root.Grid.padding\"", "wrong type"},
        {"\"Root.Bar.imageType\"", "Simple, Filled"},     {"\"Root.Bar.sprite\"", "moon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // File path, key and problem must all stand in the same line, and exactly one line may
        // match.
        const auto n = std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(path) != std::string::npos && l.find(c.key) != std::string::npos &&
                   l.find(c.problem) != std::string::npos;
        });
        EXPECT_EQ(n, 1);
    }
    // Counts the lines that name the file, whatever they say. A ninth line would mean that a good
    // value was rejected or a bad one reported twice.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.find(path) != std::string::npos; }),
              std::ssize(cases))
        << "one line a bad value";
    // Bad values keep their defaults; the good ones beside them are read.
    EXPECT_EQ(root->GetComponent<Canvas>()->sortingOrder, 0);
    // Read from the same panel object as the bad childUIs, so one wrong field doesn't discard its
    // neighbours.
    EXPECT_FALSE(root->GetComponent<AnimateUI>()->allowBack);
    auto* title = UILayoutLoader::Find<Label>(root, "Title");
    EXPECT_EQ(title->text, "Hi");
    EXPECT_EQ(title->alignment, Label::HorizontalAlign::Center);
    // The default is taken from a fresh Label, so the test keeps working if that default changes.
    EXPECT_FLOAT_EQ(title->fontSize, Label{}.fontSize);
    auto* grid = UILayoutLoader::Find<GridLayout>(root, "Grid");
    // Padding needs four numbers; given three, the loader keeps 0 rather than filling in part of
    // them.
    EXPECT_EQ(grid->paddingLeft, 0.f);
    EXPECT_EQ(grid->cellSize, Vector2(50.f, 60.f));
    auto* bar = UILayoutLoader::Find<Image>(root, "Bar");
    EXPECT_EQ(bar->type, Image::Type::Simple);
    // A colour of three numbers is accepted and gets an alpha of 1.
    EXPECT_TRUE(bar->color == (Color{0.f, 0.5f, 1.f, 1.f}));
}

TEST_F(UILayoutLoaderTest, ContainersAndFieldsComeFromTheLayout) {
    nlohmann::json layout = R"({
      "type": "ScrollView", "name": "Rows", "sizeDelta": [400, 300], "content": "List",
      "children": [
        { "type": "VerticalLayout", "name": "List", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
          "sizeDelta": [0, 0], "spacing": 10, "padding": [5, 5, 5, 5], "fitHeight": true,
          "children": [
            { "type": "Button", "name": "A", "sizeDelta": [0, 200] },
            { "type": "Button", "name": "B", "sizeDelta": [0, 200] }
          ] },
        { "type": "TextInput", "name": "Nick", "sizeDelta": [300, 60], "characterLimit": 12, "placeholder": "Your name" },
        { "type": "Switch", "name": "Sfx", "sizeDelta": [120, 50], "value": true }
      ] })"_json;
    GameObject* root = UILayoutLoader::Build(*scene, layout, canvas->transform());
    auto* view = root->GetComponent<ScrollView>();
    ASSERT_NE(view, nullptr);
    // The layout's "content" is a name, which the loader must resolve to the child built under the
    // same root.
    EXPECT_EQ(view->content.get(), UILayoutLoader::Find<RectTransform>(root, "List"));
    // The layout lists no mask; the ScrollView type brings one of its own.
    EXPECT_NE(root->GetComponent<RectMask>(), nullptr);
    // Lets the layout run before the height is read. The list has a zero sizeDelta and both
    // anchors at the top, so its 420 units come from fitHeight: two rows of 200, a gap of 10 and 5
    // of padding at each end.
    Frames(2);
    EXPECT_FLOAT_EQ(view->content->rect().height(), 5 + 200 + 10 + 200 + 5);
    auto* nick = UILayoutLoader::Find<TextInput>(root, "Nick");
    EXPECT_EQ(nick->characterLimit, 12);
    EXPECT_EQ(nick->placeholder->text, "Your name");
    EXPECT_TRUE(nick->placeholder->enabled());
    EXPECT_FALSE(nick->textComponent->richText);
    auto* sfx = UILayoutLoader::Find<Switch>(root, "Sfx");
    EXPECT_TRUE(sfx->value);
    // Setting the switch's value must also move its scroll to the on end, or the two would
    // disagree.
    EXPECT_FLOAT_EQ(sfx->scroll->value, 1.f);
}

}  // namespace
}  // namespace td
