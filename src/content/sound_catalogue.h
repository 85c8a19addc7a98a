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
    // Synthesizes every recipe at the backend's rate and registers the clips under their names.
    Loaded Register(AudioBackend& backend) const;
};

}  // namespace td
