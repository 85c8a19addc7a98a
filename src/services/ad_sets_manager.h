#pragma once
// The cross-promotion's entries and clips: which promoted game's clip to show (least shown first),
// where its clip is (built into the game, or downloaded into the data folder), and which missing clip
// to fetch next. Clip names come from outside (the remote list), so only a bare file name ending in
// ".webm" is ever turned into a path.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace td {

class RemoteStorage;

struct SmallAdConfig {
    std::string adPlacement;
    float setPriority = 0.f;
    std::string smallAdName;
    std::string androidStoreURL;
    std::string iOSStoreURL;

    bool operator==(const SmallAdConfig& o) const = default;
    // The five values as one text: equal entries share it, whichever parse of the list they came from.
    std::string Key() const;
};

struct PendrixConfig {
    std::vector<SmallAdConfig> SmallAdsConfigs;
    // The JSON form {"SmallAdsConfigs": [{...}, ...]}; nothing (and a log line) when unreadable.
    static std::optional<PendrixConfig> Parse(const std::string& text);
};

// A bare clip name: ends in ".webm", no folder separators, no "..", no leading dot, no control bytes.
bool IsSafeClipName(const std::string& name);

class AdSetsManager {
  public:
    // `builtInFolder`: the clips shipped with the game; `downloadFolder`: where fetched clips land.
    AdSetsManager(std::string builtInFolder, std::string downloadFolder);

    // Looks at both folders again.
    void Rescan();
    bool IsAvailable(const std::string& smallAdName) const;
    // Where the clip plays from: the built-in one when both exist; empty when neither does.
    std::string PathFor(const std::string& smallAdName) const;
    // The entry to show for `placement` (empty matches every entry), least shown first, the lowest
    // priority among equals; counts the show.
    std::optional<SmallAdConfig> GetSmallAdConfig(const std::vector<SmallAdConfig>& list,
                                                  const std::string& placement);
    // Asks `storage` for the highest-priority entry whose clip is missing; at most one per call.
    // False when nothing is missing.
    bool DownloadSmallAdSet(const std::vector<SmallAdConfig>& list, RemoteStorage& storage);
    int ShowCount(const SmallAdConfig& entry) const;
    const std::string& downloadFolder() const { return downloadFolder_; }

  private:
    std::string builtInFolder_, downloadFolder_;
    std::vector<std::string> builtIn_, downloaded_;
    std::map<std::string, int> _smallSetsCounter;
};

}  // namespace td
