#pragma once
// The sound catalogue (data/sounds.json): every sound the game plays by name, as a synthesis recipe,
// and the music loop. Loading synthesizes each recipe and hands the clips to the audio backend.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "content/sound_synthesizer.h"
#include "platform/audio.h"
#include "presentation/audio_manager.h"

namespace td {

class SoundCatalogue {
  public:
    std::vector<SoundRecipe> sounds;
    std::optional<MusicRecipe> music;

    // Bad entries are logged and skipped; the rest of the catalogue stays usable.
    static SoundCatalogue Parse(const nlohmann::json& document);
    // A missing or damaged file gives an empty catalogue and a log line: the game plays without sound.
    static SoundCatalogue Load(const std::string& path);

    const SoundRecipe* Find(const std::string& name) const;

    struct Loaded {
        std::vector<AudioEffect> effects;
        AudioClip music;
    };
    // Every recipe's samples at one rate (effects in catalogue order), made apart from any backend so
    // that start-up can synthesize them on a worker thread while the window opens.
    struct Samples {
        int rate = 0;
        std::vector<std::vector<float>> effects;
        std::vector<float> music;
    };
    Samples Synthesize(int rate) const;

    // Registers the clips under their names at the backend's rate: from `samples` when they were made
    // at that rate, else synthesized here.
    Loaded Register(AudioBackend& backend, Samples samples) const;
    Loaded Register(AudioBackend& backend) const { return Register(backend, Samples()); }
};

}  // namespace td
