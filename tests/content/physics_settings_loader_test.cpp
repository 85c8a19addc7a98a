// The physics settings file: the shipped file loads; a missing or damaged one gives defaults and a log line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "content/physics_settings.h"
#include "platform/engine.h"

namespace td {
namespace {

namespace fs = std::filesystem;

// Checks how LoadPhysicsSettings fills a PhysicsSettings from JSON and reports trouble. The
// fixture gives a test its own temporary directory, writes a physics.json there and collects log
// lines of Warning level and up. The tests then load a file and compare gravity, substeps, layer
// names and the collision matrix with the expected values or with DefaultPhysicsSettings. The
// return value is part of the contract: a file with one bad value returns false even though its
// good values are kept.
class PhysicsSettingsLoaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("td_physics_settings_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        // The callback holds a pointer to this fixture, so TearDown has to remove the sink before
        // the fixture is destroyed.
        sink_ = Log::AddSink([this](LogLevel level, const std::string& line) {
            if (level >= LogLevel::Warning) logged_.push_back(line);
        });
    }
    void TearDown() override {
        Log::RemoveSink(sink_);
        fs::remove_all(dir_);
    }
    std::string Write(const std::string& text) {
        fs::path p = dir_ / "physics.json";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the loader opens the file.
        std::ofstream(p) << text;
        return p.string();
    }
    fs::path dir_;
    int sink_ = 0;
    std::vector<std::string> logged_;
};

TEST_F(PhysicsSettingsLoaderTest, ShippedFileLoads) {
    // Three parent_path calls climb from the source file through tests/content and tests to the
    // project root, where data lies.
    fs::path shipped = fs::path(__FILE__).parent_path().parent_path().parent_path() / "data" / "physics.json";
    PhysicsSettings s;
    ASSERT_TRUE(LoadPhysicsSettings(shipped.string(), &s)) << shipped;
    EXPECT_TRUE(logged_.empty());
    EXPECT_EQ(s.layerNames[0], "Default");
    EXPECT_EQ(s.layerNames[kObstacleLayer], "Obstacle");
    EXPECT_EQ(s.layerNames[kGroundLayer], "Ground");
    EXPECT_GE(s.substeps, 1);
    EXPECT_GE(s.solverIterations, 1);
    EXPECT_LT(s.gravity.y, 0.f);
}

TEST_F(PhysicsSettingsLoaderTest, ReadsValuesAndIgnoredLayerPairs) {
    // Two spellings of the same settings: layers as a list, where position 8 is Car and 9 is
    // Chain, or as an object keyed by index; and the pairs under ignoredPairs or ignore, by name
    // or by number.
    for (const char* text : {R"({"gravity": [0, -20, 1], "substeps": 4, "solverIterations": 12,
        "layers": ["Default", "", "Ignore Raycast", "", "", "", "", "", "Car", "Chain"],
        "ignoredPairs": [["Chain", "Chain"], ["Car", 0]]})",
                             R"({"gravity": [0, -20, 1], "substeps": 4, "solverIterations": 12,
        "layers": {"0": "Default", "2": "Ignore Raycast", "8": "Car", "9": "Chain"},
        "ignore": [["Chain", "Chain"], ["Car", "Default"]]})"}) {
        SCOPED_TRACE(text);
        PhysicsSettings s;
        ASSERT_TRUE(LoadPhysicsSettings(Write(text), &s));
        EXPECT_EQ(s.gravity, Vector3(0, -20, 1));
        EXPECT_EQ(s.substeps, 4);
        EXPECT_EQ(s.solverIterations, 12);
        EXPECT_EQ(s.layerNames[9], "Chain");
        EXPECT_EQ(s.layerNames[kGroundLayer], "") << "the file's list replaces the default names";
        // Bit b of row a tells whether layers a and b collide. Chain with Chain clears bit 9 of
        // row 9, and Car with Default clears bit 0 of row 8 and bit 8 of row 0.
        EXPECT_FALSE((s.collisionMatrix[9] >> 9) & 1u);
        EXPECT_FALSE((s.collisionMatrix[8] >> 0) & 1u);
        EXPECT_FALSE((s.collisionMatrix[0] >> 8) & 1u) << "the matrix stays symmetric";
        // Car and Chain are not paired in the file, so their bit must still be set.
        EXPECT_TRUE((s.collisionMatrix[8] >> 9) & 1u);
    }
}

TEST_F(PhysicsSettingsLoaderTest, BadFilesAndValuesFallBackToDefaults) {
    const PhysicsSettings defaults = DefaultPhysicsSettings();
    struct Case {
        const char* name;
        const char* text;    // null: no file at all
        bool keepsSubsteps;  // the one good value in the file survives
    };
    const Case cases[] = {
        {"missing file", nullptr, false},
        {"not JSON", "{substeps: 3", false},
        {"not an object", "[1, 2, 3]", false},
        {"gravity of two numbers", R"({"gravity": [0, -9], "substeps": 5})", true},
        {"substeps out of range", R"({"substeps": 0, "solverIterations": 5})", false},
        {"iterations not a number", R"({"solverIterations": "ten", "substeps": 5})", true},
        {"unknown layer in a pair", R"({"ignoredPairs": [["Ground", "Nowhere"]], "substeps": 5})", true},
        {"layers not texts", R"({"layers": [1, 2], "substeps": 5})", true},
        {"layer index out of range", R"({"layers": {"40": "Far"}, "substeps": 5})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logged_.clear();
        std::string path = c.text ? Write(c.text) : (dir_ / "absent.json").string();
        PhysicsSettings s;
        // A value found in no case, so the substeps check below fails if the loader leaves the
        // caller's struct untouched.
        s.substeps = 99;
        EXPECT_FALSE(LoadPhysicsSettings(path, &s));
        EXPECT_FALSE(logged_.empty()) << "a bad file is logged";
        EXPECT_EQ(s.gravity, defaults.gravity);
        EXPECT_EQ(s.layerNames, defaults.layerNames);
        EXPECT_EQ(s.collisionMatrix, defaults.collisionMatrix);
        EXPECT_EQ(s.substeps, c.keepsSubsteps ? 5 : defaults.substeps);
        // This case spoils substeps rather than keeping it, so the surviving good value is checked
        // on solverIterations.
        if (std::string(c.name) == "substeps out of range") {
            EXPECT_EQ(s.solverIterations, 5);
        }
    }
}

}  // namespace
}  // namespace td
