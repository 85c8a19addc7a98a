// Frame cost of the nine-car demo scene through the OpenGL renderer (EGL offscreen, 1280x720), with
// shadows on and off. Skips itself where no OpenGL 3.3 context can be made.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "content/demo_scene.h"
#include "platform/gl/egl_context.h"
#include "platform/gl/gl_renderer.h"
#include "platform/render.h"

namespace {

void BM_DemoSceneFrame(benchmark::State& state) {
    td::gl::EglContext context;
    std::string error;
    if (!context.Create(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    td::gl::Renderer renderer;
    if (!renderer.Init("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    td::RenderQuality::Current().shadows = state.range(0) != 0;
    td::Screen::SetSize(1280, 720);
    td::Scene scene;
    td::BuildDemoScene(scene, TD_DATA_DIR_DEFAULT);
    td::Engine engine(scene);
    scene.AddPhaseHook(td::FramePhase::Draw, [&] { renderer.Render(scene, 1280, 720, false); });
    for (int i = 0; i < 5; ++i)
        engine.Frame(1.0 / 60.0);
    // Each pass's share, measured with a wait for the rasteriser after it (as --bench-frames does).
    td::RenderStats::timePasses = true;
    double passes[td::kRenderPassCount] = {};
    for (auto _ : state) {
        engine.Frame(1.0 / 60.0);
        renderer.Finish();
        for (int p = 0; p < td::kRenderPassCount; ++p)
            passes[p] += td::RenderStats::Last().passMilliseconds[p];
    }
    td::RenderStats::timePasses = false;
    for (int p = 0; p < td::kRenderPassCount; ++p)
        if (passes[p] > 0.0)
            state.counters[std::string(td::RenderPassName(static_cast<td::RenderPass>(p))) + "_ms"] =
                passes[p] / static_cast<double>(state.iterations());
    state.counters["triangles"] = static_cast<double>(td::RenderStats::Last().triangles);
    state.counters["draw_calls"] = td::RenderStats::Last().drawCalls;
    td::RenderQuality::Current().shadows = true;
}
BENCHMARK(BM_DemoSceneFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
