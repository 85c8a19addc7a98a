#pragma once
// Sound, haptics and input set-up for the program: picks the backends, synthesizes the sound
// catalogue into clips, and creates the scene's sound objects.
#include <future>
#include <memory>
#include <string>

#include "content/sound_catalogue.h"
#include "platform/audio.h"
#include "platform/haptics.h"

namespace td {

class Scene;

// Headless: a recording backend without a device. Otherwise SDL2_mixer; a machine without a sound
// card gets a silent SDL backend and one log line.
std::unique_ptr<AudioBackend> MakeAudioBackend(bool headless);
// Headless: no haptics. Otherwise gamepad rumble, tuned by data/input.json.
std::unique_ptr<HapticsBackend> MakeHapticsBackend(bool headless, const std::string& dataDir);
// Reads the stick dead zone from data/input.json into the SDL input backend.
void ConfigureSdlInput(const std::string& dataDir);

// data/sounds.json read and synthesized ahead of the scene, at the rate its backend will play.
struct PreparedSounds {
    SoundCatalogue catalogue;
    SoundCatalogue::Samples samples;
};
// Reads and synthesizes the catalogue on a worker thread, for the backend MakeAudioBackend(headless)
// makes: start-up does it while the window opens.
std::future<PreparedSounds> PrepareSounds(bool headless, const std::string& dataDir);

// Synthesizes data/sounds.json into clips of the backend, or takes what PrepareSounds made.
SoundCatalogue::Loaded LoadSounds(AudioBackend& backend, const std::string& dataDir,
                                  std::future<PreparedSounds>* prepared = nullptr);
// Creates the persistent "AudioManager" and "VibraManager" objects (unless they exist) with the
// catalogue's effects, and a "BackgroundMusic" object that plays the music loop.
void AddAudioObjects(Scene& scene, const SoundCatalogue::Loaded& sounds);

// All of the above for one start-up: binds the backends to Audio and Haptics and fills the scene.
void SetUpAudio(Scene& scene, bool headless, const std::string& dataDir,
                std::future<PreparedSounds>* prepared = nullptr);

}  // namespace td
