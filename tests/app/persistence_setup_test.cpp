// The stores as the program opens them: what one run of the game remembers, the next run finds; a data
// folder that refuses writes leaves the game running on defaults.
#include "app/persistence_setup.h"

#include <gtest/gtest.h>

#include "foundation/data.h"
#include "foundation/save_handler.h"
#include "foundation/save_manager.h"
#include "platform/store/store_test_support.h"

namespace td {
namespace {

using test::LogCapture;
using test::RunInChild;
using test::TempDir;

// One run of the game: opens the stores, builds the scene with its store singletons, plays a few frames.
struct GameRun {
    explicit GameRun(const std::string& dir) : persistent(OpenStores(dir)), engine(scene) {
        Time::Loop::Reset();
        GameObject* keep = scene.CreateGameObject("Stores");
        keep->AddComponent<SaveManager>();
        keep->AddComponent<SaveHandler>();
        engine.RunVirtual(5, 0.02);
    }
    // How the program closes: the pause moment, then quit, then the stores.
    void Close() {
        scene.SendApplicationPause(true);
        scene.SendApplicationQuit();
        CloseStores();
    }
    bool persistent;
    Scene scene;
    Engine engine;
};

TEST(PersistenceSetup, WhatOneRunRemembersTheNextRunFinds) {
    TempDir dir;
    int status = RunInChild([&] {
        GameRun run(dir.path());
        if (!run.persistent) return 1;
        Data::Set("totalPoints", int32_t{1500});
        Data::Set("currentPlayerName", "Ada");
        SaveManager::Instance->SaveValue("playerKills", 33);
        SaveHandler::SetInt("tutorialStep", 4);
        run.engine.RunVirtual(5, 0.02);
        run.Close();
        return 0;
    });
    ASSERT_EQ(status, 0);
    SaveHandler::ints.clear();
    GameRun next(dir.path());
    EXPECT_TRUE(next.persistent);
    EXPECT_EQ(Data::GetInt("totalPoints", 0), 1500);
    EXPECT_EQ(Data::GetString("currentPlayerName", "Player"), "Ada");
    EXPECT_EQ(SaveManager::Instance->LoadValue("playerKills", 0), 33);
    EXPECT_EQ(SaveHandler::GetSavedInt("tutorialStep", 0), 4);
    next.Close();
    SaveHandler::ints.clear();
}

TEST(PersistenceSetup, RefusingDataFolderLeavesTheGameRunningOnDefaults) {
    TempDir dir;
    int status = RunInChild([&] {
        if (!test::LoseWriteAccess(dir.path())) return 1;
        LogCapture log;
        GameRun run(dir.path());
        if (run.persistent) return 2;
        Data::Set("totalPoints", int32_t{20});
        if (Data::GetInt("totalPoints", 0) != 20) return 3;
        SaveManager::Instance->SaveValue("playerKills", 2);
        SaveHandler::SetInt("a", 1, true);
        run.engine.RunVirtual(100, 0.02);
        run.Close();
        if (log.Count("Preferences: cannot write") != 1) return 4;
        if (log.Count("Document: cannot write") != 2) return 5;  // the pause and the quit
        if (log.Count("SaveHandler: cannot write") != 1) return 6;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace td
