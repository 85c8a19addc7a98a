/*
 * Chooses the audio and haptics backends, turns the sound catalogue into clips and places the
 * sound objects in a scene. SetUpAudio runs the whole path: it binds both backends, configures the
 * stick input unless headless, registers the clips with the new audio backend and passes them to
 * AddAudioObjects. PrepareSounds may run earlier on a worker, and LoadSounds then takes its result
 * or does the same work on the spot. Unusable input settings cost a warning, not the start.
 */
#include "app/audio_setup.h"

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/engine.h"
#include "platform/engine/background_task.h"
#include "platform/headless/headless_audio.h"
#include "platform/headless/headless_haptics.h"
#include "platform/json_reader.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_haptics.h"
#include "platform/sdl/sdl_input.h"
#include "presentation/audio_manager.h"
#include "presentation/background_music.h"
#include "presentation/vibra_manager.h"

namespace td {

namespace {

// Returns a JSON object in every case, so callers can look up keys without testing the type first.
// A missing file and a malformed one differ only in the warning.
nlohmann::json ReadInputSettings(const std::string& dataDir) {
    std::string path = dataDir + "/input.json";
    json_reader::FileRead read = json_reader::ReadFile(path);
    if (read.status == json_reader::ReadStatus::Missing) {
        Log::Warning(Str("Input: cannot read ", path, "; using default stick and rumble settings"));
        return nlohmann::json::object();
    }
    if (read.status != json_reader::ReadStatus::Read || !read.value.is_object()) {
        Log::Warning(Str("Input: ", path, " is not a JSON object; using default stick and rumble settings"));
        return nlohmann::json::object();
    }
    // A member of a local is not moved on return by itself; without the move the whole document
    // would be copied.
    return std::move(read.value);
}

// Takes each number on its own: a missing or non-numeric one keeps its fallback, others are
// clamped. A lowFrequency of 70000 becomes 65535 and -5 becomes 0.
SdlHaptics::Pulse ReadPulse(const nlohmann::json& j, SdlHaptics::Pulse fallback) {
    if (!j.is_object()) return fallback;
    // The clamp has to come before the casts below, since converting a double outside the target's
    // range is undefined.
    auto num = [&](const char* key, double def, double hi) {
        auto it = j.find(key);
        return it != j.end() && it->is_number() ? std::clamp(it->get<double>(), 0.0, hi) : def;
    };
    return {static_cast<uint16_t>(num("lowFrequency", fallback.lowFrequency, 65535)),
            static_cast<uint16_t>(num("highFrequency", fallback.highFrequency, 65535)),
            static_cast<uint32_t>(num("milliseconds", fallback.milliseconds, 1000))};
}

}  // namespace

std::unique_ptr<AudioBackend> MakeAudioBackend(bool headless) {
    if (headless) return std::make_unique<HeadlessAudio>();
    return std::make_unique<SdlAudio>();
}

std::unique_ptr<HapticsBackend> MakeHapticsBackend(bool headless, const std::string& dataDir) {
    if (headless) return std::make_unique<HeadlessHaptics>();
    nlohmann::json j = ReadInputSettings(dataDir);
    SdlHaptics::Settings settings;
    if (auto rumble = j.find("rumble"); rumble != j.end() && rumble->is_object()) {
        // A missing "light" yields null here, which ReadPulse answers with the unchanged default.
        settings.light = ReadPulse(rumble->value("light", nlohmann::json()), settings.light);
        settings.medium = ReadPulse(rumble->value("medium", nlohmann::json()), settings.medium);
    }
    return std::make_unique<SdlHaptics>(settings);
}

void ConfigureSdlInput(const std::string& dataDir) {
    nlohmann::json j = ReadInputSettings(dataDir);
    SdlInputSettings settings;
    if (auto dz = j.find("stickDeadZone"); dz != j.end() && dz->is_number())
        settings.stickDeadZone = std::clamp(dz->get<float>(), 0.f, 0.95f);
    SdlInputConfigure(settings);
}

std::future<PreparedSounds> PrepareSounds(bool headless, const std::string& dataDir) {
    // The clips are made before their backend exists, so the rate comes from a temporary or
    // default settings that match what MakeAudioBackend will construct.
    const int rate = headless ? HeadlessAudio().sampleRate() : SdlAudio::Settings{}.frequency;
    // Rate and path are captured by value because the task can outlive this call.
    return RunWhenIdle([rate, path = dataDir + "/sounds.json"] {
        PreparedSounds prepared{SoundCatalogue::Load(path), {}};
        prepared.samples = prepared.catalogue.Synthesize(rate);
        return prepared;
    });
}

SoundCatalogue::Loaded LoadSounds(AudioBackend& backend, const std::string& dataDir,
                                  std::future<PreparedSounds>* prepared) {
    if (prepared)
        if (std::optional<PreparedSounds> p = TakeWithin(*prepared))
            return p->catalogue.Register(backend, std::move(p->samples));
    // Not made ahead, or its worker found no free core: every sound is synthesized here.
    return SoundCatalogue::Load(dataDir + "/sounds.json").Register(backend);
}

void AddAudioObjects(Scene& scene, const SoundCatalogue::Loaded& sounds) {
    if (!AudioManager::Instance) {
        GameObject* object = scene.CreateGameObject("AudioManager");
        object->AddComponent<AudioManager>();
    }
    // Tested again because the object may have been made just above. A manager that already
    // existed gets the new effects too.
    if (AudioManager::Instance) AudioManager::Instance->effects = sounds.effects;
    if (!VibraManager::Instance) scene.CreateGameObject("VibraManager")->AddComponent<VibraManager>();
    // Without a valid music clip no object is made; an existing BackgroundMusic keeps the clip it
    // has.
    if (!BackgroundMusic::Instance && sounds.music.valid()) {
        GameObject* object = scene.CreateGameObject("BackgroundMusic");
        auto* source = object->AddComponent<AudioSource>();
        source->music = true;
        source->clip = sounds.music;
        object->AddComponent<BackgroundMusic>()->src = source;
    }
}

void SetUpAudio(Scene& scene, bool headless, const std::string& dataDir,
                std::future<PreparedSounds>* prepared) {
    // Kept here as well as given to Audio, because LoadSounds must register the clips with this
    // same backend.
    std::shared_ptr<AudioBackend> audio = MakeAudioBackend(headless);
    Audio::Bind(audio);
    Haptics::Bind(MakeHapticsBackend(headless, dataDir));
    if (!headless) ConfigureSdlInput(dataDir);
    AddAudioObjects(scene, LoadSounds(*audio, dataDir, prepared));
}

}  // namespace td
