#include "foundation/data.h"

#include <cstdio>

#include "platform/headless/memory_preferences.h"
#include "platform/preferences.h"

namespace td {

namespace {
using namespace std::chrono;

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

// The whole seconds a time point can hold (about 1677 to 2262 with nanosecond ticks).
int64_t MinSeconds() {
    return ceil<seconds>(system_clock::time_point::min()).time_since_epoch().count();
}
int64_t MaxSeconds() {
    return floor<seconds>(system_clock::time_point::max()).time_since_epoch().count();
}

bool Digits(const std::string& text, size_t from, size_t count, int* out) {
    int value = 0;
    for (size_t i = from; i < from + count; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    *out = value;
    return true;
}
}  // namespace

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

std::string Data::FormatDateTime(DateTime value) {
    auto secs = floor<seconds>(value);
    auto day = floor<days>(secs);
    year_month_day ymd{sys_days{day}};
    hh_mm_ss<seconds> hms{secs - day};
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), int(hms.hours().count()), int(hms.minutes().count()),
                  int(hms.seconds().count()));
    return text;
}

bool Data::ParseDateTime(const std::string& text, DateTime* out) {
    // Exactly "yyyy-MM-dd HH:mm:ss".
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':')
        return false;
    int y, mo, d, h, mi, s;
    if (!Digits(text, 0, 4, &y) || !Digits(text, 5, 2, &mo) || !Digits(text, 8, 2, &d) ||
        !Digits(text, 11, 2, &h) || !Digits(text, 14, 2, &mi) || !Digits(text, 17, 2, &s))
        return false;
    if (h > 23 || mi > 59 || s > 59) return false;
    year_month_day ymd{year{y}, month{unsigned(mo)}, day{unsigned(d)}};
    if (!ymd.ok()) return false;
    int64_t total = int64_t(sys_days{ymd}.time_since_epoch().count()) * 86400 + h * 3600 + mi * 60 + s;
    if (total < MinSeconds() || total > MaxSeconds()) return false;
    if (out) *out = DateTime{duration_cast<system_clock::duration>(seconds{total})};
    return true;
}

DateTime Data::MinDateTime() {
    return DateTime{duration_cast<system_clock::duration>(seconds{MinSeconds()})};
}

}  // namespace td
