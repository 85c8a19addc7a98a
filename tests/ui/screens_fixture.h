#pragma once
// The whole game headless with every screen built from data/ui: the player's taps given as clicks by
// name, and the texts and panels a player would see read back.
#include <gtest/gtest.h>

#include <string>

#include "content/screens_builder.h"
#include "scenarios/game_world.h"
#include "ui/match_screens.h"

namespace td::testing_support {

struct Screens {
    GameWorld world;
    explicit Screens(WorldOptions o = {}) : world(std::move(o)) {
        Screen::SetSize(1920, 1080);
        // Tests that are not about the tutorial start past it.
        Data::Set("TutorialMatches_Tap", 1);
        BuildScreens(*world.scene, DefaultContentDir());
        world.Run(2);
    }
    ~Screens() { Screen::SetSize(1280, 720); }
    GameObject* Find(const char* name) const {
        for (RectTransform* rt : world.scene->FindObjectsOfType<RectTransform>(true))
            if (rt->gameObject()->name == name) return rt->gameObject();
        return nullptr;
    }
    template <typename T>
    T* Get(const char* name) const {
        GameObject* o = Find(name);
        return o ? o->GetComponent<T>() : nullptr;
    }
    std::string Text(const char* name) const {
        Label* l = Get<Label>(name);
        return l ? l->text : "<no label " + std::string(name) + ">";
    }
    bool Shown(const char* name) const {
        GameObject* o = Find(name);
        return o && o->activeInHierarchy();
    }
    bool Click(const char* name) { return EventSystem::Instance->ClickByName(name); }
    // Waits for the play button and taps it.
    bool Play() {
        world.RunUntil([this] { return world.flow().CanPlay(); }, 500);
        const bool clicked = Click("PlayButton");
        world.Run(2);
        return clicked && world.gm().state != GameState::Menu;
    }
    // Every rival gone: the match ends on the next allowed frame and the victory list opens.
    void WinByWipeOut() {
        world.RunUntil([this] { return world.gm().timeLeft < world.gm().gameTime * 0.97f; }, 2000);
        world.DestroyAllBots();
        world.RunUntil([this] { return world.flow().IsOpen(Dialog::Victory); }, 600);
        world.Run(2);
    }
    // Quits the match from the pause panel (a lost match in fifth place).
    void LeaveMatch() {
        MatchScreens::Instance->Back();
        world.Run(1);
        ASSERT_TRUE(Click("LeaveButton"));
        world.Run(2);
    }
};

}  // namespace td::testing_support
