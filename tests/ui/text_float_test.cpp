// A floating text fades to at least 0.4 and goes away after its lifetime; its last frame, already past
// the lifetime, keeps a real alpha instead of the root of a negative number.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render.h"
#include "ui/text_float.h"

namespace td {
namespace {

TEST(TextFloat, AlphaStaysRealUpToItsLastFrame) {
    Time::Loop::Reset();
    Scene scene("float");
    Engine engine(scene);
    GameObject* go = scene.CreateGameObject("text");
    auto* text = go->AddComponent<TextFloat>();
    text->Init("+10", Vector3(1.f, 0.f, 2.f));
    Ref<GameObject> ref(go);
    struct Step {
        float age;
        float alpha;
    };
    // 0.75 of the lifetime: sqrt(0.25) = 0.5; near the end the alpha holds at its floor.
    for (const Step s : {Step{0.75f, 0.5f}, Step{0.95f, 0.4f}}) {
        text->time = s.age - 0.05f;
        engine.Frame(0.05);
        ASSERT_TRUE(ref);
        const float a = go->GetComponent<WorldLabel>()->color.a;
        EXPECT_NEAR(a, s.alpha, 1e-3f) << s.age;
    }
    // The last frame: the age passes the lifetime before the object goes.
    text->time = 0.99f;
    engine.Frame(0.05);
    if (ref) {
        EXPECT_FALSE(std::isnan(go->GetComponent<WorldLabel>()->color.a));
    }
    engine.Frame(0.05);
    EXPECT_FALSE(ref) << "gone after its lifetime";
}

}  // namespace
}  // namespace td
