/*
 * Gives the program one static entry point to its stored values. Each call looks up the store
 * anew: the one given to Bind, or an in-memory one until then. Values written before Bind stay in
 * memory and are not carried over, so binding has to come before the first read or write that must
 * last.
 */
#include "foundation/data.h"

#include "platform/date_time.h"
#include "platform/headless/memory_preferences.h"
#include "platform/preferences.h"

namespace td {

namespace {
std::shared_ptr<PreferencesStore>& Bound() {
    static std::shared_ptr<PreferencesStore> store;
    return store;
}

// Until the program binds its store, values live in memory for this process so nothing crashes.
PreferencesStore& Fallback() {
    static MemoryPreferences store;
    return store;
}

PreferencesStore& Store() {
    auto& bound = Bound();
    return bound ? *bound : Fallback();
}

}  // namespace

// Must not run while a Transaction is open: that keeps a plain pointer to the store it began on,
// which this may release.
void Data::Bind(std::shared_ptr<PreferencesStore> store) {
    Bound() = std::move(store);
}

PreferencesStore* Data::store() {
    return &Store();
}

void Data::Set(const std::string& name, int32_t value) {
    Store().SetInt(name, value);
}
void Data::Set(const std::string& name, float value) {
    Store().SetFloat(name, value);
}
void Data::Set(const std::string& name, const std::string& value) {
    Store().SetString(name, value);
}
// Without this overload a text literal would pick the deleted bool one, as pointer to bool ranks
// above building a std::string.
void Data::Set(const std::string& name, const char* value) {
    if (!value) return;  // an absent value changes nothing
    Store().SetString(name, value);
}

std::string Data::GetString(const std::string& name, const std::string& defaultValue) {
    return Store().GetString(name).value_or(defaultValue);
}

int32_t Data::GetInt(const std::string& name, int32_t defaultValue) {
    return Store().GetInt(name).value_or(defaultValue);
}

float Data::GetFloat(const std::string& name, float defaultValue) {
    return Store().GetFloat(name).value_or(defaultValue);
}

DateTime Data::GetDateTime(const std::string& name, DateTime defaultValue) {
    std::string text = GetString(name, "");
    // A missing key reads as an empty text, so it ends here too.
    if (text.empty()) return defaultValue;
    DateTime parsed;
    // A text that is not a date and time reads like a missing one.
    if (!ParseDateTime(text, &parsed)) return defaultValue;
    return parsed;
}

void Data::SetDateTime(const std::string& name, DateTime value) {
    Set(name, FormatDateTime(value));
}

bool Data::KeyExists(const std::string& name) {
    return Store().HasKey(name);
}
void Data::DeleteKey(const std::string& name) {
    Store().DeleteKey(name);
}
void Data::Reset() {
    Store().DeleteAll();
}

// The store is held from start to end so that the commit reaches the one whose batch was begun.
Data::Transaction::Transaction(bool durable) : store_(&Store()), durable_(durable) {
    store_->BeginBatch();
}
Data::Transaction::~Transaction() {
    store_->CommitBatch(durable_);
}

std::string Data::FormatDateTime(DateTime value) {
    return FormatDateTimeText(value);
}
bool Data::ParseDateTime(const std::string& text, DateTime* out) {
    return ParseDateTimeText(text, out);
}
DateTime Data::MinDateTime() {
    return MinimumDateTime();
}

}  // namespace td
