#pragma once
// The remote configuration service: fetch the server's values (with a cache expiry), read how the last
// fetch went, activate what was fetched, then look values up by key. Completions may arrive on a service
// thread. Backends: platform/local/ (a JSON file served as the server); the default is unreachable.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace td {

enum class LastFetchStatus { None, Pending, Success, Failure };

// A value as the service holds it: its text, converted on request. A conversion that does not fit the
// whole text gives nothing.
class RemoteValue {
  public:
    RemoteValue() = default;
    explicit RemoteValue(std::string text) : text_(std::move(text)) {}

    const std::string& StringValue() const { return text_; }
    std::optional<int64_t> LongValue() const {
        int64_t v = 0;
        auto [end, ec] = std::from_chars(text_.data(), text_.data() + text_.size(), v);
        if (ec != std::errc() || end != text_.data() + text_.size() || text_.empty()) return std::nullopt;
        return v;
    }
    // Finite numbers only: a NaN or infinite price or multiplier is no value.
    std::optional<double> DoubleValue() const {
        double v = 0;
        auto [end, ec] = std::from_chars(text_.data(), text_.data() + text_.size(), v);
        if (ec != std::errc() || end != text_.data() + text_.size() || text_.empty() || !std::isfinite(v))
            return std::nullopt;
        return v;
    }
    std::optional<bool> BooleanValue() const {
        std::string t = text_;
        std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
        if (t == "1" || t == "true" || t == "t" || t == "yes" || t == "y" || t == "on") return true;
        if (t == "0" || t == "false" || t == "f" || t == "no" || t == "n" || t == "off") return false;
        return std::nullopt;
    }

  private:
    std::string text_;
};

class RemoteConfigService {
  public:
    using Completion = std::function<void()>;
    virtual ~RemoteConfigService() = default;
    // Asks for the server's values; values cached for less than cacheExpiration are reused. The
    // completion runs once the fetch ended either way, possibly on another thread.
    virtual void FetchAsync(std::chrono::seconds cacheExpiration, Completion completion) = 0;
    virtual LastFetchStatus lastFetchStatus() const = 0;
    // Makes the fetched values the ones GetValue answers; true when anything was activated.
    virtual bool Activate() = 0;
    // The active value under key; nothing when the server has none.
    virtual std::optional<RemoteValue> GetValue(const std::string& key) const = 0;
};

// What the backends share: the status of the last fetch, and fetched values that wait until Activate
// makes them the ones GetValue answers. Safe to call from any thread.
class StagedRemoteConfig : public RemoteConfigService {
  public:
    LastFetchStatus lastFetchStatus() const override {
        std::lock_guard lock(mutex_);
        return status_;
    }
    bool Activate() override {
        std::lock_guard lock(mutex_);
        if (!hasFetched_) return false;
        const bool changed = active_ != fetched_;
        active_ = fetched_;
        return changed;
    }
    std::optional<RemoteValue> GetValue(const std::string& key) const override {
        std::lock_guard lock(mutex_);
        auto it = active_.find(key);
        if (it == active_.end()) return std::nullopt;
        return RemoteValue(it->second);
    }

  protected:
    void SetStatus(LastFetchStatus status) {
        std::lock_guard lock(mutex_);
        status_ = status;
    }
    void SetFetched(std::map<std::string, std::string> values) {
        std::lock_guard lock(mutex_);
        fetched_ = std::move(values);
        hasFetched_ = true;
    }

  private:
    mutable std::mutex mutex_;
    LastFetchStatus status_ = LastFetchStatus::None;
    std::map<std::string, std::string> fetched_;
    std::map<std::string, std::string> active_;
    bool hasFetched_ = false;
};

// No server to reach: every fetch fails at once.
class UnreachableRemoteConfig : public RemoteConfigService {
  public:
    void FetchAsync(std::chrono::seconds, Completion completion) override {
        status_ = LastFetchStatus::Failure;
        if (completion) completion();
    }
    LastFetchStatus lastFetchStatus() const override { return status_; }
    bool Activate() override { return false; }
    std::optional<RemoteValue> GetValue(const std::string&) const override { return std::nullopt; }

  private:
    LastFetchStatus status_ = LastFetchStatus::None;
};

}  // namespace td
