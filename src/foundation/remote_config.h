#pragma once
// Remote configuration: tuning values with built-in defaults that the remote service may override once
// per launch. Each value is a small typed object; persistent ones keep the first remote value they get
// on the device for good (through Data), the others take the remote value anew at every launch.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/remote_config.h"

namespace td {

// The rule of one remote key: its type, default, persistence and the range a value from outside (the
// remote service, or a copy an older build stored) must lie in. Ranges keep every price above zero,
// every reward at or above zero and every count within what its counter can hold.
enum class RemoteKind { Int, Float, Bool, Text };
struct RemoteKeyRule {
    std::string_view key;
    RemoteKind kind;
    double defaultValue;  // numbers and truth values (0 or 1); a text's default is a setting
    bool persistent;
    double min;  // texts: unused
    double max;  // texts: the longest text in bytes
    bool minExclusive = false;
    // Whether `value` is inside [min, max] (or (min, max]).
    bool Allows(double value) const;
    // "[1, 3600]" or "(0, 100]".
    std::string RangeText() const;
};

// What the four value types share: the key, the current value, and whether it is kept on the device.
template <typename T>
class RemoteConfigValue {
  public:
    using ValueType = T;

    const std::string Name;
    const bool SavePersistent;

    RemoteConfigValue(const RemoteConfigValue&) = delete;
    RemoteConfigValue& operator=(const RemoteConfigValue&) = delete;

    const T& Value() const { return value_; }
    // Not persistent: replaces the value. Persistent: a value already stored under Name wins and
    // nothing changes; otherwise the value is replaced and stored.
    void SetValue(const T& value);
    operator T() const { return value_; }  // NOLINT(google-explicit-constructor): read like the plain value

  protected:
    RemoteConfigValue(std::string name, T defaultValue, bool savePersistent);
    ~RemoteConfigValue() = default;

    T value_;
};

// The values take their type's rule from the key table by name; the one-argument form also takes the
// default and the persistence from it.
class RemoteConfigInt : public RemoteConfigValue<int32_t> {
  public:
    explicit RemoteConfigInt(std::string name);
    RemoteConfigInt(std::string name, int32_t defaultValue, bool savePersistent);
    ~RemoteConfigInt();
    std::string ToString() const { return std::to_string(value_); }
};

class RemoteConfigFloat : public RemoteConfigValue<float> {
  public:
    explicit RemoteConfigFloat(std::string name);
    RemoteConfigFloat(std::string name, float defaultValue, bool savePersistent);
    ~RemoteConfigFloat();
    std::string ToString() const;
};

class RemoteConfigBool : public RemoteConfigValue<bool> {
  public:
    explicit RemoteConfigBool(std::string name);
    RemoteConfigBool(std::string name, bool defaultValue, bool savePersistent);
    ~RemoteConfigBool();
    std::string ToString() const { return value_ ? "True" : "False"; }
};

class RemoteConfigString : public RemoteConfigValue<std::string> {
  public:
    RemoteConfigString(std::string name, std::string defaultValue, bool savePersistent);
    ~RemoteConfigString();
    const std::string& ToString() const { return value_; }
};

// A static value field of RemoteConfig: absent until the component starts, and read as 0, 0.0, false
// or the empty text while absent.
template <typename V>
class RemoteConfigSlot {
  public:
    using ValueType = typename V::ValueType;

    ValueType Value() const { return value_ ? ValueType(value_->Value()) : ValueType{}; }
    operator ValueType() const { return Value(); }  // NOLINT(google-explicit-constructor)
    V* get() const { return value_.get(); }
    V* operator->() const { return value_.get(); }
    bool exists() const { return value_ != nullptr; }

    template <typename... Args>
    V& Create(Args&&... args) {
        value_.reset();  // the old value leaves the registration list first
        value_ = std::make_unique<V>(std::forward<Args>(args)...);
        return *value_;
    }
    void Reset() { value_.reset(); }

