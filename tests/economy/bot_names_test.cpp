// Bot names and avatars: the authored name list, the length limit, and no name twice in a match.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "content/game_scene.h"
#include "economy/bot_names_generator.h"
#include "economy/shop_manager.h"
#include "platform/engine.h"

namespace td {
namespace {

// Checks the bot name generator against the authored list and the avatar generator against a small
// shop. Both generators remember what they have given out, so a test calls Reset before drawing.
// The name lists are static too: SavedNames copies them when constructed and puts them back in its
// destructor, then resets the generator, so a test may load or replace them freely even if an
// assertion ends it early.
struct SavedNames {
    std::vector<std::string> names = BotNamesGenerator::botNames, prefixes = BotNamesGenerator::prefixes,
                             sufixes = BotNamesGenerator::sufixes;
    ~SavedNames() {
        BotNamesGenerator::botNames = names;
        BotNamesGenerator::prefixes = prefixes;
        BotNamesGenerator::sufixes = sufixes;
        BotNamesGenerator::Reset();
    }
};

TEST(BotNames, AuthoredListHasItsProfile) {
    SavedNames saved;
    ASSERT_TRUE(BotNamesGenerator::Load(DefaultContentDir() + "/names.json"));
    const auto& names = BotNamesGenerator::botNames;
    EXPECT_EQ(names.size(), 381u);
    // One name appears twice, so 381 entries make 380 distinct names; the next check shows which
    // one.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 380u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Yuri"), 2);
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](auto& n) { return n.size() <= 8; }), 345);
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](auto& n) { return n.size() > 10; }), 4);
    EXPECT_EQ(BotNamesGenerator::prefixes.size(), 56u);
    EXPECT_EQ(BotNamesGenerator::sufixes.size(), 14u);
    EXPECT_EQ(BotNamesGenerator::sufixes[6], " 1");
}

TEST(BotNames, GeneratedNamesFitAndNeverRepeat) {
    SavedNames saved;
    ASSERT_TRUE(BotNamesGenerator::Load(DefaultContentDir() + "/names.json"));
    Random::InitState(3);
    BotNamesGenerator::Reset();
    std::set<std::string> seen;
    // 500 draws are more than the 380 distinct names in the list, so the generator has to build
    // further names without repeating or passing ten characters.
    for (int i = 0; i < 500; ++i) {
        const std::string n = BotNamesGenerator::GenerateBotName();
        EXPECT_LE(BotNamesGenerator::TextLength(n), 10u) << n;
        EXPECT_TRUE(seen.insert(n).second) << n << " twice";
    }
}

TEST(BotNames, LongNamesAreCutAndTheCutNameIsWhatMustBeUnique) {
    SavedNames saved;
    BotNamesGenerator::botNames = {"Michaelangelo", "Michaelangela"};
    // With no prefixes or suffixes to vary the names and both base names cutting to "Michaelang",
    // the second call must find another way to a different result.
    BotNamesGenerator::prefixes.clear();
    BotNamesGenerator::sufixes.clear();
    BotNamesGenerator::Reset();
    const std::string first = BotNamesGenerator::GenerateBotName();
    const std::string second = BotNamesGenerator::GenerateBotName();
    EXPECT_EQ(first, "Michaelang");
    EXPECT_NE(second, first) << "two base names that cut to the same ten characters";
    EXPECT_LE(BotNamesGenerator::TextLength(second), 10u);
    // The limit counts characters, not bytes: "Ślęża-Łódź" is 10 characters but 16 bytes in UTF-8,
    // so cutting by bytes would split the text too early.
    EXPECT_EQ(BotNamesGenerator::Cut("Ślęża-Łódź-Żółw", 10), "Ślęża-Łódź");
    EXPECT_EQ(BotNamesGenerator::TextLength("Ślęża"), 5u);
}

TEST(BotAvatars, NoRepeatUntilOneIsLeft) {
    Scene scene("Avatars");
    auto* shop = scene.CreateGameObject("shop")->AddComponent<ShopManager>();
    // Four avatars allow three draws without repeats and leave exactly one, which is then given
    // again and again.
    shop->shopAvatars.resize(4);
    Random::InitState(5);
    BotAvatarGenerator::Reset();
    std::set<int> firstThree;
    for (int i = 0; i < 3; ++i)
        firstThree.insert(BotAvatarGenerator::GetAvatar());
    EXPECT_EQ(firstThree.size(), 3u);
    const int last = BotAvatarGenerator::GetAvatar();
    EXPECT_FALSE(firstThree.count(last));
    EXPECT_EQ(BotAvatarGenerator::GetAvatar(), last) << "the last one is reused";
}

}  // namespace
}  // namespace td
