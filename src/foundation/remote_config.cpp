#include "foundation/remote_config.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "foundation/data.h"
#include "services/analytics_manager.h"

namespace td {

namespace {
// Reading and writing the stored copy of a persistent value, per type.
void Load(const std::string& name, int32_t* value) {
    *value = Data::GetInt(name, *value);
}
void Load(const std::string& name, float* value) {
    *value = Data::GetFloat(name, *value);
}
void Load(const std::string& name, bool* value) {
    *value = Data::GetInt(name, *value ? 1 : 0) == 1;
}
void Load(const std::string& name, std::string* value) {
    *value = Data::GetString(name, *value);
}
void Store(const std::string& name, int32_t value) {
    Data::Set(name, value);
}
void Store(const std::string& name, float value) {
    Data::Set(name, value);
}
void Store(const std::string& name, bool value) {
    Data::Set(name, static_cast<int32_t>(value ? 1 : 0));
}
void Store(const std::string& name, const std::string& value) {
    Data::Set(name, value);
}

template <typename V>
void AddOnce(std::vector<V*>& list, V* value) {
    if (value && std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}
template <typename V>
void RemoveFrom(std::vector<V*>& list, const void* value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

std::shared_ptr<RemoteConfigService>& BoundService() {
    static std::shared_ptr<RemoteConfigService> service = std::make_shared<UnreachableRemoteConfig>();
    return service;
}

void MissingOnServer(const std::string& name, const char* type) {
    Log::Warning(Str("Remote config value \"", name, "\" is missing as ", type,
                     " on the remote service; it should be added there"));
}
}  // namespace

template <typename T>
RemoteConfigValue<T>::RemoteConfigValue(std::string name, T defaultValue, bool savePersistent)
    : Name(std::move(name)), SavePersistent(savePersistent), value_(std::move(defaultValue)) {
    if (SavePersistent && Data::KeyExists(Name)) Load(Name, &value_);
}

template <typename T>
void RemoteConfigValue<T>::SetValue(const T& value) {
    if (!SavePersistent) {
        value_ = value;
        return;
    }
    if (Data::KeyExists(Name)) return;
    value_ = value;
    Store(Name, value_);
}

template class RemoteConfigValue<int32_t>;
template class RemoteConfigValue<float>;
template class RemoteConfigValue<bool>;
template class RemoteConfigValue<std::string>;

RemoteConfigInt::RemoteConfigInt(std::string name, int32_t defaultValue, bool savePersistent)
    : RemoteConfigValue(std::move(name), defaultValue, savePersistent) {
    RemoteConfig::UpdateValue(this);
}
RemoteConfigInt::~RemoteConfigInt() {
    RemoteConfig::Unregister(this);
}

RemoteConfigFloat::RemoteConfigFloat(std::string name, float defaultValue, bool savePersistent)
    : RemoteConfigValue(std::move(name), defaultValue, savePersistent) {
    RemoteConfig::UpdateValue(this);
}
RemoteConfigFloat::~RemoteConfigFloat() {
    RemoteConfig::Unregister(this);
}

std::string RemoteConfigFloat::ToString() const {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value_);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

RemoteConfigBool::RemoteConfigBool(std::string name, bool defaultValue, bool savePersistent)
    : RemoteConfigValue(std::move(name), defaultValue, savePersistent) {
    RemoteConfig::UpdateValue(this);
}
RemoteConfigBool::~RemoteConfigBool() {
    RemoteConfig::Unregister(this);
}

RemoteConfigString::RemoteConfigString(std::string name, std::string defaultValue, bool savePersistent)
    : RemoteConfigValue(std::move(name), std::move(defaultValue), savePersistent) {
    RemoteConfig::UpdateValue(this);
}
RemoteConfigString::~RemoteConfigString() {
    RemoteConfig::Unregister(this);
}

void RemoteConfig::UpdateValue(RemoteConfigInt* value) {
    AddOnce(ints, value);
}
void RemoteConfig::UpdateValue(RemoteConfigFloat* value) {
    AddOnce(floats, value);
}
void RemoteConfig::UpdateValue(RemoteConfigBool* value) {
    AddOnce(bools, value);
}
void RemoteConfig::UpdateValue(RemoteConfigString* value) {
    AddOnce(strings, value);
}

void RemoteConfig::Unregister(const void* value) {
    RemoveFrom(ints, value);
    RemoveFrom(floats, value);
    RemoveFrom(bools, value);
    RemoveFrom(strings, value);
}

void RemoteConfig::BindService(std::shared_ptr<RemoteConfigService> service) {
    BoundService() = service ? std::move(service) : std::make_shared<UnreachableRemoteConfig>();
}

RemoteConfigService& RemoteConfig::service() {
    return *BoundService();
}

void RemoteConfig::ResetStatics() {
    for (auto* slot :
         {&roundTime, &powerupCoinsPrice, &powerupAdQuantity, &playerKillGold, &propKillGold,
          &greedyUnlockAds, &constAdAmounts, &largePendrixCounter, &largePendrixAfterMatchFirstShow})
        slot->Reset();
    for (auto* slot : {&chestCooldown, &carCoinPriceMultipler, &carAdPriceMultipler,
                       &bowlerCoinPriceMultipler, &bowlerAdPriceMultipler, &mapPriceMultipler})
        slot->Reset();
    for (auto* slot : {&proposeRate, &smallPendrixEnabled, &largePendrixEnabled, &smallPendrixFetchIOS,
                       &smallPendrixFetchAndroid, &largePendrixSessionStartEnabled,
                       &largePendrixShowAfterClick, &smallPendrixShowAfterClick})
        slot->Reset();
    rateUsSupportURL.Reset();
    rateUsAppStoreURL.Reset();
    ints.clear();
    floats.clear();
    bools.clear();
    strings.clear();
    RemoteConfigLoaded = false;
}

void RemoteConfig::CreateValues() {
    roundTime.Create("RoundTime", 60, false).SetAllowedRange(kMinRoundTime, kMaxRoundTime);
    chestCooldown.Create("ChestCooldown", 4.f, false);
    powerupCoinsPrice.Create("PowerupCoinsPrice", 200, true).SetAllowedRange(0, kMaxCoinValue);
    powerupAdQuantity.Create("PowerupAdQuantity", 3, true).SetAllowedRange(0, kMaxPowerupAdQuantity);
    playerKillGold.Create("PlayerKillGold", 10, true).SetAllowedRange(0, kMaxCoinValue);
    propKillGold.Create("PropKillGold", 3, true).SetAllowedRange(0, kMaxCoinValue);
    carCoinPriceMultipler.Create("CarCoinPriceMultipler", 1.f, true);
    carAdPriceMultipler.Create("CarAdPriceMultipler", 1.f, true);
    bowlerCoinPriceMultipler.Create("BowlerCoinPriceMultipler", 1.f, true);
    bowlerAdPriceMultipler.Create("BowlerAdPriceMultipler", 1.f, true);
    mapPriceMultipler.Create("MapPriceMultipler", 1.f, true);
    greedyUnlockAds.Create("GreedyUnlockAds", 0, true);
    constAdAmounts.Create("ConstAdAmounts", 0, true);
    proposeRate.Create("IsRateUsEnabled", true, false);
    smallPendrixEnabled.Create("SmallPendrixEnabled", true, false);
    largePendrixEnabled.Create("LargePendrixEnabled", true, false);
    largePendrixCounter.Create("LargePendrixAfterMatchCounter", 5, false);
    smallPendrixFetchIOS.Create("SmallAdFetchIOS", false, false);
    smallPendrixFetchAndroid.Create("SmallAdFetchAndroid", false, false);
    largePendrixSessionStartEnabled.Create("LargePendrixSessionStartEnabled", true, false);
    largePendrixAfterMatchFirstShow.Create("LargePendrixAfterMatchFirstShow", 2, false);
    largePendrixShowAfterClick.Create("LargePendrixShowAfterClick", true, false);
    smallPendrixShowAfterClick.Create("SmallPendrixShowAfterClick", true, false);
    rateUsSupportURL.Create("RateUsNoURL", supportURL, false);
    rateUsAppStoreURL.Create("RateUsAppStoreURL", appStoreURL, false);
}

void RemoteConfig::Awake() {
    RegisterInstance();
}

void RemoteConfig::Start() {
    if (Instance != this) return;
    // Once per launch: a RemoteConfig in a later scene must not put applied values back to defaults.
    if (!roundTime.exists()) CreateValues();
    StartCoroutine(FetchRoutine());
}

void RemoteConfig::Update() {
    if (completionArrived_->exchange(false)) FetchComplete();
}

Routine RemoteConfig::FetchRoutine() {
    auto ready = [] {
        AnalyticsManager* analytics = AnalyticsManager::Instance;
        return analytics && (analytics->analyticsInitialized || analytics->analyticsInitError);
    };
    for (int step = 0; step < 100 && !ready(); ++step)
        co_await WaitForSeconds{0.1f};
    AnalyticsManager* analytics = AnalyticsManager::Instance;
    if (!analytics || !analytics->analyticsInitialized) {
        Log::Info("Analytics are not ready: the remote configuration keeps its defaults");
        co_return;
    }
    for (int attempt = 0; attempt < 3 && !RemoteConfigLoaded; ++attempt) {
        fetchedCompleted = false;
        FetchDataAsync();
        while (!fetchedCompleted)
            co_await WaitForSeconds{0.5f};
    }
}

void RemoteConfig::FetchDataAsync() {
    fetchingService_ = BoundService();
    // The completion may come from a service thread: it only raises the flag, Update applies it.
    std::shared_ptr<std::atomic<bool>> arrived = completionArrived_;
    fetchingService_->FetchAsync(std::chrono::seconds(0), [arrived] { arrived->store(true); });
}

void RemoteConfig::FetchComplete() {
    RemoteConfigService& svc = fetchingService_ ? *fetchingService_ : service();
    if (svc.lastFetchStatus() == LastFetchStatus::Success) {
        svc.Activate();
        ReadQueuedValues();
        RemoteConfigLoaded = true;
    } else {
        Log::Info("The remote configuration could not be fetched");
    }
    fetchedCompleted = true;
}

void RemoteConfig::ReadQueuedValues() {
    RemoteConfigService& svc = fetchingService_ ? *fetchingService_ : service();
    auto logApplied = [this](const std::string& name, const std::string& value) {
        if (debug) Log::Info(Str(name, " = ", value));
    };

    for (RemoteConfigInt* value : ints) {
        std::optional<RemoteValue> raw = svc.GetValue(value->Name);
        std::optional<int64_t> number = raw ? raw->LongValue() : std::nullopt;
        if (!number) {
            MissingOnServer(value->Name, "an integer");
            continue;
        }
        auto cut = static_cast<int32_t>(*number);  // the service's 64-bit number, cut to 32 bits
        if (!value->Allows(cut)) {
            Log::Warning(Str("Remote config value \"", value->Name, "\" = ", cut, " is outside ",
                             value->allowedRange()->first, "..", value->allowedRange()->second, "; keeping ",
                             value->Value()));
            continue;
        }
        value->SetValue(cut);  // integers are not written to the debug log
    }
    ints.clear();

    for (RemoteConfigFloat* value : floats) {
        std::optional<RemoteValue> raw = svc.GetValue(value->Name);
        std::optional<double> number = raw ? raw->DoubleValue() : std::nullopt;
        auto narrowed = number ? static_cast<float>(*number) : 0.f;
        if (!number || !std::isfinite(narrowed)) {
            MissingOnServer(value->Name, "a float");
            continue;
        }
        value->SetValue(narrowed);
        logApplied(value->Name, value->ToString());
    }
    floats.clear();

    for (RemoteConfigBool* value : bools) {
        std::optional<RemoteValue> raw = svc.GetValue(value->Name);
        std::optional<bool> truth = raw ? raw->BooleanValue() : std::nullopt;
        if (!truth) {
            MissingOnServer(value->Name, "a truth value");
            continue;
        }
        value->SetValue(*truth);
        logApplied(value->Name, value->ToString());
    }
    bools.clear();

    for (RemoteConfigString* value : strings) {
        std::optional<RemoteValue> raw = svc.GetValue(value->Name);
        if (!raw) {
            MissingOnServer(value->Name, "a text");
            continue;
        }
        value->SetValue(raw->StringValue());
        logApplied(value->Name, value->ToString());
    }
    strings.clear();
}

}  // namespace td
