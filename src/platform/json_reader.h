#pragma once
// The one reader of JSON from outside the program (data files, layouts, remote values, documents): text
// nested deeper than kMaxDepth or larger than kMaxBytes is refused before it is parsed, so no hostile
// file can exhaust the stack or the memory. Records are read by declaration: a record lists its fields
// once with TD_JSON_FIELDS, and each field keeps its default (with one log line naming the file and the
// key) when the file's value is missing, of the wrong kind or does not fit.
#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/math.h"

namespace td::json_reader {

using Json = nlohmann::json;

// Deeper than any file of ours; far from what the parser and the value's recursive walks can afford.
inline constexpr int kMaxDepth = 64;
// The largest data file is a few tens of kilobytes, a document a few hundred.
inline constexpr std::size_t kMaxBytes = 8u << 20;

// The deepest nesting of arrays and objects in `text`, outside strings; counting stops past `limit`.
int NestingDepth(std::string_view text, int limit = kMaxDepth);

// The parsed text, or nothing with the reason ("larger than ...", "nested deeper than ...", "not valid
// JSON") in `why`.
std::optional<Json> Parse(std::string_view text, std::string* why = nullptr,
                          std::size_t maxBytes = kMaxBytes);

enum class ReadStatus { Read, Missing, Refused };
struct FileRead {
    ReadStatus status = ReadStatus::Missing;
    Json value;
    std::string why;  // for Missing and Refused
};
// The file at `path` read and parsed under the limits, without logging.
FileRead ReadFile(const std::string& path, std::size_t maxBytes = kMaxBytes);

// The file as a JSON object, or nothing with one log line naming the file ("Catalogue file missing:
// PATH" or "Catalogue file damaged: PATH (why)"): every data file is an object of named parts.
std::optional<Json> ReadObjectFile(const std::string& path);

// Names the file being read, for the log lines of the field readers below, while it lives (an empty
// name keeps the outer one).
class FileScope {
  public:
    explicit FileScope(std::string file);
    ~FileScope();
    FileScope(const FileScope&) = delete;
    FileScope& operator=(const FileScope&) = delete;
    // How many values were refused (and logged) while this scope lived.
    int problems() const;

  private:
    std::string previous_;
    int problemsAtStart_ = 0;
};

// One log line: "Data file FILE: KEY has the wrong type|is out of range; using the default", with the
// key's full path inside the file ("body.mass").
void ReportBadValue(const char* key, const std::string& problem);
// The same line with the reader's own ending ("Data file FILE: KEY PROBLEM"), for a value that is
// skipped rather than replaced by a default.
void ReportProblem(const char* key, const std::string& problem);

namespace detail {
// Key path of the record being read, for the log line.
void PushKey(const char* key);
void PopKey();
}  // namespace detail

// Adds a part to the key path of the log lines while it lives: the name of a nested element, say.
class KeyScope {
  public:
    explicit KeyScope(std::string key) : key_(std::move(key)) { detail::PushKey(key_.c_str()); }
    ~KeyScope() { detail::PopKey(); }
    KeyScope(const KeyScope&) = delete;
    KeyScope& operator=(const KeyScope&) = delete;

