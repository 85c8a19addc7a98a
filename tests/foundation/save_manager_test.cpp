// The document store as the game uses it: one SaveManager for the whole run, values that reach the file
// when the game goes to the background, quits or S is pressed, and a file that is always whole.
#include "foundation/save_manager.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "platform/input.h"
#include "platform/store/store_test_support.h"

namespace td {
namespace {

using namespace std::chrono;
using nlohmann::json;
using test::ReadFile;
using test::TempDir;

// Runs a real SaveManager inside a scene and engine, with its data folder moved to a temporary
// directory, and checks what reaches the file and when. Start builds a fresh scene and engine, so
// calling it again acts as a restart of the game that has only the file to read from. Between
// restarts the tests save values through the returned pointer and write them out by a pause, a
// quit, the S key or ForceSyncMemoryFile. The last test kills a child process while it writes and
// lets the parent load what is left.
struct LeaderboardRecord {
    std::string name;
    int score = 0;
    int avatarId = 0;
    std::string country;
    bool operator==(const LeaderboardRecord&) const = default;
};
// Generates the to_json and from_json pair that lets whole vectors of records pass through
// SaveValue and LoadValue. The JSON keys are the member names, and reading throws when a key is
// missing or has another type. It must stay in the same namespace as the struct, or the library
// does not find the functions.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(LeaderboardRecord, name, score, avatarId, country)

class SaveManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Time::Loop::Reset();
        Input::Reset();
        SaveManager::SetDataFolder(dir.path());
    }
    void TearDown() override {
        // The engine was built on *scene, so it goes first and never refers to a scene that is
        // already destroyed.
        engine.reset();
        scene.reset();
        Input::Reset();
        SaveManager::SetDataFolder("");
    }
    // Tears down in the same order as TearDown, then adds one SaveManager and runs a frame before
    // returning the static Instance. The old scene is gone afterwards, so callers must take the
    // new pointer and drop the one they had.
    SaveManager* Start() {
        engine.reset();
        scene.reset();
        scene = std::make_unique<Scene>();
        engine = std::make_unique<Engine>(*scene);
        scene->CreateGameObject("SaveManager")->AddComponent<SaveManager>();
        engine->Frame(0.02);  // the scene's hooks reach components that have started
        return SaveManager::Instance;
    }
    std::string file() const { return dir / SaveManager::savePath; }

    // Members are destroyed in reverse order, so the folder outlives the scene and the engine that
    // may still use it.
    TempDir dir;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<Engine> engine;
};

TEST_F(SaveManagerTest, ValuesComeBackAfterARestartOnceTheGameWentToTheBackground) {
    SaveManager* save = Start();
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->ExistsSaveFile());
    EXPECT_EQ(save->LoadValue("playerKills", 0), 0);
    EXPECT_EQ(save->LoadStringValue("rankingDate", "none"), "none");

    const std::vector<LeaderboardRecord> board = {{"Ada", 40, 3, "FI"}, {"Bo", 12, 7, "BR"}};
    const DateTime updated = sys_days{2026y / December / 22} + 21h + 30min;
    save->SaveValue("playerKills", 17);
    save->SaveValue("rankingDate", "2026-12-22");
    save->SaveValue("lastScoreUpdate", updated);
    save->SaveValue("leaderboardScores", board);
    EXPECT_TRUE(save->isKeyExist("leaderboardScores"));
    EXPECT_FALSE(save->ExistsSaveFile()) << "writes go to memory only";

    scene->SendApplicationPause(false);
    EXPECT_FALSE(save->ExistsSaveFile()) << "coming back from the background writes nothing";
    scene->SendApplicationPause(true);
    EXPECT_TRUE(save->ExistsSaveFile());

    save = Start();
    EXPECT_EQ(save->LoadValue("playerKills", 0), 17);
    EXPECT_EQ(save->LoadValue("rankingDate", "none"), "2026-12-22");
    EXPECT_EQ(save->LoadValue("lastScoreUpdate", MinimumDateTime()), updated);
    EXPECT_EQ(save->LoadValue("leaderboardScores", std::vector<LeaderboardRecord>{}), board);
    EXPECT_EQ(save->LoadValue("rankingDate", std::vector<LeaderboardRecord>{}),
              std::vector<LeaderboardRecord>{})
        << "a value of another form reads as missing";
}

