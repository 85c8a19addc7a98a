// The document as a JSON file: one object of named values.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include "platform/document.h"
#include "platform/engine/log.h"
#include "platform/json_reader.h"
#include "platform/store/broken_file.h"

namespace td {

using nlohmann::json;

namespace {
// Missing means a normal first start, while Failed means a file is there that must not be
// overwritten.
enum class ReadResult { Read, Missing, Failed };

// Fills `out` only from a file that opens; `error` must not be null, as it is written without a
// check on failure.
ReadResult ReadWholeFile(const std::string& path, std::string* out, std::string* error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (errno == ENOENT) return ReadResult::Missing;
        *error = std::strerror(errno);
        return ReadResult::Failed;
    }
    out->clear();
    char buffer[64 * 1024];
    size_t n;
    // Past the cap the file is refused anyway; reading it whole first could take all the memory.
    while (out->size() <= json_reader::kMaxBytes && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out->append(buffer, n);
    bool failed = std::ferror(f) != 0;
    if (failed) *error = std::strerror(errno);
    std::fclose(f);
    return failed ? ReadResult::Failed : ReadResult::Read;
}
}  // namespace

Document::Document(std::string path) : path_(std::move(path)) {}

// Accepts only a JSON object at the top level: valid JSON such as [1, 2] is refused too, because
// the other methods look values up by key. `error` may be null.
std::optional<json> Document::Parse(std::string_view bytes, std::string* error) {
    auto refuse = [&](const std::string& why) -> std::optional<json> {
        if (error) *error = why;
        return std::nullopt;
    };
    std::string why;
    std::optional<json> parsed = json_reader::Parse(bytes, &why);
    if (!parsed) return refuse(why);
    if (!parsed->is_object()) return refuse("not an object of named values");
    return parsed;
}

// Indents with one tab per level, leaves non-ASCII characters unescaped and ends the text with a
// newline.
std::string Document::Serialize(const json& values) {
    // Invalid UTF-8 in a text is replaced rather than refusing the whole document.
    return values.dump(1, '\t', false, json::error_handler_t::replace) + "\n";
}

// Replaces the values in memory with those of the file, dropping unsaved changes. A missing file
// gives an empty document that can be written. One that cannot be read also gives an empty
// document, but sets unreadable_, which makes Write refuse. One that reads but does not parse is
// moved aside.
void Document::Load() {
    values_ = json::object();
    unreadable_ = false;
    // Clears what an interrupted write left behind, before this run writes any temporary of its
    // own.
    RemoveStaleTemporaries(path_);
    std::string bytes, error;
    switch (ReadWholeFile(path_, &bytes, &error)) {
        case ReadResult::Missing:
            return;
        case ReadResult::Failed:
            unreadable_ = true;
            Log::Error(
                Str("Document: cannot read ", path_, " (", error, "); it is kept and not overwritten"));
            return;
        case ReadResult::Read:
            break;
    }
    if (auto parsed = Parse(bytes, &error)) {
        values_ = std::move(*parsed);
        return;
    }
    std::string moved = MoveAsideBroken(path_);
    if (moved.empty())
        Log::Error(
            Str("Document: ", path_, " is damaged (", error, ") and cannot be moved aside; starting empty"));
    else
        Log::Warning(Str("Document: ", path_, " is damaged (", error, "); moved aside as ", moved,
                         "; starting empty"));
}

bool Document::HasKey(const std::string& key) const {
    return values_.contains(key);
}
// Removing a key that is not there does nothing.
void Document::Remove(const std::string& key) {
    values_.erase(key);
}
void Document::Clear() {
    values_ = json::object();
}

// The Save methods change only the values in memory, replacing whatever type the key held; nothing
// reaches the disk until Write.
void Document::SaveInt(const std::string& key, int32_t value) {
    values_[key] = value;
}
void Document::SaveString(const std::string& key, const std::string& value) {
    values_[key] = value;
}
// JSON has no date type, so the moment is stored as text that LoadDateTime parses back.
void Document::SaveDateTime(const std::string& key, DateTime value) {
    values_[key] = FormatDateTimeText(value);
}
void Document::SaveJson(const std::string& key, json value) {
    values_[key] = std::move(value);
}

// Returns null for an absent key. The pointer leads into values_, so it must not be kept across a
// change to the document.
const json* Document::Find(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &*it;
}

// Gives the default for an absent key, for a value that is not an integer (5.0 counts as a float),
// and for one outside int32_t: 2147483647 is returned, 3000000000 gives the default.
int32_t Document::LoadInt(const std::string& key, int32_t defaultValue) const {
    const json* v = Find(key);
    if (!v) return defaultValue;
    // Tested first because is_number_integer is also true for unsigned values, and a huge one
    // would turn negative when read as int64_t. Parsed non-negative numbers arrive here; those set
    // by SaveInt are signed and take the next branch.
    if (v->is_number_unsigned()) {
        auto u = v->get<uint64_t>();
        return u <= uint64_t(std::numeric_limits<int32_t>::max()) ? int32_t(u) : defaultValue;
    }
    if (v->is_number_integer()) {
        auto i = v->get<int64_t>();
        if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
            return defaultValue;
        return int32_t(i);
    }
    return defaultValue;
}

std::string Document::LoadString(const std::string& key, const std::string& defaultValue) const {
    const json* v = Find(key);
    return v && v->is_string() ? v->get<std::string>() : defaultValue;
}

DateTime Document::LoadDateTime(const std::string& key, DateTime defaultValue) const {
    const json* v = Find(key);
    DateTime parsed;
    // Text that does not parse as a date gives the default, just like an absent key or another
    // type.
    if (v && v->is_string() && ParseDateTimeText(v->get_ref<const std::string&>(), &parsed)) return parsed;
    return defaultValue;
}

bool Document::Write() {
    // Only Load resets this flag, so Clear followed by Write still leaves the unread file alone.
    if (unreadable_) {
        Log::Error(Str("Document: not writing ", path_, ": the file there could not be read and is kept"));
        return false;
    }
    std::string error;
    if (!WriteFileAtomically(path_, Serialize(values_), &error)) {
        Log::Error(Str("Document: cannot write ", path_, " (", error, ")"));
        return false;
    }
    return true;
}

// False for a folder at that path, and also when the path cannot be examined.
bool Document::FileExists() const {
    std::error_code ec;
    return std::filesystem::is_regular_file(path_, ec);
}

}  // namespace td
