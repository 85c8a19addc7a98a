#pragma once
// Addresses and keys of the outside services. Every one is empty unless set: the game points nowhere
// outside this machine by itself. Read from data/services.json, then a services.json in the data
// folder, then --services FILE, each overriding the one before key by key.
#include <map>
#include <string>
#include <vector>

namespace td {

class ServiceSettings {
  public:
    static constexpr const char* kFileName = "services.json";

    // The settings in force (empty values until Load).
    static const ServiceSettings& Current();
    // Reads the layers in order; a missing layer is skipped, a damaged one or a value that is not
    // text is ignored with a log line. Returns the result and makes it current.
    static const ServiceSettings& Load(const std::vector<std::string>& files);
    static void SetCurrent(ServiceSettings settings);

    // The value under key, or the empty text.
    const std::string& Get(const std::string& key) const;
    void Set(const std::string& key, std::string value) { values_[key] = std::move(value); }
    // Reads one file over these values; false when it could not be used.
    bool Overlay(const std::string& path);

    const std::string& remoteConfigUrl() const { return Get("remoteConfigUrl"); }
    const std::string& analyticsUrl() const { return Get("analyticsUrl"); }
    const std::string& attributionUrl() const { return Get("attributionUrl"); }
    const std::string& socialUrl() const { return Get("socialUrl"); }
    const std::string& connectivityUrl() const { return Get("connectivityUrl"); }
    const std::string& promoStorageUrl() const { return Get("promoStorageUrl"); }
    const std::string& privacyPolicyUrl() const { return Get("privacyPolicyUrl"); }
    const std::string& adsAppKey() const { return Get("adsAppKey"); }
    const std::string& attributionDevKey() const { return Get("attributionDevKey"); }
    const std::string& storeId() const { return Get("storeId"); }

  private:
    std::map<std::string, std::string> values_;
};

}  // namespace td
