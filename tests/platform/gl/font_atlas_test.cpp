// Text layout with the game's font, no GPU needed: sizes, wrapping, alignment, tags and odd bytes.
#include <gtest/gtest.h>

#include "platform/gl/font_atlas.h"

namespace td::gl {
namespace {

// One atlas serves the whole suite, so the font is loaded once and not for each test. A machine
// without the font file skips the tests, because SetUp looks at loaded() before each of them.
class FontAtlasTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        font = new FontAtlas();
        font->Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    }
    static void TearDownTestSuite() { delete font; }
    void SetUp() override {
        if (!font->loaded()) GTEST_SKIP() << "DejaVu Sans is not installed";
    }
    static inline FontAtlas* font = nullptr;
};

TEST_F(FontAtlasTest, TagsTakeNoRoomButSpritesAndBiggerTextDo) {
    TextStyle rich;
    rich.size = 20.f;
    TextStyle plain = rich;
    plain.richText = false;
    float word = font->Measure("Player", rich).x;
    EXPECT_NEAR(font->Measure("<color=#FF0000>Player</color>", rich).x, word, 0.01f);
    EXPECT_GT(font->Measure("<b>Player</b>", plain).x, word * 1.5f) << "plain text shows the tags";
    // A sprite adds 0.95 of the text size to the line, so 19 pixels at size 20.
    EXPECT_NEAR(font->Measure("+5<sprite=0>", rich).x, font->Measure("+5", rich).x + 20.f * 0.95f, 0.5f);
    Vector2 big = font->Measure("<size=130%>Player</size>", rich);
    EXPECT_NEAR(big.x, word * 1.3f, 0.5f);
    EXPECT_GT(big.y, font->Measure("Player", rich).y * 1.25f);
}

TEST_F(FontAtlasTest, WrapsAtSpacesAndAligns) {
    TextStyle s;
    s.size = 20.f;
    float one = font->Measure("alpha", s).y;
    // One pixel less than the full line needs forces the break at the space. The width check below
    // then shows that the space at the break is not counted.
    s.maxWidth = font->Measure("alpha beta", s).x - 1.f;
    Vector2 wrapped = font->Measure("alpha beta", s);
    EXPECT_NEAR(wrapped.y, one * 2.f, 0.5f) << "two lines";
    EXPECT_NEAR(wrapped.x, font->Measure("alpha", TextStyle{20.f}).x, 0.5f);
    EXPECT_NEAR(font->Measure("a\nb\nc", TextStyle{20.f}).y, one * 3.f, 0.5f);

    TextStyle centre;
    centre.size = 20.f;
    centre.align = TextAlign::Center;
    auto quads = font->Layout("wide", {100.f, 0.f}, centre);
    ASSERT_FALSE(quads.empty());
    float left = quads.front().screen.x, right = quads.back().screen.x + quads.back().screen.width;
    EXPECT_NEAR((left + right) * 0.5f, 100.f, 3.f) << "centred on the given point";
}

TEST_F(FontAtlasTest, BrokenUtf8AndUnknownGlyphsStillDraw) {
    // C3 A9 is one two-byte sequence: 0x03 shifted left by six, plus 0x29, gives 0xE9.
    EXPECT_EQ(DecodeUtf8("a\xC3\xA9z"), (std::vector<uint32_t>{'a', 0xE9, 'z'}));
    EXPECT_EQ(DecodeUtf8("\xC3"), (std::vector<uint32_t>{0xFFFD}));
    // The literal is split because a hex escape takes every hex digit that follows, and 'a' is
    // one.
    EXPECT_EQ(DecodeUtf8("\xFF"
                         "a"),
              (std::vector<uint32_t>{0xFFFD, 'a'}));
    TextStyle s;
    // The first three bytes are one valid character that the font lacks and FF is a stray byte,
    // hence two quads and not four.
    EXPECT_EQ(font->Layout("\xE4\xB8\xAD\xFF", {0, 0}, s).size(), 2u) << "one replacement glyph each";
}

}  // namespace
}  // namespace td::gl