  private:
    std::string key_;
};

// Conversions that refuse instead of throwing or converting wildly. Each returns false, leaving `out`
// alone, when the value is of the wrong kind.
bool ReadValue(const Json& j, bool& out);
bool ReadValue(const Json& j, std::string& out);
bool ReadValue(const Json& j, Vector2& out);
bool ReadValue(const Json& j, Vector3& out);
// "#RRGGBB", "RRGGBB", "#RRGGBBAA", [r, g, b] or [r, g, b, a] (components from 0 to 1).
bool ReadValue(const Json& j, Color& out);
// The colour of six or eight hexadecimal digits ("RRGGBB", "RRGGBBAA", no '#'), or nothing.
std::optional<Color> HexColor(std::string_view digits);

// An enumeration's names, declared once with TD_JSON_ENUM, serve both ways: reading a value by name
// and naming a value in files, logs and reports.
template <typename E>
concept NamedEnum = requires(E e) {
    { TdJsonEnumNames(e) } -> std::convertible_to<std::span<const std::pair<const char*, E>>>;
};

// The value of that name, or nothing when the enumeration has no such name.
template <NamedEnum E>
std::optional<E> EnumValue(std::string_view name) {
    for (const auto& [n, value] : TdJsonEnumNames(E{}))
        if (n == name) return value;
    return std::nullopt;
}

// The name of the value, or `fallback` for a value without one.
template <NamedEnum E>
const char* EnumName(E value, const char* fallback = "?") {
    for (const auto& [name, v] : TdJsonEnumNames(value))
        if (v == value) return name;
    return fallback;
}

// An enumeration read by name.
template <NamedEnum E>
bool ReadValue(const Json& j, E& out) {
    if (!j.is_string()) return false;
    const std::optional<E> value = EnumValue<E>(j.get_ref<const std::string&>());
    if (!value) return false;
    out = *value;
    return true;
}

// Numbers: a value that does not fit the field (a fraction or 1e30 for a whole number, a float out of
// range, NaN) is refused.
template <typename T>
requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) bool ReadValue(const Json& j, T& out) {
    if (!j.is_number()) return false;
    if constexpr (std::is_integral_v<T>) {
        if (j.is_number_integer()) {
            if (j.is_number_unsigned()) {
                const auto v = j.get<std::uint64_t>();
                if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
                out = static_cast<T>(v);
                return true;
            }
            const auto v = j.get<std::int64_t>();
            if constexpr (std::is_unsigned_v<T>) {
                if (v < 0) return false;
            }
            if (v < static_cast<std::int64_t>(std::numeric_limits<T>::lowest()) ||
                (v > 0 &&
                 static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
                return false;
            out = static_cast<T>(v);
            return true;
        }
        const double d = j.get<double>();
        if (!std::isfinite(d) || d != std::floor(d) ||
            d < static_cast<double>(std::numeric_limits<T>::lowest()) ||
            d > static_cast<double>(std::numeric_limits<T>::max()))
            return false;
        out = static_cast<T>(d);
        return true;
    } else {
        const double d = j.get<double>();
        if (!std::isfinite(d) || d < static_cast<double>(std::numeric_limits<T>::lowest()) ||
            d > static_cast<double>(std::numeric_limits<T>::max()))
            return false;
        out = static_cast<T>(d);
        return true;
    }
}

// A list: entries of the wrong kind are skipped (with a log line), the rest kept.
template <typename T>
bool ReadValue(const Json& j, std::vector<T>& out);

// Exactly N values, each of which fits.
template <typename T, std::size_t N>
bool ReadValue(const Json& j, std::array<T, N>& out) {
    if (!j.is_array() || j.size() != N) return false;
    std::array<T, N> read = out;
    for (std::size_t i = 0; i < N; ++i)
        if (!ReadValue(j[i], read[i])) return false;
    out = read;
    return true;
}

template <typename T>
concept DeclaredRecord = requires(const Json& j, T& t) {
    TdJsonReadFields(j, t);
};

// A record declared with TD_JSON_FIELDS: read field by field over what `out` holds, in place (so
// components and other objects that do not copy can be read too).
template <DeclaredRecord T>
bool ReadValue(const Json& j, T& out) {
    if (!j.is_object()) return false;
    TdJsonReadFields(j, out);
    return true;
}

// Copies every field a record declares into the fields of the same name of `to` (the component the
// record tunes, say): the one step between a file's record and what it sets up.
template <DeclaredRecord T, typename To>
void CopyFields(const T& from, To& to) {
    TdJsonCopyFields(from, to);
}

// The text of the log line for a value of the wrong kind for T.
template <typename T>
std::string ProblemWith(const Json& value) {
    if constexpr (NamedEnum<T>) {
        std::string names;
        for (const auto& entry : TdJsonEnumNames(T{}))
            names += (names.empty() ? "" : ", ") + std::string(entry.first);
        return "is not one of " + names;
    } else if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
        return value.is_number() ? "is out of range" : "has the wrong type";
    } else {
        return "has the wrong type";
    }
}

template <typename T>
bool ReadValue(const Json& j, std::vector<T>& out) {
    if (!j.is_array()) return false;
    std::vector<T> read;
    read.reserve(j.size());
    for (const Json& e : j) {
        T item{};
        if (ReadValue(e, item))
            read.push_back(std::move(item));
        else
            ReportBadValue("[]", "has an entry of the wrong type, which is skipped");
    }
    out = std::move(read);
    return true;
}

// `field` takes the value under `key` when there is one that fits; otherwise it keeps its value, and a
// value that is there but does not fit is logged. True when the key was read.
template <typename T>
bool Read(const Json& object, const char* key, T& field) {
    if (!object.is_object()) return false;
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return false;
    detail::PushKey(key);
    bool ok = false;
    if constexpr (DeclaredRecord<T>) {
        ok = ReadValue(*it, field);
    } else {
        T value = field;
        ok = ReadValue(*it, value);
        if (ok) field = std::move(value);
    }
    if (!ok) ReportBadValue(nullptr, ProblemWith<T>(*it));
    detail::PopKey();
    return ok;
}

// The list under `key` when its positions are ids: an entry of the wrong kind keeps T's defaults (with a
// log line) rather than being dropped, so the entries after it keep their places. False, leaving `out`
// alone, when there is no such list.
template <typename T>
bool ReadEntries(const Json& object, const char* key, std::vector<T>& out, const T& defaults = T{}) {
    if (!object.is_object()) return false;
    auto it = object.find(key);
    if (it == object.end() || !it->is_array()) return false;
    std::vector<T> read(it->size(), defaults);
    for (std::size_t i = 0; i < it->size(); ++i) {
        bool ok = false;
        {
            KeyScope entry(std::string(key) + "[" + std::to_string(i) + "]");
            ok = ReadValue((*it)[i], read[i]);
        }
        if (!ok)
            ReportProblem(key, "entry " + std::to_string(i) +
                                   (DeclaredRecord<T> ? " is not an object; using its defaults"
                                                      : " has the wrong type; using the default"));
    }
    out = std::move(read);
    return true;
}

// The list under `key` of the data file at `path`, read with ReadEntries under the file's name; then
// `finish(entry, place, value)` for each entry, for what follows from its fields. False, with one log
// line and `out` left as it was, when the file or its list is missing or damaged.
template <typename T, typename Finish = void (*)(T&, std::size_t, const Json&)>
bool ReadListFile(
    const std::string& path, const char* key, std::vector<T>& out,
    Finish finish = [](T&, std::size_t, const Json&) {}) {
    std::optional<Json> doc = ReadObjectFile(path);
    if (!doc) return false;
    FileScope file(path);
    std::vector<T> read;
    if (!ReadEntries(*doc, key, read)) {
        ReportProblem(key, "should be the file's list; the list is left as it was");
        return false;
    }
    for (std::size_t i = 0; i < read.size(); ++i) {
        KeyScope entry(std::string(key) + "[" + std::to_string(i) + "]");
        finish(read[i], i, (*doc)[key][i]);
    }
    out = std::move(read);
    return true;
}

// The value under `key` read as T, or `fallback`.
template <typename T>
T Get(const Json& object, const char* key, T fallback) {
    Read(object, key, fallback);
    return fallback;
}

// The object or array under `key`, or an empty one.
const Json& Child(const Json& j, const char* key);
const Json& Array(const Json& j, const char* key);

}  // namespace td::json_reader

