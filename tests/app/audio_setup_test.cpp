// A headless start-up hears what a player would: the catalogue's effects by name, the music loop
// running, and the managers in place without a sound device.
#include "app/audio_setup.h"

#include <gtest/gtest.h>

#include <future>

#include "foundation/data.h"
#include "platform/engine.h"
#include "platform/headless/headless_audio.h"
#include "platform/headless/memory_preferences.h"
#include "presentation/audio_manager.h"
#include "presentation/background_music.h"
#include "presentation/vibra_manager.h"

namespace td {
namespace {

TEST(AudioSetupTest, HeadlessStartUpPlaysEffectsAndMusic) {
    Time::Loop::Reset();
    Data::Bind(std::make_shared<MemoryPreferences>());
    {
        Scene scene;
        SetUpAudio(scene, true, TD_DATA_DIR_DEFAULT);
        auto* audio = dynamic_cast<HeadlessAudio*>(&Audio::backend());
        ASSERT_NE(audio, nullptr);
        ASSERT_NE(AudioManager::Instance, nullptr);
        ASSERT_NE(VibraManager::Instance, nullptr);
        ASSERT_NE(BackgroundMusic::Instance, nullptr);
        Engine engine(scene);
        engine.Frame(0.02);
        EXPECT_TRUE(audio->isMusicPlaying());
        EXPECT_EQ(audio->musicClip(), "backgroundMusic");
        EXPECT_FALSE(VibraManager::Instance->isVibraReady()) << "no haptics headless";

        AudioManager::PlaySfx(nullptr, "menuClick");
        AudioManager::PlayCarDestroyed(nullptr);
        EXPECT_EQ(audio->CountOneShots("menuClick"), 1);
        EXPECT_EQ(audio->CountOneShots("carDestroyed"), 1);
    }
    Audio::Bind(nullptr);
    Haptics::Bind(nullptr);
    Data::Bind(nullptr);
}

// Start-up synthesizes the sounds on an idle worker; when that worker gets no core in time, the sounds
// are made in place and none is missing.
TEST(AudioSetupTest, SoundsWhoseWorkerNeverDeliversAreMadeInPlace) {
    HeadlessAudio audio;
    std::promise<PreparedSounds> never;
    std::future<PreparedSounds> starved = never.get_future();
    const SoundCatalogue::Loaded loaded = LoadSounds(audio, TD_DATA_DIR_DEFAULT, &starved);
    const SoundCatalogue catalogue = SoundCatalogue::Load(std::string(TD_DATA_DIR_DEFAULT) + "/sounds.json");
    ASSERT_FALSE(catalogue.sounds.empty());
    EXPECT_EQ(loaded.effects.size(), catalogue.sounds.size());
    for (const SoundRecipe& recipe : catalogue.sounds)
        EXPECT_TRUE(audio.HasClip(recipe.name)) << recipe.name;
    EXPECT_TRUE(loaded.music.valid());
    EXPECT_TRUE(audio.HasClip(loaded.music.name));
    never.set_value({});
}

}  // namespace
}  // namespace td
