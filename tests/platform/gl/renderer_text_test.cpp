#include <gtest/gtest.h>

#include "platform/gl/gl_renderer.h"
#include "platform/render.h"

namespace td::gl {
namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Start-up builds the scene, and lays out its labels, while Init compiles the shaders: text must be
// measured with the real font before there is any context, not with the rough estimate.
TEST(RendererTextTest, TextIsMeasuredWithTheFontBeforeAnyContext) {
    TextStyle style;
    style.size = 20.f;
    {
        Renderer renderer;
        renderer.Prepare(kFont);
        renderer.PrepareText(kFont);
        renderer.PrepareText(kFont);  // Init calls it again; the second call changes nothing
        const Vector2 wide = Draw2D::MeasureText("WWWW", style);
        const Vector2 narrow = Draw2D::MeasureText("iiii", style);
        EXPECT_GT(wide.x, 2.f * narrow.x);
        EXPECT_GT(narrow.x, 0.f);
        Draw2D::SetMeasurer({});
    }
    {
        // Without Prepare the font is baked on the spot.
        Renderer renderer;
        renderer.PrepareText(kFont);
        EXPECT_GT(Draw2D::MeasureText("WWWW", style).x, 2.f * Draw2D::MeasureText("iiii", style).x);
        Draw2D::SetMeasurer({});
    }
}

}  // namespace
}  // namespace td::gl
