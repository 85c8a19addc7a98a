/*
 * Chooses which promotion clip to show and which missing one to fetch, from a parsed JSON list and
 * the clip files found in two folders. GetSmallAdConfig and DownloadSmallAdSet rescan the folders
 * before they choose, while IsAvailable and PathFor answer from the last scan, so a clip that
 * lands later is unseen until the next Rescan. Names pass IsSafeClipName before they are joined to
 * a folder. Show counts live in memory only.
 */
#include "services/ad_sets_manager.h"

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/engine.h"
#include "services/remote_storage.h"

namespace td {

namespace {

// The error_code overloads keep a missing or unreadable folder from throwing; it simply yields no
// names.
std::vector<std::string> ClipsIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (IsSafeClipName(name) && it->is_regular_file(ec)) names.push_back(name);
    }
    return names;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A missing key and a value of another type both give empty text, so one odd field does not lose
// the whole entry.
std::string Text(const nlohmann::json& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// The 0x1f byte between fields keeps neighbours apart: without it "ab" + "c" and "a" + "bc" would
// share one show count.
std::string SmallAdConfig::Key() const {
    return adPlacement + "\x1f" + std::to_string(setPriority) + "\x1f" + smallAdName + "\x1f" +
           androidStoreURL + "\x1f" + iOSStoreURL;
}

bool IsSafeClipName(const std::string& name) {
    constexpr std::string_view ext = ".webm";
    // The test is case-sensitive, and the <= also refuses a bare ".webm", which has no name before
    // the ending.
    if (name.size() <= ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
        return false;
    if (name.front() == '.' || name.find("..") != std::string::npos) return false;
    // As unsigned char, bytes from 0x80 up (UTF-8 letters) do not turn negative and fall under the
    // 0x20 limit.
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
    return true;
}

std::optional<PendrixConfig> PendrixConfig::Parse(const std::string& text) {
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        Log::Warning("The promotion list is not a JSON object; it is not used");
        return std::nullopt;
    }
    PendrixConfig config;
    auto list = doc.find("SmallAdsConfigs");
    // An object without the list is still a valid, empty configuration; nullopt is kept for text
    // that is no JSON object.
    if (list == doc.end() || !list->is_array()) return config;
    for (const nlohmann::json& e : *list) {
        if (!e.is_object()) continue;
        SmallAdConfig c;
        c.adPlacement = Text(e, "adPlacement");
        if (auto p = e.find("setPriority"); p != e.end() && p->is_number()) c.setPriority = p->get<float>();
        c.smallAdName = Text(e, "smallAdName");
        c.androidStoreURL = Text(e, "androidStoreURL");
        c.iOSStoreURL = Text(e, "iOSStoreURL");
        config.SmallAdsConfigs.push_back(std::move(c));
    }
    return config;
}

AdSetsManager::AdSetsManager(std::string builtInFolder, std::string downloadFolder)
    : builtInFolder_(std::move(builtInFolder)), downloadFolder_(std::move(downloadFolder)) {}

void AdSetsManager::Rescan() {
    builtIn_ = ClipsIn(builtInFolder_);
    downloaded_ = ClipsIn(downloadFolder_);
}

bool AdSetsManager::IsAvailable(const std::string& name) const {
    return IsSafeClipName(name) && (Contains(builtIn_, name) || Contains(downloaded_, name));
}

std::string AdSetsManager::PathFor(const std::string& name) const {
    if (!IsSafeClipName(name)) return {};
    if (Contains(builtIn_, name)) return builtInFolder_ + "/" + name;
    if (Contains(downloaded_, name)) return downloadFolder_ + "/" + name;
    return {};
}

int AdSetsManager::ShowCount(const SmallAdConfig& entry) const {
    auto it = _smallSetsCounter.find(entry.Key());
    return it == _smallSetsCounter.end() ? 0 : it->second;
}

std::optional<SmallAdConfig> AdSetsManager::GetSmallAdConfig(const std::vector<SmallAdConfig>& list,
                                                             const std::string& placement) {
    Rescan();
    const SmallAdConfig* best = nullptr;
    for (const SmallAdConfig& c : list) {
        if (!IsSafeClipName(c.smallAdName)) {
            Log::Warning(Str("Promotion entry skipped: \"", c.smallAdName, "\" is not a clip name"));
            continue;
        }
        if (!IsAvailable(c.smallAdName) || (!placement.empty() && c.adPlacement != placement)) continue;
        // With counts 2, 1, 1 and priorities 0, 5, 3 the third entry wins: fewer shows first, then
        // the lower priority. The strict comparisons leave a full tie with the earlier entry.
        if (!best || ShowCount(c) < ShowCount(*best) ||
            (ShowCount(c) == ShowCount(*best) && c.setPriority < best->setPriority))
            best = &c;
    }
    if (!best) return std::nullopt;
    // The show is counted when the entry is handed out, so the next call already prefers another
    // one.
    ++_smallSetsCounter[best->Key()];
    return *best;
}

bool AdSetsManager::DownloadSmallAdSet(const std::vector<SmallAdConfig>& list, RemoteStorage& storage) {
    Rescan();
    std::vector<const SmallAdConfig*> sorted;
    for (const SmallAdConfig& c : list)
        if (IsSafeClipName(c.smallAdName)) sorted.push_back(&c);
    // Highest priority first, the reverse of the tie-break in GetSmallAdConfig; the stable sort
    // keeps list order among equals. The pointers refer into the caller's list.
    std::stable_sort(sorted.begin(), sorted.end(), [](const SmallAdConfig* a, const SmallAdConfig* b) {
        return a->setPriority > b->setPriority;
    });
    for (const SmallAdConfig* c : sorted) {
        if (IsAvailable(c->smallAdName)) continue;
        storage.Request(
            FileData{"PendrixAssets/smallAds/" + c->smallAdName, downloadFolder_ + "/" + c->smallAdName});
        // True means that a clip was requested, not that it has arrived.
        return true;
    }
    return false;
}

}  // namespace td
