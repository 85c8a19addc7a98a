#pragma once
// A headless UI scene: a 1920x1080 window, a canvas at one pixel per unit, an event system and
// scripted pointer input on the virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/utils.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "ui/animate_ui.h"

namespace td::uitest {

class UiScene : public ::testing::Test {
  protected:
    static constexpr double kFrame = 1.0 / 60.0;

    void SetUp() override {
        Time::Loop::Reset();
        Time::SetTimeScale(1.f);
        Input::Reset();
        Screen::SetSize(1920, 1080);
        Draw2D::Clear();
        UIStack::Default().ClearStack();
        AnimateUI::openSoles.clear();
        Utils::ClearTimeouts();
        scene = std::make_unique<Scene>("ui");
        engine = std::make_unique<Engine>(*scene);
        InstallScriptedInput(*scene, &script);
        events = scene->CreateGameObject("EventSystem")->AddComponent<EventSystem>();
        GameObject* c = scene->CreateGameObject("Canvas");
        canvas = c->AddComponent<Canvas>();
        canvas->uiScaleMode = Canvas::ScaleMode::ConstantPixelSize;
    }
    void TearDown() override {
        scene.reset();
        engine.reset();
        Draw2D::Clear();
        Utils::ClearTimeouts();
        UIStack::Default().ClearStack();
        AnimateUI::openSoles.clear();
        Input::Reset();
        Screen::SetSize(1280, 720);
        Time::SetTimeScale(1.f);
    }

    // A rectangle under `parent` (the canvas when null) with its centre at `center` of a parent
    // anchored at its lower-left corner, optionally with an image that catches touches.
    GameObject* Box(const std::string& name, Vector2 center, Vector2 size, bool image = true,
                    GameObject* parent = nullptr) {
        GameObject* go = scene->CreateGameObject(name, (parent ? parent : canvas->gameObject())->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = Vector2(0.f);
        rt->anchoredPosition = center;
        rt->sizeDelta = size;
        if (image) go->AddComponent<Image>();
        return go;
    }
    Button* MakeButton(const std::string& name, Vector2 center, Vector2 size, int* clicks,
                       GameObject* parent = nullptr) {
        GameObject* go = Box(name, center, size, true, parent);
        auto* b = go->AddComponent<Button>();
        if (clicks) b->onClick.AddListener([clicks] { ++*clicks; });
        return b;
    }

    double Now() const { return Time::realtimeSinceStartup(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine->Frame(kFrame);
            Draw2D::Clear();  // headless: nothing consumes the 2D layer
        }
    }
    // Runs until `seconds` of real time passed.
    void RunFor(double seconds) {
        double end = Now() + seconds - 1e-6;
        while (Now() < end)
            Frames(1);
    }
    void Pointer(ScriptedInput::Event::Kind kind, Vector2 at, double delay = 0.0) {
        ScriptedInput::Event e;
        e.time = Now() + delay + 1e-4;
        e.kind = kind;
        e.position = at;
        script.Add(e);
    }
    void MoveTo(Vector2 at) {
        Pointer(ScriptedInput::Event::Kind::PointerMove, at);
        Frames(1);
    }
    void Press(Vector2 at) {
        Pointer(ScriptedInput::Event::Kind::PointerDown, at);
        Frames(1);
    }
    void Release(Vector2 at) {
        Pointer(ScriptedInput::Event::Kind::PointerUp, at);
        Frames(1);
    }
    void Tap(Vector2 at) {
        Press(at);
        Release(at);
    }
    // Presses at `from`, moves in `steps` frames to `to`, releases there.
    void Drag(Vector2 from, Vector2 to, int steps = 6) {
        Press(from);
        for (int i = 1; i <= steps; ++i)
            MoveTo(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
        Release(to);
    }
    void PressBack() {
        script.Tap(Now() + 1e-4, KeyCode::Escape, 0.5 * kFrame);
        Frames(2);
    }

    std::unique_ptr<Scene> scene;
    std::unique_ptr<Engine> engine;
    ScriptedInput script;
    EventSystem* events = nullptr;
    Canvas* canvas = nullptr;
};

}  // namespace td::uitest