// An entry of TD_JSON_FIELDS is a field read under its own name, or (key, field) for a field whose key
// in the file differs from its name. TD_JSON_KEYED tells the two apart: 1 for a parenthesised pair.
#define TD_JSON_CAT(a, b) TD_JSON_CAT_I(a, b)
#define TD_JSON_CAT_I(a, b) a##b
#define TD_JSON_PROBE(...) ~, 1,
#define TD_JSON_SECOND(a, b, ...) b
#define TD_JSON_KEYED_I(...) TD_JSON_SECOND(__VA_ARGS__, 0, ~)
#define TD_JSON_KEYED(entry) TD_JSON_KEYED_I(TD_JSON_PROBE entry)
#define TD_JSON_FIELD_0(field) field
#define TD_JSON_FIELD_1(entry) TD_JSON_FIELD_PAIR entry
#define TD_JSON_FIELD_PAIR(key, field) field
#define TD_JSON_KEY_0(field) #field
#define TD_JSON_KEY_1(entry) TD_JSON_KEY_PAIR entry
#define TD_JSON_KEY_PAIR(key, field) #key
#define TD_JSON_FIELD_OF(entry) TD_JSON_CAT(TD_JSON_FIELD_, TD_JSON_KEYED(entry))(entry)
#define TD_JSON_KEY_OF(entry) TD_JSON_CAT(TD_JSON_KEY_, TD_JSON_KEYED(entry))(entry)

#define TD_JSON_READ_FIELD(entry) \
    ::td::json_reader::Read(td_json_j, TD_JSON_KEY_OF(entry), td_json_t.TD_JSON_FIELD_OF(entry));
#define TD_JSON_COPY_FIELD(entry) td_json_to.TD_JSON_FIELD_OF(entry) = td_json_from.TD_JSON_FIELD_OF(entry);

// Declares the reader of a record: TD_JSON_FIELDS(CarBody, mass, drag, size, (priceCoins, price)) reads
// each field listed under its own name, or under the key given before it in parentheses (up to 64
// entries), keeping the record's values for what the file lacks or gets wrong. Put it in the record's
// namespace. `from_json` is declared too, so `json.get<Type>()` gives the record's defaults overlaid by
// the file, and `CopyFields` copies the declared fields to an object that has fields of the same names.
#define TD_JSON_FIELDS(Type, ...)                                                                       \
    [[maybe_unused]] inline void TdJsonReadFields(const ::td::json_reader::Json& td_json_j,             \
                                                  Type& td_json_t) {                                    \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(TD_JSON_READ_FIELD, __VA_ARGS__))                      \
    }                                                                                                   \
    [[maybe_unused]] inline void from_json(const ::td::json_reader::Json& td_json_j, Type& td_json_t) { \
        TdJsonReadFields(td_json_j, td_json_t);                                                         \
    }                                                                                                   \
    template <typename TdJsonTo>                                                                        \
    [[maybe_unused]] void TdJsonCopyFields(const Type& td_json_from, TdJsonTo& td_json_to) {            \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(TD_JSON_COPY_FIELD, __VA_ARGS__))                      \
    }

// Declares the names of an enumeration's values, in files and wherever a value is named:
// TD_JSON_ENUM(Align, {"left", Align::Left}, {"right", Align::Right}). Put it in the enumeration's
// namespace (or in a source file, where only that file names the values).
#define TD_JSON_ENUM(Type, ...)                                                                   \
    [[maybe_unused]] inline std::span<const std::pair<const char*, Type>> TdJsonEnumNames(Type) { \
        static constexpr std::pair<const char*, Type> kNames[] = {__VA_ARGS__};                   \
        return kNames;                                                                            \
    }