TEST_F(SaveManagerTest, QuitAndTheSKeyWriteTheFile) {
    SaveManager* save = Start();
    save->SaveValue("playerKills", 1);
    scene->SendApplicationQuit();
    EXPECT_EQ(Start()->LoadValue("playerKills", 0), 1) << "a normal quit keeps the last values";

    // The Start call in the check above replaced the scene, so the pointer is fetched again before
    // it is used.
    save = SaveManager::Instance;
    save->SaveValue("playerKills", 2);
    ScriptedInput script;
    script.Tap(0.5, KeyCode::S);
    InstallScriptedInput(*scene, &script);
    engine->RunVirtual(20, 0.02);  // until 0.4 s: not yet pressed
    // Reads the file directly, because LoadValue would already give the 2 held in memory.
    EXPECT_EQ(json::parse(ReadFile(file()))["playerKills"], 1);
    // Ten more frames add 0.2 s and carry the clock past the tap at 0.5 s.
    engine->RunVirtual(10, 0.02);
    EXPECT_EQ(json::parse(ReadFile(file()))["playerKills"], 2);
}

TEST_F(SaveManagerTest, SecondCopyLeavesTheFirstRegisteredAndItsDocumentUntouched) {
    test::WriteFile(file(), R"({"playerKills": 5})");
    SaveManager* first = Start();
    // Memory now says 6 and the file 5, so a reload by the second copy would show as 5 below, and
    // an unwanted write would show as 6 in the file.
    first->SaveValue("playerKills", 6);  // not yet written
    Scene::RegisterBuilder("SaveManagerTest.NextScene",
                           [](Scene& s) { s.CreateGameObject("SaveManager")->AddComponent<SaveManager>(); });
    scene->LoadSceneNow("SaveManagerTest.NextScene");
    engine->Frame(0.02);
    EXPECT_EQ(SaveManager::Instance, first) << "the first copy survives the scene load";
    EXPECT_EQ(scene->FindObjectsOfType<SaveManager>().size(), 1u) << "the second copy destroyed its object";
    EXPECT_EQ(first->LoadValue("playerKills", 0), 6) << "the second copy did not reload the document";
    EXPECT_EQ(ReadFile(file()), R"({"playerKills": 5})");
}

TEST_F(SaveManagerTest, DamagedDocumentStartsEmptyAndTheGameGoesOn) {
    // The text stops inside the array, so parsing fails even though playerKills was complete.
    test::WriteFile(file(), "{\"playerKills\": 5, \"leaderboardScores\": [");
    test::LogCapture log;
    SaveManager* save = Start();
    EXPECT_EQ(log.Count("is damaged"), 1u);
    EXPECT_EQ(save->LoadValue("playerKills", 0), 0);
    EXPECT_FALSE(dir.Find("td.json.broken-").empty());
    save->SaveValue("playerKills", 1);
    EXPECT_TRUE(save->ForceSyncMemoryFile());
    EXPECT_EQ(Start()->LoadValue("playerKills", 0), 1);
}

// A large document whose every value says which version it belongs to.
std::vector<LeaderboardRecord> Board(int version) {
    std::vector<LeaderboardRecord> board;
    // Each score is version * 10000 + i with i below 3000, so versions never share a score:
    // version 2 covers 20000 to 22999. A file mixed from two writes could not equal any single
    // board.
    for (int i = 0; i < 3000; ++i)
        board.push_back(
            {"Rival " + std::to_string(i), version * 10000 + i, i % 24, "v" + std::to_string(version)});
    return board;
}

TEST_F(SaveManagerTest, KillingTheGameWhileItWritesLeavesTheOldFileOrTheNewOne) {
    std::mt19937 random(20261223);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t pid = fork();
        if (pid == 0) {
            close(ready[0]);
            SaveManager* save = Start();
            bool told = false;
            // The child continues from the stored version and has no way out of this loop, so it
            // never returns into the test framework and ends only by the signal.
            for (int version = save->LoadValue("version", 0) + 1;; ++version) {
                save->SaveValue("version", version);
                save->SaveValue("leaderboardScores", Board(version));
                save->ForceSyncMemoryFile();
                // The byte is sent only after a full sync, so the parent knows that at least
                // version 1 is on disk before it kills the child.
                if (!told) told = write(ready[1], "x", 1) == 1;
            }
        }
        // Without this close the parent would hold a write end itself, and the read below would
        // block forever if the child died early instead of returning 0.
        close(ready[1]);
        char c;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        // A wait of 0 to 40 ms lets the kill land at different points of a write from round to
        // round.
        std::this_thread::sleep_for(microseconds(std::uniform_int_distribution<int>(0, 40000)(random)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        SaveManager* save = Start();  // also clears what the killed write left
        const int version = save->LoadValue("version", 0);
        EXPECT_GE(version, 1) << "the file is whole";
        EXPECT_EQ(save->LoadValue("leaderboardScores", std::vector<LeaderboardRecord>{}), Board(version))
            << "one version throughout";
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"td.json"});
    }
}

}  // namespace
}  // namespace td
