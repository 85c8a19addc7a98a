#pragma once
// The effect catalogue from data/effects.json: each effect becomes a template ("effect.<name>") of an
// object with particle systems, and an entry for the particle manager.
#include <string>
#include <vector>

#include "presentation/particle_manager.h"

namespace td {

// A missing or damaged file gives a log line and an empty catalogue; a bad entry is skipped.
std::vector<ParticleTemplate> LoadEffectCatalogue(const std::string& path);
// The same from JSON text (tests, fuzzing).
std::vector<ParticleTemplate> ParseEffectCatalogue(const std::string& text, const std::string& source);
// Registers the floating-text template ("textFloat") used for coin texts.
void RegisterTextFloatTemplate();

}  // namespace td
