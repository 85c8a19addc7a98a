#pragma once
// One arena of the catalogue. Its availability and "played" mark live in the key-value store under the
// arena's code.
#include <string>

#include "platform/engine.h"

namespace td {

struct Map {
    int index = 0;
    std::string displayName;
    std::string mapCode;
    // Template name of the arena model that is placed.
    std::string mapModel;
    // The template of the arena's picture-only model, which the selector renders into its picture.
    std::string mapPreview;
    // The arena's ground colour: it stands in for the picture where none is rendered (a reward's
    // tile, an arena without a picture model).
    Color previewColor{1.f, 1.f, 1.f, 1.f};
    int minLevel = 0;
    float startKillZoneSize = 15.f;
    int defaultPriceCoins = 0;

    // floor(mapPriceMultipler x defaultPriceCoins), the multiplier a remote value (1 before remote
    // configuration starts); -1 hides the buy button.
    int PriceCoins() const;
    // "map_purchased@" + code; missing: only the first arena of the catalogue is available.
    bool IsAvalible() const;
    void SetIsAvalible(bool value) const;
    // "mapPlayed." + code; missing: only "map01" counts as played.
    bool WasPlayed() const;
    void SetWasPlayed(bool value) const;
};

}  // namespace td
