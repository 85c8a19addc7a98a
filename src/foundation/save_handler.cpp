/*
 * Keeps named values in four static maps and moves them to and from one text file. A setter checks
 * the name, stores the value and marks a change; Update later sees the mark and calls SaveState,
 * which formats the maps and writes the file. Awake goes the other way through LoadState and
 * Parse. The maps, the change mark and the folder are shared by the whole program, so the folder
 * has to be set before Awake, or nothing is loaded.
 */
#include "foundation/save_handler.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/document.h"

namespace td {

namespace {
// A static inside a function is built on first use, so the folder can be set without regard to the
// order in which globals are initialised.
std::string& Folder() {
    static std::string folder;
    return folder;
}
// True from the first failed write until the next successful one, which limits SaveState to one
// error line in between.
bool& Failing() {
    static bool failing = false;
    return failing;
}

bool NameIsSafe(const std::string& name) {
    return name.find_first_of(":;|\r\n") == std::string::npos;
}
// Unlike a name, a text may hold ':', because ReadSection cuts at the first colon: "a:b:c" reads
// as name "a" and text "b:c".
bool TextIsSafe(const std::string& text) {
    return text.find_first_of(";|\r\n") == std::string::npos;
}

bool Accept(const std::string& name) {
    if (NameIsSafe(name)) return true;
    Log::Error(
        Str("SaveHandler: the name '", name, "' holds ':', ';', '|' or a line break and cannot be saved"));
    return false;
}

// Without quicksave, changedTime keeps the time of the last write attempt, so the delay counts
// from there and not from this change. After a write at 10 s, a change at 11 s waits until just
// past 12 s, while one at 15 s goes out at the next Update. With -1, the test at 10 s is 10 - (-1)
// = 11 > 2, which holds at once.
void Changed(bool quicksave) {
    SaveHandler::stateChanged = true;
    if (quicksave) SaveHandler::changedTime = -1.f;
}

// The result code needs no check: the shortest form of a double takes at most 24 characters, well
// within 64. to_chars also ignores the locale, so the decimal mark stays a point.
template <typename T>
std::string Number(T value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The number must fill the whole text and fit its type: "12x" leaves a rest and fails, and so does
// 99999999999 as a 32-bit integer.
template <typename T>
bool ReadNumber(std::string_view text, T* out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto result = std::from_chars(text.data(), end, *out);
    return result.ec == std::errc() && result.ptr == end;
}

// The map yields names in sorted order, so equal values give equal text. Integers a = 1 and b = 2
// become "a:1;b:2;|", and an empty section is a lone "|".
template <typename T>
void WriteSection(std::string& out, const std::map<std::string, T>& section) {
    for (const auto& [name, value] : section) {
        out += name;
        out += ':';
        if constexpr (std::is_same_v<T, std::string>)
            out += value;
        else
            out += Number(value);
        out += ';';
    }
    out += '|';
}

// One section: entries "name:value" separated by ';'. Stops at the first entry that cannot be taken.
template <typename T>
bool ReadSection(std::string_view part, std::map<std::string, T>& section, const char* kind,
                 std::string* error) {
    size_t start = 0;
    // The closing ';' leaves start equal to the size, which gives one last empty entry that is
    // skipped; start then passes the size and ends the loop.
    while (start <= part.size()) {
        size_t stop = part.find(';', start);
        if (stop == std::string_view::npos) stop = part.size();
        std::string_view entry = part.substr(start, stop - start);
        // Moves on before the entry is looked at, since the skip of an empty entry would otherwise
        // loop forever.
        start = stop + 1;
        if (entry.empty()) continue;
        size_t colon = entry.find(':');
        auto fail = [&](const char* why) {
            if (error) *error = Str(why, " in the ", kind, " at '", entry, "'");
            return false;
        };
        if (colon == std::string_view::npos) return fail("an entry without ':'");
        std::string name(entry.substr(0, colon));
        std::string_view text = entry.substr(colon + 1);
        if (section.count(name)) return fail("a duplicate name");
        if constexpr (std::is_same_v<T, std::string>) {
            section.emplace(std::move(name), std::string(text));
        } else {
            // Stored only after the whole number has read, so a bad entry leaves no half-read
            // value in the section.
            T value{};
            if (!ReadNumber(text, &value)) return fail("a number that does not read");
            section.emplace(std::move(name), value);
        }
    }
    return true;
}

// The line that starts at `from` (without its break) and where the next one starts.
std::string_view Line(std::string_view text, size_t from, size_t* next) {
    size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    *next = end + 1;
    std::string_view line = text.substr(from, end - from);
    // Drops the '\r' of a Windows line ending, which would otherwise make the first-line
    // comparison in Parse fail.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}
}  // namespace

void SaveHandler::SetDataFolder(const std::string& folder) {
    Folder() = folder;
}

// The argument is ignored. An empty result means that no folder is set, and callers take it as
// memory-only operation.
std::string SaveHandler::SaveFileString(const std::string&) {
    return Folder().empty() ? std::string() : Folder() + "/save.txt";
}

// A second copy must leave before LoadState, which clears the shared maps and would lose changes
// not yet written.
void SaveHandler::Awake() {
    if (Instance && Instance != this) {
        RegisterInstance(/*persistent=*/true);  // destroys this copy's object
        return;
    }
    // Detached first, so that the object made persistent is a root and not the child of an object
    // in the scene.
    transform()->SetParent(nullptr);
    RegisterInstance(/*persistent=*/true);
    LoadState();
}

void SaveHandler::Update() {
    if (stateChanged && Time::realtimeSinceStartup() - changedTime > kWriteDelay) SaveState();
}

void SaveHandler::OnApplicationPause(bool paused) {
    if (paused && stateChanged) SaveState();
}

void SaveHandler::OnApplicationQuit() {
    if (stateChanged) SaveState();
}

// Each type has its own map, so one name can hold an integer and a float side by side without
// either replacing the other.
void SaveHandler::SetInt(const std::string& name, int32_t value, bool quicksave) {
    if (!Accept(name)) return;
    ints[name] = value;
    Changed(quicksave);
}

void SaveHandler::SetDouble(const std::string& name, double value, bool quicksave) {
    if (!Accept(name)) return;
    doubles[name] = value;
    Changed(quicksave);
}

void SaveHandler::SetFloat(const std::string& name, float value, bool quicksave) {
    if (!Accept(name)) return;
    floats[name] = value;
    Changed(quicksave);
}

void SaveHandler::SetString(const std::string& name, const std::string& value, bool quicksave) {
    if (!Accept(name)) return;
    // Texts go into the file without escaping, so a ';' inside one would end its entry early on
    // the next load.
    if (!TextIsSafe(value)) {
        Log::Error(
            Str("SaveHandler: the text for '", name, "' holds ';', '|' or a line break and cannot be saved"));
        return;
    }
    strings[name] = value;
    Changed(quicksave);
}

// Looks in the integer map alone, and uses find because operator[] would add a zero entry that the
// next write would save.
int32_t SaveHandler::GetSavedInt(const std::string& name, int32_t unsavedValue) {
    auto it = ints.find(name);
    return it == ints.end() ? unsavedValue : it->second;
}

double SaveHandler::GetSavedDouble(const std::string& name, double unsavedValue) {
    auto it = doubles.find(name);
    return it == doubles.end() ? unsavedValue : it->second;
}

float SaveHandler::GetSavedFloat(const std::string& name, float unsavedValue) {
    auto it = floats.find(name);
    return it == floats.end() ? unsavedValue : it->second;
}

std::string SaveHandler::GetSavedString(const std::string& name, const std::string& unsavedValue) {
    auto it = strings.find(name);
    return it == strings.end() ? unsavedValue : it->second;
}

// The section order must match the one in Parse, because sections carry no label. With one
// integer, coins = 5, the second line is "coins:5;||||".
std::string SaveHandler::Format(const Sections& values) {
    std::string out = kFirstLine;
    out += '\n';
    WriteSection(out, values.ints);
    WriteSection(out, values.doubles);
    WriteSection(out, values.floats);
    WriteSection(out, values.strings);
    out += '\n';
    return out;
}

bool SaveHandler::Parse(std::string_view text, Sections* out, std::string* error) {
    *out = Sections{};
    // A text editor may put the UTF-8 byte order mark in front, which would spoil the comparison
    // with the first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    size_t next = 0;
    if (Line(text, 0, &next) != kFirstLine) {
        if (error) *error = "the first line is not the save version";
        return false;
    }
    // After a last line without a break, next is one past the size, where substr would throw; the
    // check turns that into an empty body.
    std::string_view body = next <= text.size() ? Line(text, next, &next) : std::string_view();
    std::string_view parts[4];
    size_t start = 0;
    // Every section needs its closing bar, so a line cut off after three bars fails before a
    // single entry is read. Text after the fourth bar is ignored.
    for (int i = 0; i < 4; ++i) {
        size_t bar = body.find('|', start);
        if (bar == std::string_view::npos) {
            if (error) *error = "fewer than four sections";
            return false;
        }
        parts[i] = body.substr(start, bar - start);
        start = bar + 1;
    }
    // The chain stops at the first failing section: a bad double leaves the integers and earlier
    // doubles in place, and floats and texts empty.
    return ReadSection(parts[0], out->ints, "integers", error) &&
           ReadSection(parts[1], out->doubles, "doubles", error) &&
           ReadSection(parts[2], out->floats, "floats", error) &&
           ReadSection(parts[3], out->strings, "texts", error);
}

bool SaveHandler::SaveState() {
    // Set before the attempt, so a failed write waits the full delay before Update tries again,
    // not just one frame.
    changedTime = Time::realtimeSinceStartup();
    const std::string path = SaveFileString();
    if (path.empty()) {
        Log::Warning("SaveHandler: no data folder is set; values stay in memory");
        // Dropping the mark keeps Update from repeating this warning every two seconds until
        // another value changes.
        stateChanged = false;
        return false;
    }
    // The new file replaces the old one in a single step, so a crash leaves one or the other whole.
    std::string error;
    if (!WriteFileAtomically(path, Format(Sections{ints, doubles, floats, strings}), &error)) {
        // Still changed: the next frame after the delay tries again. One line per outage.
        if (!Failing()) Log::Error(Str("SaveHandler: cannot write ", path, " (", error, ")"));
        Failing() = true;
        return false;
    }
    Failing() = false;
    stateChanged = false;
    return true;
}

void SaveHandler::LoadState() {
    ints.clear();
    doubles.clear();
    floats.clear();
    strings.clear();
    const std::string path = SaveFileString();
    if (path.empty()) return;
    RemoveStaleTemporaries(path);
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        // A file that does not exist is the normal first start and is not logged.
        if (errno != ENOENT)
            Log::Error(Str("SaveHandler: cannot read ", path, " (", std::strerror(errno), ")"));
        return;
    }
    std::string text;
    char buffer[16 * 1024];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);

    Sections read;
    std::string error;
    bool whole = Parse(text, &read, &error);
    // Taken over even when Parse failed, so the entries read before the bad one survive.
    ints = std::move(read.ints);
    doubles = std::move(read.doubles);
    floats = std::move(read.floats);
    strings = std::move(read.strings);
    if (whole) return;
    // The next write replaces the file; keep what it held for a look.
    std::string moved = MoveFileAside(path);
    Log::Error(Str("SaveHandler: ", path, " stopped loading (", error, ")",
                   moved.empty() ? std::string() : "; the file was kept as " + moved));
}

// The error_code form of remove does not throw when deletion fails. Emptying the maps does not
// itself mark a change, so it asks for no new file.
void SaveHandler::EraseSave() {
    const std::string path = SaveFileString();
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove(path, ec);
    ints.clear();
    doubles.clear();
    floats.clear();
    strings.clear();
}

}  // namespace td
