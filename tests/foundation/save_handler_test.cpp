// The text save file: its exact two-line form, values that read back exactly on any machine, the write
// a little after a change, and damaged files that load as empty without losing the old bytes.
#include "foundation/save_handler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>

#include "platform/store/store_test_support.h"

namespace td {
namespace {

using test::LogCapture;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// SaveHandler keeps its values, its folder and its changed flag in statics, so each test has to
// begin and end by clearing them. The temporary folder is a member and therefore still exists
// during TearDown.
class SaveHandlerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Time::Loop::Reset();
        // The folder is set before EraseSave so that the erase works inside the temporary folder.
        // TearDown keeps to the same rule in reverse and erases before it unsets the folder.
        SaveHandler::SetDataFolder(dir.path());
        SaveHandler::EraseSave();
        SaveHandler::stateChanged = false;
        SaveHandler::changedTime = 0.f;
    }
    void TearDown() override {
        SaveHandler::EraseSave();
        SaveHandler::stateChanged = false;
        SaveHandler::SetDataFolder("");
    }
    std::string file() const { return dir / "save.txt"; }
    TempDir dir;
};

TEST_F(SaveHandlerTest, WritesTheExactFormat) {
    SaveHandler::SetInt("a", 3);
    SaveHandler::SetString("b", "x");
    ASSERT_TRUE(SaveHandler::SaveState());
    // Below the version line come four sections, each closed by a bar: integers, doubles, floats,
    // texts. With no doubles and no floats, the bars of those two sections directly follow the one
    // that closes the integers, hence the three in a row.
    EXPECT_EQ(ReadFile(file()), "SaveVersion: 1\na:3;|||b:x;|\n");
    EXPECT_EQ(SaveHandler::SaveFileString("ignored"), dir / "save.txt");

    SaveHandler::SetDouble("d", 0.5);
    SaveHandler::SetFloat("f", -2.25f);
    SaveHandler::SetInt("a", 4);  // replaces
    ASSERT_TRUE(SaveHandler::SaveState());
    EXPECT_EQ(ReadFile(file()), "SaveVersion: 1\na:4;|d:0.5;|f:-2.25;|b:x;|\n");
}

