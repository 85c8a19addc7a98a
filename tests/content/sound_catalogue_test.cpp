// The shipped catalogue holds every sound the game plays, each one audible, in range and distinct; a
// damaged catalogue loses only its bad entries; synthesis is the same every time.
#include "content/sound_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/engine.h"
#include "platform/headless/headless_audio.h"

namespace td {
namespace {

// Loads the shipped sound catalogue, or parses a damaged one, and checks what comes out of
// synthesis. A catalogue holds recipes; Register renders them into an audio backend, here
// HeadlessAudio, from which the tests read the samples back by clip name. Samples may also be made
// ahead with Synthesize and handed to Register. The tests cover loudness, length and distinctness,
// repeatable rendering, a mismatched sample rate, and limits on extreme input.
const std::string kSoundsPath = std::string(TD_DATA_DIR_DEFAULT) + "/sounds.json";

// Returns the largest absolute sample, so a negative swing counts as much as a positive one; an
// empty clip gives 0.
float Peak(const std::vector<float>& s) {
    float p = 0.f;
    for (float v : s)
        p = std::max(p, std::abs(v));
    return p;
}

TEST(SoundCatalogueTest, ShippedCatalogueHasEveryPlayedSoundAudibleAndDistinct) {
    SoundCatalogue catalogue = SoundCatalogue::Load(kSoundsPath);
    const char* played[] = {"shotEffect", "carDamaged", "carDestroyed", "gameLostSfx", "gameLostTimer",
                            "gameWon", "coinsCountingStart", "coinsCountingLoop", "chestOpen", "menuClick",
                            "skinChoose", "avatarChoose", "purchaseCoins", "cantPurchaseCoins", "treeDestroy",
                            // props, hazards and powerups name these in their catalogue entries
                            "destroyedDestructible", "waterDestroyedCar", "carCrash", "shieldPowerup",
                            "machinegunPowerup", "chainsawPowerup"};
    // The backend's sample rate is also the yardstick for length below: 22050 * 2 samples are two
    // seconds.
    HeadlessAudio audio(22050);
    SoundCatalogue::Loaded loaded = catalogue.Register(audio);
    std::vector<std::vector<float>> seen;
    for (const char* name : played) {
        // Stops the test on a missing name, because a later line dereferences the result of Find.
        ASSERT_TRUE(catalogue.Find(name)) << name;
        const std::vector<float>& samples = audio.ClipSamples(name);
        ASSERT_FALSE(samples.empty()) << name;
        float peak = Peak(samples);
        EXPECT_GT(peak, 0.05f) << name << " is too quiet to hear";
        EXPECT_LE(peak, 1.f) << name << " clips";
        EXPECT_LE(samples.size(), 22050u * 2) << name << " is longer than two seconds";
        EXPECT_TRUE(std::none_of(samples.begin(), samples.end(), [](float v) { return !std::isfinite(v); }))
            << name;
        // Compares whole sample vectors with those already seen, so two names count as repeats
        // only when their clips are identical.
        EXPECT_TRUE(std::find(seen.begin(), seen.end(), samples) == seen.end())
            << name << " repeats another sound";
        seen.push_back(samples);
    }
    // Registering must produce one effect for each recipe; none may be dropped on the way to the
    // backend.
    EXPECT_EQ(loaded.effects.size(), catalogue.sounds.size());
    EXPECT_TRUE(catalogue.Find("coinsCountingLoop")->loop);

    ASSERT_TRUE(loaded.music.valid());
    const std::vector<float>& music = audio.ClipSamples(loaded.music.name);
    EXPECT_GT(loaded.music.length, 8.f);
    EXPECT_GT(Peak(music), 0.1f);
    EXPECT_LE(Peak(music), 1.f);
    // The loop's seam: the last and first samples are close, so it repeats without a click.
    EXPECT_LT(std::abs(music.back() - music.front()), 0.2f);
}

TEST(SoundCatalogueTest, EveryPowerupsSoundIsInTheCatalogue) {
    // An unknown name plays nothing and says nothing, so the powerup catalogue is checked here.
    SoundCatalogue catalogue = SoundCatalogue::Load(kSoundsPath);
    std::ifstream in(std::string(TD_DATA_DIR_DEFAULT) + "/powerups.json");
    // With exceptions turned off, a missing or broken file gives a discarded value instead of a
    // throw; contains is then false and the next line ends the test.
    const nlohmann::json powerups = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(powerups.contains("powerups"));
    ASSERT_FALSE(powerups["powerups"].empty());
    for (const nlohmann::json& p : powerups["powerups"]) {
        const std::string name = p.value("sfxName", std::string());
        EXPECT_TRUE(catalogue.Find(name)) << p.value("powerup", std::string()) << " plays \"" << name << "\"";
    }
}

TEST(SoundCatalogueTest, SynthesisIsRepeatableAndLeavesTheSharedRandomAlone) {
    SoundCatalogue catalogue = SoundCatalogue::Load(kSoundsPath);
    const SoundRecipe* recipe = catalogue.Find("carDestroyed");
    ASSERT_TRUE(recipe);
    // Puts the shared generator in a known state, so its hash can be compared after rendering.
    // Were synthesis to draw from it, making sounds would shift the random numbers the rest of the
    // game gets.
    Random::InitState(42);
    uint64_t before = Random::Shared().StateHash();
    // Two renders of one recipe must match sample for sample, so any randomness inside has to
    // start from the same point for both.
    std::vector<float> a = SoundSynthesizer::Render(*recipe, 22050);
    std::vector<float> b = SoundSynthesizer::Render(*recipe, 22050);
    EXPECT_EQ(a, b);
    EXPECT_EQ(Random::Shared().StateHash(), before);
}

// Start-up synthesizes ahead on a worker thread: the clips are the same as synthesized on the spot,
// and samples made at another rate than the backend's are made again rather than played off pitch.
TEST(SoundCatalogueTest, SamplesMadeAheadGiveTheSameClipsAtTheBackendsRate) {
    SoundCatalogue catalogue = SoundCatalogue::Load(kSoundsPath);
    // Three backends at the same rate: one synthesizes while registering, one gets samples made at
    // 22050, and one gets samples made at 11025, which it must not use.
    HeadlessAudio direct(22050), ahead(22050), otherRate(22050);
    catalogue.Register(direct);
    catalogue.Register(ahead, catalogue.Synthesize(22050));
    SoundCatalogue::Loaded resynthesized = catalogue.Register(otherRate, catalogue.Synthesize(11025));
    for (const SoundRecipe& recipe : catalogue.sounds) {
        // The direct backend is the reference. If the 11025 samples were taken as they are, the
        // clip would hold half as many samples and this comparison would fail.
        EXPECT_EQ(ahead.ClipSamples(recipe.name), direct.ClipSamples(recipe.name)) << recipe.name;
        EXPECT_EQ(otherRate.ClipSamples(recipe.name), direct.ClipSamples(recipe.name)) << recipe.name;
    }
    ASSERT_TRUE(catalogue.music);
    EXPECT_EQ(ahead.ClipSamples(catalogue.music->name), direct.ClipSamples(catalogue.music->name));
    EXPECT_EQ(resynthesized.effects.size(), catalogue.sounds.size());
}

// Of the seven sound entries only two survive: the first "good" and "huge". The others lack a
// name, use an unknown wave, have no layers, repeat a name or are not objects.
TEST(SoundCatalogueTest, BadEntriesAreSkippedAndTheRestKept) {
    nlohmann::json doc = nlohmann::json::parse(R"({
      "sounds": [
        {"name": "good", "length": 0.1, "layers": [{"wave": "sine", "freq": 440}]},
        {"length": 0.1, "layers": [{"wave": "sine"}]},
        {"name": "badWave", "layers": [{"wave": "kazoo"}]},
        {"name": "noLayers", "layers": []},
        {"name": "good", "layers": [{"wave": "noise"}]},
        {"name": "huge", "length": 1e9, "layers": [{"wave": "square", "freq": -5, "repeat": 1e12, "gain": "loud"}]},
        "not an object"
      ],
      "music": {"name": "m", "bpm": 0.0001, "bars": 100000, "tracks": [{"voice": {"wave": "sine"}, "pattern": "0"}]}
    })");
    SoundCatalogue catalogue = SoundCatalogue::Parse(doc);
    ASSERT_EQ(catalogue.sounds.size(), 2u);
    EXPECT_EQ(catalogue.sounds[0].name, "good");
    // Sine shows that the first of two entries with the same name wins; the later "good" uses
    // noise.
    EXPECT_EQ(catalogue.sounds[0].layers[0].wave, SynthWave::Sine);
    const SoundRecipe& huge = catalogue.sounds[1];
    // An entry whose numbers are out of range is kept with its values limited: a length of 1e9
    // comes down to at most 10 and a repeat of 1e12 to at most 256. A gain that is text becomes 1.
    EXPECT_EQ(huge.name, "huge");
    EXPECT_LE(huge.length, 10.f);
    EXPECT_LE(huge.layers[0].repeat, 256);
    EXPECT_FLOAT_EQ(huge.layers[0].gain, 1.f);
    ASSERT_TRUE(catalogue.music);
    HeadlessAudio audio(8000);
    SoundCatalogue::Loaded loaded = catalogue.Register(audio);
    // At 0.0001 beats a minute a single beat would last 600,000 seconds, and the file asks for
    // 100,000 bars, so the bound must hold for tempo and bar count together.
    EXPECT_LE(loaded.music.length, 120.5f) << "a hostile tempo cannot make a loop without bound";
    EXPECT_TRUE(catalogue.music->chords.empty());
}

TEST(SoundCatalogueTest, MissingOrDamagedFileGivesNoSoundsAndALogLine) {
    std::vector<std::string> lines;
    // This sink takes lines of every level, so the count of two below also shows that nothing else
    // was logged.
    int sink = Log::AddSink([&](LogLevel, const std::string& m) { lines.push_back(m); });
    auto dir = std::filesystem::temp_directory_path() / ("td_sounds_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "damaged.json") << "{\"sounds\": [";
    // The missing file is loaded first and the damaged one second; the checks on lines[0] and
    // lines[1] depend on that order.
    EXPECT_TRUE(SoundCatalogue::Load((dir / "missing.json").string()).sounds.empty());
    EXPECT_TRUE(SoundCatalogue::Load((dir / "damaged.json").string()).sounds.empty());
    Log::RemoveSink(sink);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("cannot read"), std::string::npos);
    EXPECT_NE(lines[1].find("not valid JSON"), std::string::npos);
}

}  // namespace
}  // namespace td