  private:
    std::unique_ptr<V> value_;
};

class RemoteConfig : public SingletonComponent<RemoteConfig> {
  public:
    static inline RemoteConfigSlot<RemoteConfigInt> roundTime;
    static inline RemoteConfigSlot<RemoteConfigFloat> chestCooldown;
    static inline RemoteConfigSlot<RemoteConfigInt> powerupCoinsPrice;
    static inline RemoteConfigSlot<RemoteConfigInt> powerupAdQuantity;
    static inline RemoteConfigSlot<RemoteConfigInt> playerKillGold;
    static inline RemoteConfigSlot<RemoteConfigInt> propKillGold;
    static inline RemoteConfigSlot<RemoteConfigFloat> carCoinPriceMultipler;
    static inline RemoteConfigSlot<RemoteConfigFloat> carAdPriceMultipler;
    static inline RemoteConfigSlot<RemoteConfigFloat> bowlerCoinPriceMultipler;
    static inline RemoteConfigSlot<RemoteConfigFloat> bowlerAdPriceMultipler;
    static inline RemoteConfigSlot<RemoteConfigFloat> mapPriceMultipler;
    static inline RemoteConfigSlot<RemoteConfigInt> greedyUnlockAds;
    static inline RemoteConfigSlot<RemoteConfigInt> constAdAmounts;
    static inline RemoteConfigSlot<RemoteConfigBool> proposeRate;
    static inline RemoteConfigSlot<RemoteConfigBool> smallPendrixEnabled;
    static inline RemoteConfigSlot<RemoteConfigBool> largePendrixEnabled;
    static inline RemoteConfigSlot<RemoteConfigInt> largePendrixCounter;
    static inline RemoteConfigSlot<RemoteConfigBool> smallPendrixFetchIOS;
    static inline RemoteConfigSlot<RemoteConfigBool> smallPendrixFetchAndroid;
    static inline RemoteConfigSlot<RemoteConfigBool> largePendrixSessionStartEnabled;
    static inline RemoteConfigSlot<RemoteConfigInt> largePendrixAfterMatchFirstShow;
    static inline RemoteConfigSlot<RemoteConfigBool> largePendrixShowAfterClick;
    static inline RemoteConfigSlot<RemoteConfigBool> smallPendrixShowAfterClick;
    static inline RemoteConfigSlot<RemoteConfigString> rateUsSupportURL;
    static inline RemoteConfigSlot<RemoteConfigString> rateUsAppStoreURL;

    // Whether remote values were applied in this launch.
    static inline bool RemoteConfigLoaded = false;

    // Values waiting for the remote read, one list per type. The lists are never destroyed: the
    // static value slots unregister from them during exit, in no fixed order.
    static inline std::vector<RemoteConfigInt*>& ints = *new std::vector<RemoteConfigInt*>();
    static inline std::vector<RemoteConfigFloat*>& floats = *new std::vector<RemoteConfigFloat*>();
    static inline std::vector<RemoteConfigBool*>& bools = *new std::vector<RemoteConfigBool*>();
    static inline std::vector<RemoteConfigString*>& strings = *new std::vector<RemoteConfigString*>();

    // Every remote key the game reads, with its rule; the rule of `key`, or null for a key not in it.
    static const std::vector<RemoteKeyRule>& Rules();
    static const RemoteKeyRule* RuleFor(std::string_view key);

    bool fetchedCompleted = false;
    bool debug = false;  // log every applied value
    // Settings: the defaults of the two rate-us addresses.
    std::string supportURL;
    std::string appStoreURL;

    static void UpdateValue(RemoteConfigInt* value);
    static void UpdateValue(RemoteConfigFloat* value);
    static void UpdateValue(RemoteConfigBool* value);
    static void UpdateValue(RemoteConfigString* value);
    // Called by a value that goes away before the read.
    static void Unregister(const void* value);

    // The service the fetch asks; unreachable until the program binds one.
    static void BindService(std::shared_ptr<RemoteConfigService> service);
    static RemoteConfigService& service();

    // Forgets every value, registration and the loaded flag: the state of a fresh launch.
    static void ResetStatics();

    // Asks the service to fetch with a cache expiry of zero; the completion is applied on the main
    // thread by FetchComplete.
    void FetchDataAsync();
    void FetchComplete();
    void ReadQueuedValues();

    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    Routine FetchRoutine();
    void CreateValues();

    // Set by a completion on whatever thread it arrives; read by Update.
    std::shared_ptr<std::atomic<bool>> completionArrived_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<RemoteConfigService> fetchingService_;
};

}  // namespace td
