/*
 * Reads JSON under limits on size and nesting, and converts values for loaders that fall back to
 * defaults. Failures come back as a status, an empty optional or false rather than as parser
 * exceptions. The current file, key path and problem count are kept per thread: FileScope and the
 * pushed keys set the context, and ReportProblem turns it into a warning. A scope must therefore
 * end on the thread that opened it, and nested scopes in reverse order.
 */
#include "platform/json_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/engine/log.h"

namespace td::json_reader {

namespace {
// The file being read and the key path inside it, per thread: loaders may run on a service thread.
thread_local std::string tCurrentFile;
// Holds the pointers, not copies, so each key's text has to outlive its PopKey.
thread_local std::vector<const char*> tKeys;
// Only ever grows; a scope finds its own share by subtracting the count at its start.
thread_local int tProblems = 0;
}  // namespace

// Counts brackets in one pass without parsing, so the depth is known before a value tree is built.
// Brackets inside strings don't count, and an escaped quote doesn't end a string: [{"a":"]"}] has
// depth 2.
int NestingDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            // Stops at the first level over the limit, so the result is then limit + 1, not the
            // true depth.
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}') {
            // Unmatched closing brackets may take this below zero; refusing such text is left to
            // the parser.
            --depth;
        }
    }
    return deepest;
}

// Checks run from cheapest to dearest: size, nesting, then the parse itself. `why` may be null and
// is written only on refusal.
std::optional<Json> Parse(std::string_view text, std::string* why, std::size_t maxBytes) {
    auto refuse = [&](std::string reason) -> std::optional<Json> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    if (text.size() > maxBytes) return refuse(Str("larger than ", maxBytes, " bytes"));
    if (NestingDepth(text, kMaxDepth) > kMaxDepth)
        return refuse(Str("nested too deeply (over ", kMaxDepth, " levels)"));
    Json parsed = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return refuse("not valid JSON");
    return parsed;
}

FileRead ReadFile(const std::string& path, std::size_t maxBytes) {
    FileRead result;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        // Only a file that doesn't exist counts as Missing; one that can't be opened for another
        // reason, such as permissions, is Refused.
        result.status = errno == ENOENT ? ReadStatus::Missing : ReadStatus::Refused;
        result.why = std::strerror(errno);
        return result;
    }
    std::string text;
    char buffer[64 * 1024];
    size_t n;
    // Stops reading one byte past the cap: a huge file is refused without being read whole.
    while (text.size() <= maxBytes && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    const bool failed = std::ferror(f) != 0;
    // Saved before fclose, which may overwrite errno.
    const int error = errno;
    std::fclose(f);
    // Refused stands unless the parse succeeds; Parse fills in the reason.
    result.status = ReadStatus::Refused;
    if (failed) {
        result.why = std::strerror(error);
        return result;
    }
    if (auto parsed = Parse(text, &result.why, maxBytes)) {
        result.status = ReadStatus::Read;
        result.value = std::move(*parsed);
    }
    return result;
}

std::optional<Json> ReadObjectFile(const std::string& path) {
    FileRead read = ReadFile(path);
    if (read.status == ReadStatus::Missing) {
        Log::Warning(Str("Catalogue file missing: ", path));
        return std::nullopt;
    }
    // A file that parsed well has no reason yet, so one is given before the shared warning below.
    if (read.status == ReadStatus::Read && !read.value.is_object()) read.why = "not an object";
    if (read.status != ReadStatus::Read || !read.value.is_object()) {
        Log::Warning(Str("Catalogue file damaged: ", path, " (", read.why, ")"));
        return std::nullopt;
    }
    return std::move(read.value);
}

FileScope::FileScope(std::string file) : previous_(tCurrentFile), problemsAtStart_(tProblems) {
    // An unnamed scope only counts problems, under the file named outside it.
    if (!file.empty()) tCurrentFile = std::move(file);
}
int FileScope::problems() const {
    // Problems of scopes nested inside this one count too, since the total is never reset.
    return tProblems - problemsAtStart_;
}
FileScope::~FileScope() {
    tCurrentFile = std::move(previous_);
}

void ReportBadValue(const char* key, const std::string& problem) {
    ReportProblem(key, problem + "; using the default");
}

