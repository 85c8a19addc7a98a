#pragma once
// The one text form of a date and time that every store writes: "yyyy-MM-dd HH:mm:ss" in UTC, the same
// on every machine and in every language setting.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace td {

using DateTime = std::chrono::system_clock::time_point;

namespace date_time_detail {
inline int64_t MinSeconds() {
    using namespace std::chrono;
    return ceil<seconds>(system_clock::time_point::min()).time_since_epoch().count();
}
inline int64_t MaxSeconds() {
    using namespace std::chrono;
    return floor<seconds>(system_clock::time_point::max()).time_since_epoch().count();
}
inline bool Digits(const std::string& text, size_t from, size_t count, int* out) {
    int value = 0;
    for (size_t i = from; i < from + count; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    *out = value;
    return true;
}
}  // namespace date_time_detail

// The earliest whole second a DateTime holds (in 1677 with nanosecond ticks): "never" for the game.
inline DateTime MinimumDateTime() {
    using namespace std::chrono;
    return DateTime{duration_cast<system_clock::duration>(seconds{date_time_detail::MinSeconds()})};
}

// Whole seconds; the fraction is dropped.
inline std::string FormatDateTimeText(DateTime value) {
    using namespace std::chrono;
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

// Exactly "yyyy-MM-dd HH:mm:ss" of a real calendar moment a DateTime can hold; anything else is refused.
inline bool ParseDateTimeText(const std::string& text, DateTime* out) {
    using namespace std::chrono;
    using date_time_detail::Digits;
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
    if (total < date_time_detail::MinSeconds() || total > date_time_detail::MaxSeconds()) return false;
    if (out) *out = DateTime{duration_cast<system_clock::duration>(seconds{total})};
    return true;
}

}  // namespace td
