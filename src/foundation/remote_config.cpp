/*
 * Holds the table of remote keys and turns a finished fetch into changed tuning values. A value
 * object starts from its default or from a copy stored on the device, and its constructor puts it
 * in the queue of its type. Start creates the values and runs the fetch coroutine; the service's
 * completion raises an atomic flag, Update sees it and calls FetchComplete, which activates the
 * fetched data and drains the queues. Stored copies, and remote numbers and texts, must pass their
 * key's rule, and a refused one leaves the current value standing. The queues hold bare pointers,
 * so a value has to unregister before it dies.
 */
#include "foundation/remote_config.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include "foundation/data.h"
#include "platform/preferences.h"
#include "services/analytics_manager.h"

namespace td {

namespace {
constexpr double kMaxCoins = 1000000;
constexpr double kMaxCount = 1000;

// The one table of remote keys. Prices and price factors stay above zero, rewards at or above zero, and
// no value lets a balance or a counter overflow.
const std::vector<RemoteKeyRule>& KeyTable() {
    // Columns: key, kind, default, persistent, min, max, min excluded. The ChestCooldown row, for
    // example, allows 0.5 and 720 but refuses 0. For texts the default column is unused, because
    // CreateValues passes their defaults itself.
    static const std::vector<RemoteKeyRule> table = {
        {"RoundTime", RemoteKind::Int, 60, false, 1, 3600},
        {"ChestCooldown", RemoteKind::Float, 4, false, 0, 720, true},
        {"PowerupCoinsPrice", RemoteKind::Int, 200, true, 1, kMaxCoins},
        {"PowerupAdQuantity", RemoteKind::Int, 3, true, 1, kMaxCount},
        {"PlayerKillGold", RemoteKind::Int, 10, true, 0, kMaxCoins},
        {"PropKillGold", RemoteKind::Int, 3, true, 0, kMaxCoins},
        {"CarCoinPriceMultipler", RemoteKind::Float, 1, true, 0, 100, true},
        {"CarAdPriceMultipler", RemoteKind::Float, 1, true, 0, 100, true},
        {"BowlerCoinPriceMultipler", RemoteKind::Float, 1, true, 0, 100, true},
        {"BowlerAdPriceMultipler", RemoteKind::Float, 1, true, 0, 100, true},
        {"MapPriceMultipler", RemoteKind::Float, 1, true, 0, 100, true},
        {"GreedyUnlockAds", RemoteKind::Int, 0, true, 0, 1},
        {"ConstAdAmounts", RemoteKind::Int, 0, true, 0, 1},
        {"IsRateUsEnabled", RemoteKind::Bool, 1, false, 0, 1},
        {"SmallPendrixEnabled", RemoteKind::Bool, 1, false, 0, 1},
        {"LargePendrixEnabled", RemoteKind::Bool, 1, false, 0, 1},
        {"LargePendrixAfterMatchCounter", RemoteKind::Int, 5, false, 1, kMaxCount},
        {"SmallAdFetchIOS", RemoteKind::Bool, 0, false, 0, 1},
        {"SmallAdFetchAndroid", RemoteKind::Bool, 0, false, 0, 1},
        {"LargePendrixSessionStartEnabled", RemoteKind::Bool, 1, false, 0, 1},
        {"LargePendrixAfterMatchFirstShow", RemoteKind::Int, 2, false, 0, kMaxCount},
        {"LargePendrixShowAfterClick", RemoteKind::Bool, 1, false, 0, 1},
        {"SmallPendrixShowAfterClick", RemoteKind::Bool, 1, false, 0, 1},
        {"RateUsNoURL", RemoteKind::Text, 0, false, 0, 2048},
        {"RateUsAppStoreURL", RemoteKind::Text, 0, false, 0, 2048},
        // Created by the shop and by the daily reward.
        {"CarAds", RemoteKind::Int, 5, true, 1, kMaxCount},
        {"BowlerAds", RemoteKind::Int, 5, true, 1, kMaxCount},
        {"DailyRewardCoins", RemoteKind::Int, 2500, true, 0, kMaxCoins},
    };
    return table;
}

// The rule of `name`; a key outside the table (a test's own) is held only to what its type can carry.
const RemoteKeyRule& RuleOf(const std::string& name, RemoteKind kind) {
    // A key found with another kind counts as not found: a float value named "RoundTime" would get
    // the wide float rule, not 1 to 3600.
    const RemoteKeyRule* rule = RemoteConfig::RuleFor(name);
    if (rule && rule->kind == kind) return *rule;
    // The fallback rules carry an empty key, which is how TableRule tells them from rows of the
    // table. They are static because callers receive a reference.
    static const RemoteKeyRule anyInt{"", RemoteKind::Int, 0, false, -2147483648.0, 2147483647.0};
    static const RemoteKeyRule anyFloat{"", RemoteKind::Float, 0, false, -3.4e38, 3.4e38};
    static const RemoteKeyRule anyBool{"", RemoteKind::Bool, 0, false, 0, 1};
    static const RemoteKeyRule anyText{"", RemoteKind::Text, 0, false, 0, 65536};
    switch (kind) {
        case RemoteKind::Int:
            return anyInt;
        case RemoteKind::Float:
            return anyFloat;
        case RemoteKind::Bool:
            return anyBool;
        case RemoteKind::Text:
            break;
    }
    return anyText;
}

std::string Shown(int32_t v) {
    return std::to_string(v);
}
std::string Shown(float v) {
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same float, so
    // 0.1f shows as "0.1". It also ignores the locale.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}
std::string Shown(bool v) {
    return v ? "True" : "False";
}
std::string Shown(const std::string& v) {
    // Keeps long texts from flooding the log: one of 100 bytes shows its first 40, followed by
    // "... (100 bytes)".
    return v.size() > 40 ? v.substr(0, 40) + "... (" + std::to_string(v.size()) + " bytes)" : v;
}

// What a rule measures: the number, or a text's length.
double Measure(int32_t v) {
    return v;
}
double Measure(float v) {
    // Widening a float to double is exact, so the range check sees precisely the number that is
    // kept.
    return v;
}
double Measure(bool v) {
    return v ? 1 : 0;
}
double Measure(const std::string& v) {
    return static_cast<double>(v.size());
}

// The stored copy of a persistent value, per type: nothing when the store holds another kind.
std::optional<int32_t> Load(const std::string& name, int32_t*) {
    // The unnamed pointer is never read. It only selects the overload, since functions cannot be
    // overloaded by return type alone; the constructor passes a typed null.
    return Data::store()->GetInt(name);
}
std::optional<float> Load(const std::string& name, float*) {
    return Data::store()->GetFloat(name);
}
std::optional<bool> Load(const std::string& name, bool*) {
    std::optional<int32_t> stored = Data::store()->GetInt(name);
    // Truth values are kept as the integers 0 and 1. Another number, such as 2, counts as a wrong
    // type, and the constructor then drops the key.
    if (!stored || (*stored != 0 && *stored != 1)) return std::nullopt;
    return *stored == 1;
}
std::optional<std::string> Load(const std::string& name, std::string*) {
    return Data::store()->GetString(name);
}
void Store(const std::string& name, int32_t value) {
    Data::Set(name, value);
}
void Store(const std::string& name, float value) {
    Data::Set(name, value);
}
void Store(const std::string& name, bool value) {
    // Written as an integer because the matching Load reads it back with GetInt.
    Data::Set(name, static_cast<int32_t>(value ? 1 : 0));
}
void Store(const std::string& name, const std::string& value) {
    Data::Set(name, value);
}

template <typename V>
void AddOnce(std::vector<V*>& list, V* value) {
    // Null is ignored, and a value registered twice stays in the queue once, so the read handles
    // it once.
    if (value && std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}
template <typename V>
void RemoveFrom(std::vector<V*>& list, const void* value) {
    // Compares addresses only and never dereferences, so it may be called from a destructor. A
    // pointer that is not in the list changes nothing.
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

std::shared_ptr<RemoteConfigService>& BoundService() {
    // Being local to the function, the pointer is created at first use and does not depend on the
    // order in which files initialize their statics. It starts non-null, and BindService keeps it
    // so.
    static std::shared_ptr<RemoteConfigService> service = std::make_shared<UnreachableRemoteConfig>();
    return service;
}

void MissingOnServer(const std::string& name, const char* type) {
    Log::Warning(Str("Remote config value \"", name, "\" is missing as ", type,
                     " on the remote service; it should be added there"));
}
}  // namespace

bool RemoteKeyRule::Allows(double value) const {
    // A text has only an upper bound, so the empty text passes.
    if (kind == RemoteKind::Text) return value <= max;
    // NaN and the infinities are refused before the bounds are looked at.
    if (!std::isfinite(value)) return false;
    // With (0, 100], 0 fails and 100 passes; with [1, 3600], both ends pass.
    return (minExclusive ? value > min : value >= min) && value <= max;
}

std::string RemoteKeyRule::RangeText() const {
    if (kind == RemoteKind::Text) return Str("at most ", max, " bytes");
    return Str(minExclusive ? "(" : "[", min, ", ", max, "]");
}

const std::vector<RemoteKeyRule>& RemoteConfig::Rules() {
    return KeyTable();
}

const RemoteKeyRule* RemoteConfig::RuleFor(std::string_view key) {
    // The returned pointer leads into the static table, so it stays valid and must not be freed.
    for (const RemoteKeyRule& rule : KeyTable())
        if (rule.key == key) return &rule;
    return nullptr;
}

namespace {
template <typename T>
constexpr RemoteKind KindOf() {
    if constexpr (std::is_same_v<T, int32_t>) return RemoteKind::Int;
    if constexpr (std::is_same_v<T, float>) return RemoteKind::Float;
    if constexpr (std::is_same_v<T, bool>) return RemoteKind::Bool;
    return RemoteKind::Text;
}

// Whether a value from outside lies in its key's range; one log line when it does not.
template <typename T>
bool Acceptable(const std::string& name, double measured, const std::string& shown, const T& kept) {
    // Changes nothing itself: on false the caller has to return without setting the value.
    // `measured` is compared, while `shown` and `kept` serve only the log line.
    const RemoteKeyRule& rule = RuleOf(name, KindOf<T>());
    if (rule.Allows(measured)) return true;
    Log::Warning(Str("Remote config value \"", name, "\" = ", shown, " is outside ", rule.RangeText(),
                     "; keeping ", Shown(kept)));
    return false;
}
}  // namespace

template <typename T>
RemoteConfigValue<T>::RemoteConfigValue(std::string name, T defaultValue, bool savePersistent)
    : Name(std::move(name)), SavePersistent(savePersistent), value_(std::move(defaultValue)) {
    // Without persistence or without a stored copy, the default given by the caller stands.
    if (!SavePersistent || !Data::KeyExists(Name)) return;
    // A copy stored by an older build that the rule now refuses would stay for good: it goes.
    std::optional<T> stored = Load(Name, static_cast<T*>(nullptr));
    // Example: a stored PowerupCoinsPrice of 0 lies outside [1, 1000000], so the value stays at
    // its default of 200 and the key is deleted.
    const RemoteKeyRule& rule = RuleOf(Name, KindOf<T>());
    if (stored && rule.Allows(Measure(*stored))) {
        value_ = *stored;
        return;
    }
    Log::Warning(Str("Remote config value \"", Name, "\" stored on this device ",
                     stored ? "as " + Shown(*stored) + " is outside " + rule.RangeText()
                            : std::string("is not of its type"),
                     "; dropped, using ", Shown(value_)));
    // SetValue never overwrites an existing key, so only with the key gone can a later remote
    // value be taken and stored.
    Data::DeleteKey(Name);
}

template <typename T>
void RemoteConfigValue<T>::SetValue(const T& value) {
    // The range is not checked here; callers do that before they set a value.
    if (!SavePersistent) {
        value_ = value;
        return;
    }
    // If the first launch receives 300 for a persistent price, 300 is stored. A later launch loads
    // 300 in the constructor, and a remote 400 then stops at this line.
    if (Data::KeyExists(Name)) return;
    value_ = value;
    Store(Name, value_);
}

// The header only declares the constructor and SetValue, so other files link against these four
// instantiations. A further type needs a line here, its own Load, Store, Measure and Shown, and a
// case in KindOf.
template class RemoteConfigValue<int32_t>;
template class RemoteConfigValue<float>;
template class RemoteConfigValue<bool>;
template class RemoteConfigValue<std::string>;

namespace {
const RemoteKeyRule& TableRule(const std::string& name, RemoteKind kind) {
    const RemoteKeyRule& rule = RuleOf(name, kind);
    // Only logs: the caller goes on with the fallback rule, which means a default of 0 and no
    // persistence.
    if (rule.key.empty()) Log::Error(Str("Remote config value \"", name, "\" is not in the key table"));
    return rule;
}
}  // namespace

// `name` is copied, not moved, into the delegated constructor because the sibling arguments read
// it too and their evaluation order is unspecified.
RemoteConfigInt::RemoteConfigInt(std::string name)
    : RemoteConfigInt(name, static_cast<int32_t>(TableRule(name, RemoteKind::Int).defaultValue),
                      TableRule(name, RemoteKind::Int).persistent) {}
RemoteConfigFloat::RemoteConfigFloat(std::string name)
    : RemoteConfigFloat(name, static_cast<float>(TableRule(name, RemoteKind::Float).defaultValue),
                        TableRule(name, RemoteKind::Float).persistent) {}
RemoteConfigBool::RemoteConfigBool(std::string name)
    : RemoteConfigBool(name, TableRule(name, RemoteKind::Bool).defaultValue != 0,
                       TableRule(name, RemoteKind::Bool).persistent) {}

RemoteConfigInt::RemoteConfigInt(std::string name, int32_t defaultValue, bool savePersistent)
    : RemoteConfigValue(std::move(name), defaultValue, savePersistent) {
    // Runs after the base constructor, so a stored copy is already in place when the value enters
    // the queue.
    RemoteConfig::UpdateValue(this);
}
RemoteConfigInt::~RemoteConfigInt() {
    // The queue holds a bare pointer to this object, which would dangle if the value died before
    // the read. After the read the queue is empty and the call finds nothing.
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
    // Gives an empty text if the conversion fails, where Shown gives "?".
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
    // Queues the value and changes nothing yet. A value created after a read waits, with its
    // default or stored copy, until ReadQueuedValues runs again.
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
    // The address does not tell the value's type, so all four queues are searched.
    RemoveFrom(ints, value);
    RemoveFrom(floats, value);
    RemoveFrom(bools, value);
    RemoveFrom(strings, value);
}

void RemoteConfig::BindService(std::shared_ptr<RemoteConfigService> service) {
    // Null binds the unreachable service, so service() can always dereference. A fetch already
    // under way keeps the service it started with.
    BoundService() = service ? std::move(service) : std::make_shared<UnreachableRemoteConfig>();
}

RemoteConfigService& RemoteConfig::service() {
    // The reference lasts only while something owns the service; a later BindService may release
    // it.
    return *BoundService();
}

void RemoteConfig::ResetStatics() {
    // One loop per value type, because an initializer list needs elements of a single type. Each
    // Reset destroys its value, which unregisters itself.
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
    // Drops what is still queued after the slots are empty: values owned elsewhere. They live on
    // but get no remote value unless registered again. The bound service is left as it is.
    ints.clear();
    floats.clear();
    bools.clear();
    strings.clear();
    RemoteConfigLoaded = false;
}

void RemoteConfig::CreateValues() {
    // Each key must match the table letter for letter, "Multipler" included; otherwise the value
    // falls back to 0. Some slots differ in name from their key: proposeRate, for instance, reads
    // "IsRateUsEnabled".
    roundTime.Create("RoundTime");
    chestCooldown.Create("ChestCooldown");
    powerupCoinsPrice.Create("PowerupCoinsPrice");
    powerupAdQuantity.Create("PowerupAdQuantity");
    playerKillGold.Create("PlayerKillGold");
    propKillGold.Create("PropKillGold");
    carCoinPriceMultipler.Create("CarCoinPriceMultipler");
    carAdPriceMultipler.Create("CarAdPriceMultipler");
    bowlerCoinPriceMultipler.Create("BowlerCoinPriceMultipler");
    bowlerAdPriceMultipler.Create("BowlerAdPriceMultipler");
    mapPriceMultipler.Create("MapPriceMultipler");
    greedyUnlockAds.Create("GreedyUnlockAds");
    constAdAmounts.Create("ConstAdAmounts");
    proposeRate.Create("IsRateUsEnabled");
    smallPendrixEnabled.Create("SmallPendrixEnabled");
    largePendrixEnabled.Create("LargePendrixEnabled");
    largePendrixCounter.Create("LargePendrixAfterMatchCounter");
    smallPendrixFetchIOS.Create("SmallAdFetchIOS");
    smallPendrixFetchAndroid.Create("SmallAdFetchAndroid");
    largePendrixSessionStartEnabled.Create("LargePendrixSessionStartEnabled");
    largePendrixAfterMatchFirstShow.Create("LargePendrixAfterMatchFirstShow");
    largePendrixShowAfterClick.Create("LargePendrixShowAfterClick");
    smallPendrixShowAfterClick.Create("SmallPendrixShowAfterClick");
    // The two addresses default to settings of the build.
    rateUsSupportURL.Create("RateUsNoURL", supportURL, false);
    // Text values have no one-argument constructor, so default and persistence are given here, and
    // the table adds only the length limit.
    rateUsAppStoreURL.Create("RateUsAppStoreURL", appStoreURL, false);
}

void RemoteConfig::Awake() {
    RegisterInstance();
}

void RemoteConfig::Start() {
    // A component that is not the registered instance neither creates values nor fetches.
    if (Instance != this) return;
    // Once per launch: a RemoteConfig in a later scene must not put applied values back to defaults.
    if (!roundTime.exists()) CreateValues();
    // Started after the values exist, so the queues are filled before a completion can be applied.
    StartCoroutine(FetchRoutine());
}

void RemoteConfig::Update() {
    // exchange reads and clears the flag in one step, so a completion that arrives just afterwards
    // is kept for the next frame.
    if (completionArrived_->exchange(false)) FetchComplete();
}

Routine RemoteConfig::FetchRoutine() {
    // Looks Instance up at every call, since the analytics component may appear or go away between
    // waits.
    auto ready = [] {
        AnalyticsManager* analytics = AnalyticsManager::Instance;
        return analytics && (analytics->analyticsInitialized || analytics->analyticsInitError);
    };
    // Waits at most 100 steps of 0.1 s, about ten seconds, and stops early when the analytics
    // succeed or fail.
    for (int step = 0; step < 100 && !ready(); ++step)
        co_await WaitForSeconds{0.1f};
    AnalyticsManager* analytics = AnalyticsManager::Instance;
    // Reached after a timeout as well as after an initialization error; both end without a fetch.
    if (!analytics || !analytics->analyticsInitialized) {
        Log::Info("Analytics are not ready: the remote configuration keeps its defaults");
        co_return;
    }
    // Tries up to three times. A success sets RemoteConfigLoaded and ends the loop, and if an
    // earlier component already applied the values, nothing is fetched.
    for (int attempt = 0; attempt < 3 && !RemoteConfigLoaded; ++attempt) {
        // Still true from the previous attempt; uncleared, it would end the wait below at once.
        fetchedCompleted = false;
        FetchDataAsync();
        // Only FetchComplete ends this wait, so the service must report failures through its
        // completion too.
        while (!fetchedCompleted)
            co_await WaitForSeconds{0.5f};
    }
}

void RemoteConfig::FetchDataAsync() {
    // Holding the service keeps it alive during the fetch and makes FetchComplete read from the
    // one that was asked, even if another is bound meanwhile.
    fetchingService_ = BoundService();
    // The completion may come from a service thread: it only raises the flag, Update applies it.
    std::shared_ptr<std::atomic<bool>> arrived = completionArrived_;
    // The callback owns a share of the flag and does not capture this, so it may still run after
    // the component is gone.
    fetchingService_->FetchAsync(std::chrono::seconds(0), [arrived] { arrived->store(true); });
}

void RemoteConfig::FetchComplete() {
    // The bound service stands in when no fetch was started by this component.
    RemoteConfigService& svc = fetchingService_ ? *fetchingService_ : service();
    if (svc.lastFetchStatus() == LastFetchStatus::Success) {
        svc.Activate();
        ReadQueuedValues();
        // Means that a read took place, not that every key was found or accepted.
        RemoteConfigLoaded = true;
    } else {
        Log::Info("The remote configuration could not be fetched");
    }
    // Set on failure too, since it releases FetchRoutine, which then decides by RemoteConfigLoaded
    // whether to try again.
    fetchedCompleted = true;
}

namespace {
// Gives each queued value what the service holds for it and empties the queue. `parse` reads the
// service's value as the type (nothing: the key is missing or of another type, logged as missing);
// `apply` checks and sets it.
template <typename V, typename Parse, typename Apply>
void ApplyEach(std::vector<V*>& queue, RemoteConfigService& svc, const char* type, Parse parse, Apply apply) {
    // `apply` must not create or destroy registered values: that would alter the queue during the
    // loop.
    for (V* value : queue) {
        std::optional<RemoteValue> raw = svc.GetValue(value->Name);
        auto parsed = raw ? parse(*raw) : std::nullopt;
        if (!parsed) {
            MissingOnServer(value->Name, type);
            continue;
        }
        apply(*value, *parsed, *raw);
    }
    // Missing and refused values leave the queue as well. After a failed fetch this code is not
    // reached, so the queues stay full for the next attempt.
    queue.clear();
}
}  // namespace

void RemoteConfig::ReadQueuedValues() {
    RemoteConfigService& svc = fetchingService_ ? *fetchingService_ : service();
    auto logApplied = [this](const std::string& name, const std::string& value) {
        if (debug) Log::Info(Str(name, " = ", value));
    };

    // Checking after the cut would let wrong numbers through: 4294967356 becomes 60 in 32 bits, a
    // valid RoundTime.
    ApplyEach(
        ints, svc, "an integer", [](const RemoteValue& raw) { return raw.LongValue(); },
        [](RemoteConfigInt& value, int64_t number, const RemoteValue&) {
            // The range applies to the service's own 64-bit number, before it is cut to 32 bits.
            if (!Acceptable(value.Name, static_cast<double>(number), std::to_string(number), value.Value()))
                return;
            value.SetValue(static_cast<int32_t>(number));  // integers are not written to the debug log
        });

    // The clamp comes before the cast because converting a double beyond float's range is
    // undefined behaviour. NaN passes through the clamp and is refused by the first check.
    ApplyEach(
        floats, svc, "a float", [](const RemoteValue& raw) { return raw.DoubleValue(); },
        [&](RemoteConfigFloat& value, double number, const RemoteValue& raw) {
            // Checked as the service's number and as the float it narrows to (a tiny positive factor
            // narrows to 0).
            const float narrowed =
                static_cast<float>(std::clamp(number, -double(std::numeric_limits<float>::max()),
                                              double(std::numeric_limits<float>::max())));
            // Both checks matter for a range of (0, 100]: 1e-50 passes as a double but narrows to
            // 0 and fails the second, while 100.000001 fails the first although it would narrow to
            // exactly 100.
            if (!Acceptable(value.Name, number, raw.StringValue(), value.Value()) ||
                !Acceptable(value.Name, double(narrowed), Shown(narrowed), value.Value()))
                return;
            value.SetValue(narrowed);
            // Logs the value now in force, which for a persistent key stored earlier is the stored
            // one, not the service's.
            logApplied(value.Name, value.ToString());
        });

    ApplyEach(
        bools, svc, "a truth value", [](const RemoteValue& raw) { return raw.BooleanValue(); },
        [&](RemoteConfigBool& value, bool truth, const RemoteValue&) {
            // Needs no range check, since true and false measure 1 and 0 and both are allowed.
            value.SetValue(truth);
            logApplied(value.Name, value.ToString());
        });

    // StringValue returns a plain text, so the wrapper only fits it to `parse`; a text counts as
    // missing only when the service has no value for the key.
    ApplyEach(
        strings, svc, "a text", [](const RemoteValue& raw) { return std::optional(raw.StringValue()); },
        [&](RemoteConfigString& value, const std::string& text, const RemoteValue&) {
            // An empty remote text passes the length limit and replaces the default.
            if (!Acceptable(value.Name, Measure(text), Shown(text), value.Value())) return;
            value.SetValue(text);
            logApplied(value.Name, value.ToString());
        });
}

}  // namespace td