// Joins the pushed keys and `key` with dots, except before an index: "waves", "[2]" and "hp" give
// waves[2].hp. A null `key` reports the pushed path itself.
void ReportProblem(const char* key, const std::string& problem) {
    ++tProblems;
    std::string path;
    for (const char* k : tKeys) {
        if (!path.empty() && k[0] != '[') path += '.';
        path += k;
    }
    if (key) {
        if (!path.empty() && key[0] != '[') path += '.';
        path += key;
    }
    Log::Warning(Str("Data file ", tCurrentFile.empty() ? std::string("(unnamed)") : tCurrentFile, ": \"",
                     path, "\" ", problem));
}

namespace detail {
void PushKey(const char* key) {
    tKeys.push_back(key);
}
void PopKey() {
    tKeys.pop_back();
}
}  // namespace detail

bool ReadValue(const Json& j, bool& out) {
    if (!j.is_boolean()) return false;
    out = j.get<bool>();
    return true;
}

bool ReadValue(const Json& j, std::string& out) {
    if (!j.is_string()) return false;
    out = j.get<std::string>();
    return true;
}

namespace {
template <int N>
bool ReadFloats(const Json& j, glm::vec<N, float>& out) {
    if (!j.is_array() || j.size() != N) return false;
    // Filled aside and copied at the end, so a bad item leaves `out` as it was and the caller's
    // default survives.
    glm::vec<N, float> v;
    for (int i = 0; i < N; ++i)
        if (!ReadValue(j[static_cast<size_t>(i)], v[i])) return false;
    out = v;
    return true;
}

// The value of a text of hexadecimal digits, or nothing when another character is in it.
std::optional<unsigned> Hex(std::string_view s) {
    unsigned value = 0;
    for (char c : s) {
        unsigned d = 0;
        if (c >= '0' && c <= '9')
            d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        // "1f" gives 1 * 16 + 15 = 31. Empty text gives 0 and more than eight digits would
        // overflow, so callers check the length first.
        value = value * 16 + d;
    }
    return value;
}
}  // namespace

bool ReadValue(const Json& j, Vector2& out) {
    return ReadFloats(j, out);
}

bool ReadValue(const Json& j, Vector3& out) {
    return ReadFloats(j, out);
}

bool ReadValue(const Json& j, Color& out) {
    if (j.is_array()) {
        Vector4 v(1.f);
        Vector3 rgb;
        // Three items mean an opaque colour. If one of them is bad, the four-item read below
        // refuses the array by its size.
        if (j.size() == 3 && ReadFloats(j, rgb))
            v = Vector4(rgb, 1.f);
        else if (!ReadFloats(j, v))
            return false;
        out = {v.r, v.g, v.b, v.a};
        return true;
    }
    if (!j.is_string()) return false;
    std::string_view s = j.get_ref<const std::string&>();
    if (!s.empty() && s[0] == '#') s.remove_prefix(1);
    const std::optional<Color> c = HexColor(s);
    if (!c) return false;
    out = *c;
    return true;
}

std::optional<Color> HexColor(std::string_view s) {
    if (s.size() != 6 && s.size() != 8) return std::nullopt;
    const std::optional<unsigned> rgb = Hex(s.substr(0, 6));
    // Without alpha digits the colour is opaque. "ff800080" splits into ff8000 and 80, an alpha of
    // 128 / 255, about 0.5.
    const std::optional<unsigned> alpha = s.size() == 8 ? Hex(s.substr(6)) : 255u;
    if (!rgb || !alpha) return std::nullopt;
    return Color::FromHex(*rgb, static_cast<float>(*alpha) / 255.f);
}

namespace {
// The value under `key` when it is of the kind `is` asks for, or `empty`.
const Json& MemberOr(const Json& j, const char* key, bool (Json::*is)() const noexcept, const Json& empty) {
    // find is called only on objects, so a value of another kind simply yields `empty`. The result
    // is a reference into `j` or to `empty`, valid only as long as that one lives.
    if (j.is_object()) {
        auto it = j.find(key);
        if (it != j.end() && ((*it).*is)()) return *it;
    }
    return empty;
}
}  // namespace

const Json& Child(const Json& j, const char* key) {
    // Static because callers receive a reference to it; a missing key then reads as an object
    // without members, and lookups can be chained.
    static const Json empty = Json::object();
    return MemberOr(j, key, &Json::is_object, empty);
}

const Json& Array(const Json& j, const char* key) {
    // A missing or mistyped list becomes an empty one, so loops over it run zero times.
    static const Json empty = Json::array();
    return MemberOr(j, key, &Json::is_array, empty);
}

}  // namespace td::json_reader
