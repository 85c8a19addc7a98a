// The UI's per-frame cost: hit-testing the pointer and emitting the 2D commands of a menu-sized tree
// (a scroll list of rows, each with an image, two labels and a button, inside nested panels).
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/ui.h"

namespace td {
namespace {

// Tree builds the whole scene once, outside the timed loops, and both benchmarks then use it
// unchanged: one asks the event system for the topmost hit at a fixed point, the other has the
// canvas emit its draw commands. No engine runs frames here, so the benchmarks call the UI
// directly.
struct Tree {
    std::unique_ptr<Scene> scene;
    EventSystem* events = nullptr;
    Canvas* canvas = nullptr;

    explicit Tree(int rows) {
        Screen::SetSize(1920, 1080);
        scene = std::make_unique<Scene>("bench");
        events = scene->CreateGameObject("events")->AddComponent<EventSystem>();
        canvas = scene->CreateGameObject("canvas")->AddComponent<Canvas>();
        Transform* parent = canvas->transform();
        // Each panel becomes the parent of the next, so the list sits five levels below the canvas
        // and its rows six.
        for (int depth = 0; depth < 4; ++depth) {  // panels inside panels, as screens nest
            GameObject* panel = scene->CreateGameObject("panel", parent);
            panel->AddComponent<RectTransform>()->Stretch();
            panel->AddComponent<Image>()->color.a = 0.1f;
            parent = panel->transform();
        }
        GameObject* list = scene->CreateGameObject("list", parent);
        auto* lrt = list->AddComponent<RectTransform>();
        lrt->Stretch();
        auto* layout = list->AddComponent<VerticalLayout>();
        for (int i = 0; i < rows; ++i) {
            // A row adds four objects: itself, two texts and a button. With the seven around them,
            // 10 rows make 47 objects and 50 rows make 207.
            GameObject* row = scene->CreateGameObject("row", list->transform());
            row->AddComponent<RectTransform>()->sizeDelta = {0, 90};
            row->AddComponent<Image>();
            for (int k = 0; k < 2; ++k) {
                GameObject* text = scene->CreateGameObject("text", row->transform());
                text->AddComponent<RectTransform>()->Stretch();
                text->AddComponent<Label>()->text = "Player 12";
            }
            GameObject* btn = scene->CreateGameObject("btn", row->transform());
            auto* brt = btn->AddComponent<RectTransform>();
            brt->anchorMin = brt->anchorMax = {1.f, 0.5f};
            brt->sizeDelta = {120, 60};
            btn->AddComponent<Image>();
            btn->AddComponent<Button>();
        }
        // Called by hand once all the rows exist, since no frame will run to do it.
        layout->Rebuild();
    }
};

void BM_HitTest(benchmark::State& state) {
    Tree tree(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(tree.events->RaycastTop({1700, 500}));
    state.counters["elements"] = static_cast<double>(tree.scene->objectCount());
}
BENCHMARK(BM_HitTest)->Arg(10)->Arg(50);

void BM_DrawCanvas(benchmark::State& state) {
    Tree tree(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        tree.canvas->Draw();
        benchmark::DoNotOptimize(Draw2D::Commands().size());
        // The command list is shared and outlives the pass; without this it would carry over from
        // one pass to the next. The clearing is part of the measured time.
        Draw2D::Clear();
    }
    state.counters["elements"] = static_cast<double>(tree.scene->objectCount());
}
BENCHMARK(BM_DrawCanvas)->Arg(10)->Arg(50);

}  // namespace
}  // namespace td