// A locale whose numbers use a decimal comma, as on many players' machines.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST_F(SaveHandlerTest, ValuesRoundTripExactlyWhateverTheLocale) {
    // The locale takes ownership of the new facet, so nothing deletes it here. The locale is set
    // globally and stays in force for both the save and the load.
    std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    // Values that need all their digits, such as 0.1 and 2/3, stand beside the smallest
    // subnormals, 5e-324 and 1e-45f, which a writer with too few digits or a parser that flushes
    // to zero would lose.
    const double doubles[] = {0.1, -1e300, 5e-324, 123456789.123456789, 2.0 / 3.0};
    const float floats[] = {0.1f, 3.4e38f, -1e-45f, 16777217.f, 1.f / 3.f};
    for (size_t i = 0; i < std::size(doubles); ++i)
        SaveHandler::SetDouble("d" + std::to_string(i), doubles[i]);
    for (size_t i = 0; i < std::size(floats); ++i)
        SaveHandler::SetFloat("f" + std::to_string(i), floats[i]);
    SaveHandler::SetDouble("inf", std::numeric_limits<double>::infinity());
    SaveHandler::SetInt("min", std::numeric_limits<int32_t>::min());
    SaveHandler::SetInt("max", std::numeric_limits<int32_t>::max());
    SaveHandler::SetString("url", "http://a.b:80/c");  // a text may hold ':'
    SaveHandler::SetString("empty", "");
    SaveHandler::SetString("with space", "Zoë 🚗");
    ASSERT_TRUE(SaveHandler::SaveState());
    // None of the names or texts saved above contains a comma, so one found in the file could only
    // come from a number.
    EXPECT_EQ(ReadFile(file()).find(','), std::string::npos) << "numbers use a decimal point";

    SaveHandler::ints.clear();
    SaveHandler::doubles.clear();
    SaveHandler::LoadState();
    std::locale::global(previous);
    // The fallback of -7 is not among the saved numbers, so an entry lost on the way shows up as a
    // mismatch.
    for (size_t i = 0; i < std::size(doubles); ++i)
        EXPECT_EQ(SaveHandler::GetSavedDouble("d" + std::to_string(i), -7), doubles[i]) << i;
    for (size_t i = 0; i < std::size(floats); ++i)
        EXPECT_EQ(SaveHandler::GetSavedFloat("f" + std::to_string(i), -7), floats[i]) << i;
    EXPECT_EQ(SaveHandler::GetSavedDouble("inf"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(SaveHandler::GetSavedInt("min"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(SaveHandler::GetSavedInt("max"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(SaveHandler::GetSavedString("url"), "http://a.b:80/c");
    EXPECT_EQ(SaveHandler::GetSavedString("empty", "unset"), "");
    EXPECT_EQ(SaveHandler::GetSavedString("with space"), "Zoë 🚗");
    EXPECT_EQ(SaveHandler::GetSavedInt("missing", 42), 42);
    EXPECT_EQ(SaveHandler::GetSavedString("d0", "not a text"), "not a text") << "sections are apart";
}

// Three bad names and three bad texts make the six refusals counted below. These characters
// separate entries and sections in the file; a colon is refused in a name, where it would end the
// name too early, but allowed in a text.
TEST_F(SaveHandlerTest, ValuesThatWouldBreakTheFileAreRefused) {
    LogCapture log;
    SaveHandler::SetString("ok", "fine");
    SaveHandler::SetInt("bad:name", 1);
    SaveHandler::SetInt("bad;name", 1);
    SaveHandler::SetFloat("bad|name", 1);
    SaveHandler::SetString("note", "two;parts");
    SaveHandler::SetString("note", "bar|here");
    SaveHandler::SetString("note", "line\nbreak");
    EXPECT_EQ(log.Count("cannot be saved"), 6u);
    SaveHandler::SaveState();
    SaveHandler::LoadState();
    EXPECT_EQ(SaveHandler::GetSavedString("ok"), "fine") << "a refused value does not damage the rest";
    EXPECT_EQ(SaveHandler::strings.size(), 1u);
    EXPECT_TRUE(SaveHandler::ints.empty());
}

TEST_F(SaveHandlerTest, DamagedFilesLoadAsEmptyOrUpToTheFault) {
    struct Case {
        const char* name;
        std::string text;
        size_t entriesKept;
    };
    // Reading stops at the first fault and keeps what came before it. In "duplicate name", a:1 and
    // b:2 stay, the second a ends the reading, and c:4 and d:1 are not reached, which makes 2.
    // 2147483648 is one more than a 32-bit integer holds. The binary case passes its length of 6,
    // because a string built from the bare literal would end at the leading zero byte.
    const Case cases[] = {
        {"other first line", "SaveVersion: 2\na:3;|||b:x;|\n", 0},
        {"no second line", "SaveVersion: 1\n", 0},
        {"three sections", "SaveVersion: 1\na:3;||\n", 0},
        {"binary", std::string("\0\xff\xfe|||", 6), 0},
        {"empty", "", 0},
        {"duplicate name", "SaveVersion: 1\na:1;b:2;a:3;c:4;|d:1;|||\n", 2},
        {"bad integer", "SaveVersion: 1\na:1;b:1.5;||||\n", 1},
        {"integer too large", "SaveVersion: 1\na:2147483648;||||\n", 0},
        {"bad double", "SaveVersion: 1\na:1;|x:1,5;|||\n", 1},
        {"entry without colon", "SaveVersion: 1\na:1;|||s:x;t;|\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(file(), c.text);
        // A new capture for each case, so the single message expected below belongs to this file
        // alone.
        LogCapture log;
        SaveHandler::LoadState();
        size_t kept = SaveHandler::ints.size() + SaveHandler::doubles.size() + SaveHandler::floats.size() +
                      SaveHandler::strings.size();
        EXPECT_EQ(kept, c.entriesKept);
        EXPECT_EQ(log.Count("SaveHandler"), 1u);
        std::string moved = dir.Find("save.txt.broken-");
        ASSERT_FALSE(moved.empty()) << "the damaged file is kept aside";
        EXPECT_EQ(ReadFile(moved), c.text);
        // Taken away so that the search in the next case cannot find the copy left by this one.
        std::filesystem::remove(moved);
    }
    // A file with a Windows line end and more than four sections still reads.
    WriteFile(file(), "SaveVersion: 1\r\na:3;|||b:x;|extra|\r\n");
    SaveHandler::LoadState();
    EXPECT_EQ(SaveHandler::GetSavedInt("a"), 3);
    EXPECT_EQ(SaveHandler::GetSavedString("b"), "x");
}

TEST_F(SaveHandlerTest, EraseRemovesTheFileAndTheValues) {
    SaveHandler::SetInt("a", 1);
    SaveHandler::SaveState();
    ASSERT_TRUE(std::filesystem::exists(file()));
    SaveHandler::EraseSave();
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_EQ(SaveHandler::GetSavedInt("a", -1), -1);
}

// Plays frames of 0.1 s and notes, frame by frame, whether the file was written (and takes it away).
class SaveHandlerFrames : public SaveHandlerTest {
  protected:
    // The base class goes first, so that the folder and the statics are in order before the
    // component is added and loads its state.
    void SetUp() override {
        SaveHandlerTest::SetUp();
        scene = std::make_unique<Scene>();
        engine = std::make_unique<Engine>(*scene);
        scene->CreateGameObject("SaveHandler")->AddComponent<SaveHandler>();
    }
    void TearDown() override {
        // The engine was built on a reference to the scene, so it goes before the scene. Both are
        // gone before the base class erases the save.
        engine.reset();
        scene.reset();
        SaveHandlerTest::TearDown();
    }
    // Runs frames until real time reaches `until`; returns the real times at which the file appeared.
    std::vector<float> RunUntil(float until) {
        std::vector<float> writes;
        // Frames of 0.1 s add up with small rounding errors. Without the margin, a sum just below
        // the target would cost one frame too many.
        while (Time::realtimeSinceStartup() < until - 1e-4f) {
            engine->Frame(0.1);
            if (std::filesystem::exists(file())) {
                writes.push_back(Time::realtimeSinceStartup());
                std::filesystem::remove(file());
            }
        }
        return writes;
    }
    std::unique_ptr<Scene> scene;
    std::unique_ptr<Engine> engine;
};

TEST_F(SaveHandlerFrames, QuicksaveWritesOnTheNextFrame) {
    ASSERT_EQ(SaveHandler::Instance, scene->FindObjectOfType<SaveHandler>());
    EXPECT_TRUE(RunUntil(2.5f).empty());
    SaveHandler::SetInt("coins", 5, /*quicksave=*/true);
    auto writes = RunUntil(3.0f);
    ASSERT_EQ(writes.size(), 1u);
    // The change is made at 2.5 s, and the next frame ends at 2.6 s.
    EXPECT_NEAR(writes[0], 2.6f, 1e-3f);
}

TEST_F(SaveHandlerFrames, ChangesWaitTwoSecondsAfterTheLastWrite) {
    SaveHandler::SetInt("coins", 1);  // at 0: the clock starts at 0, so the first write comes after 2 s
    auto writes = RunUntil(2.5f);
    ASSERT_EQ(writes.size(), 1u);
    // The wait has to be longer than 2 s, so the frame at 2.0 s does not write yet and the one at
    // 2.1 s does.
    EXPECT_NEAR(writes[0], 2.1f, 1e-3f);
    // Two changes within 2 s of that write give one more write, 2 s after it.
    RunUntil(2.5f);
    SaveHandler::SetInt("coins", 2);
    RunUntil(3.5f);
    SaveHandler::SetString("name", "Ada");
    writes = RunUntil(6.0f);
    ASSERT_EQ(writes.size(), 1u);
    // Counted from the write at 2.1 s, the next frame past 2 s is the one at 4.2 s. Had the change
    // at 3.5 s restarted the wait, the write would have come at about 5.6 s.
    EXPECT_NEAR(writes[0], 4.2f, 1e-3f);
    EXPECT_FALSE(SaveHandler::stateChanged);
}

TEST_F(SaveHandlerFrames, PendingChangeIsWrittenWhenTheGameLeaves) {
    RunUntil(2.5f);
    SaveHandler::SetInt("coins", 3);
    // False means that the game comes back to the front, which is no reason to write. The pending
    // change is written by the call with true, without the usual wait.
    scene->SendApplicationPause(false);
    EXPECT_FALSE(std::filesystem::exists(file()));
    scene->SendApplicationPause(true);
    EXPECT_EQ(ReadFile(file()), "SaveVersion: 1\ncoins:3;||||\n");
    std::filesystem::remove(file());
    scene->SendApplicationQuit();
    EXPECT_FALSE(std::filesystem::exists(file())) << "nothing changed since";
    SaveHandler::SetInt("coins", 4);
    scene->SendApplicationQuit();
    EXPECT_EQ(ReadFile(file()), "SaveVersion: 1\ncoins:4;||||\n");
}

TEST_F(SaveHandlerFrames, SecondCopyIsDestroyedAndTheFirstKeepsItsValues) {
    SaveHandler* first = SaveHandler::Instance;
    // This value is in memory and not yet on disk, since just one short frame follows. A load by
    // the second copy would therefore lose it.
    SaveHandler::SetInt("coins", 9);
    GameObject* parent = scene->CreateGameObject("Menu");
    GameObject* child = scene->CreateGameObject("SaveHandler (2)", parent->transform());
    child->AddComponent<SaveHandler>();
    engine->Frame(0.1);
    EXPECT_EQ(SaveHandler::Instance, first);
    EXPECT_EQ(SaveHandler::GetSavedInt("coins"), 9) << "the second copy did not load over the values";
    EXPECT_EQ(scene->Find("SaveHandler (2)"), nullptr);
}

TEST_F(SaveHandlerFrames, ValuesComeBackAfterARestart) {
    SaveHandler::SetInt("coins", 12, true);
    SaveHandler::SetDouble("best", 12.75);
    RunUntil(3.0f);  // the write happens, the file is taken away by the helper: write it again
    SaveHandler::SaveState();
    // The statics survive the scene, so the values are cleared by hand below to stand in for a new
    // process. No frame runs after that: adding the component is enough to load the file.
    engine.reset();
    scene.reset();
    SaveHandler::ints.clear();
    SaveHandler::doubles.clear();
    scene = std::make_unique<Scene>();
    scene->CreateGameObject("SaveHandler")->AddComponent<SaveHandler>();
    EXPECT_EQ(SaveHandler::GetSavedInt("coins"), 12);
    EXPECT_EQ(SaveHandler::GetSavedDouble("best"), 12.75);
}

}  // namespace
}  // namespace td
