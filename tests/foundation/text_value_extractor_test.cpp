// Label placeholders: expansion against the registry and the refresh cadence of the component.
#include <gtest/gtest.h>

#include <string>

#include "foundation/text_holder.h"
#include "foundation/text_value_extractor.h"
#include "foundation/text_value_registry.h"
#include "platform/engine.h"

namespace td {
namespace {

// Checks how texts with %% placeholders are filled from TextValueRegistry. The fixture registers
// static values and a Wallet member, so Expand can be tried on plain strings. The last test puts a
// TextValueExtractor beside a FakeLabel and counts engine frames between refreshes.
struct Wallet : Component {
    int coins = 0;
};

// Offers its text through TextHolder, which is enough for the extractor to read and replace it
// without any real label.
struct FakeLabel : Component, TextHolder {
    std::string text;
    int writes = 0;
    std::string GetText() const override { return text; }
    void SetText(const std::string& t) override {
        text = t;
        ++writes;
    }
};

// The registered lambda reads this anew on each call, so a test changes the value without
// registering again.
int gLevel = 3;

class TextValueExtractorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Time::Loop::Reset();
        // The registry is static and outlives the fixture, so it is emptied both before and after
        // each test.
        TextValueRegistry::Clear();
        gLevel = 3;
        TextValueRegistry::RegisterStatic("Profile", "level", [] { return gLevel; });
        TextValueRegistry::RegisterStatic("Profile", "name", [] { return std::string("Ada"); });
        TextValueRegistry::RegisterStatic("Profile", "boosted", [] { return true; });
        // A member value needs an object to read from, which the third part of the placeholder
        // names, as bank does in %%Wallet%coins%bank%%.
        TextValueRegistry::RegisterMember<Wallet>("Wallet", "coins", [](Wallet& w) { return w.coins; });
    }
    void TearDown() override { TextValueRegistry::Clear(); }
    Scene scene;
};

TEST_F(TextValueExtractorTest, ExpandsKnownPlaceholdersAndKeepsTheRest) {
    scene.CreateGameObject("bank")->AddComponent<Wallet>()->coins = 250;
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"Level %%Profile%level%%", "Level 3"},
        {"%%Profile%name%% (%%Profile%level%%)", "Ada (3)"},
        {"%%Profile%boosted%%", "True"},
        {"Coins: %%Wallet%coins%bank%%", "Coins: 250"},
        {"no marks", "no marks"},
        {"50%% off %%Profile%level%",
         "50%% off %%Profile%level%"},                             // the second pair's inside is not a value
        {"%%Profile%level%% and %%unpaired", "3 and %%unpaired"},  // an unpaired mark is copied
        {"%%Profile%missing%%", "%%Profile%missing%%"},            // not registered
        {"%%Wallet%coins%nobody%%", "%%Wallet%coins%nobody%%"},    // no such object
        {"%%Profile%level%a%b%%", "%%Profile%level%a%b%%"},        // too many parts
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextValueExtractor::Expand(c.text), c.expected) << c.text;
}

TEST_F(TextValueExtractorTest, RefreshesInTheFirstFrameAndThenEveryParseFrequencyFrames) {
    GameObject* go = scene.CreateGameObject("levelLabel");
    auto* label = go->AddComponent<FakeLabel>();
    // Must be set before the extractor is added, because the extractor takes its template and
    // expands it on creation.
    label->text = "Lv %%Profile%level%%";
    auto* extractor = go->AddComponent<TextValueExtractor>();
    extractor->parseFrequency = 5;
    EXPECT_EQ(label->text, "Lv 3") << "expanded once when created";
    EXPECT_EQ(extractor->unparsed, "Lv %%Profile%level%%");

    Engine engine(scene);
    gLevel = 4;
    // With a parseFrequency of 5 the refreshes fall on frame 1 and frame 1 + 5 = 6.
    engine.RunVirtual(1, 0.02);
    EXPECT_EQ(label->text, "Lv 4") << "the first frame refreshes";
    gLevel = 5;
    engine.RunVirtual(4, 0.02);
    EXPECT_EQ(label->text, "Lv 4") << "frames 2 to 5 keep the old text";
    engine.RunVirtual(1, 0.02);
    EXPECT_EQ(label->text, "Lv 5") << "frame 6 refreshes";
}

}  // namespace
}  // namespace td
