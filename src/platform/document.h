#pragma once
// The document store: an in-memory document of named typed values bound to one file. Nothing reaches
// the file until Write; a file that cannot be read as a document is set aside and the document starts
// empty. Backend: platform/store/ (a JSON file).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/date_time.h"
#include "platform/json_reader.h"

namespace td {

class Document {
  public:
    // Binds the document to `path`; Load reads it.
    explicit Document(std::string path);

    // Replaces the content with the file's. A missing file gives an empty document; a file that does not
    // parse is moved aside as <name>.broken-<UTC time>, logged, and the document starts empty. A file
    // that exists but cannot be read is logged and is never overwritten by this document.
    void Load();

    bool HasKey(const std::string& key) const;
    void Remove(const std::string& key);
    void Clear();

    void SaveInt(const std::string& key, int32_t value);
    void SaveString(const std::string& key, const std::string& value);
    void SaveDateTime(const std::string& key, DateTime value);
    // Any value that has a JSON form (lists of records among them).
    void SaveJson(const std::string& key, nlohmann::json value);

    // The value under `key`, or `defaultValue` when it is missing or of another type.
    int32_t LoadInt(const std::string& key, int32_t defaultValue) const;
    std::string LoadString(const std::string& key, const std::string& defaultValue) const;
    DateTime LoadDateTime(const std::string& key, DateTime defaultValue) const;
    // Null when missing.
    const nlohmann::json* Find(const std::string& key) const;

    // Writes the whole document to its file (atomically); false, with a log line, when it could not.
    bool Write();
    bool FileExists() const;

    const std::string& path() const { return path_; }
    const nlohmann::json& values() const { return values_; }
    size_t size() const { return values_.size(); }

    // The file's text form of a document, and its reader: an object of named values; anything else (or
    // nesting deeper than kMaxDepth, or more than json_reader::kMaxBytes) is refused with a reason.
    static std::string Serialize(const nlohmann::json& values);
    static std::optional<nlohmann::json> Parse(std::string_view bytes, std::string* error = nullptr);
    static constexpr int kMaxDepth = json_reader::kMaxDepth;

  private:
    std::string path_;
    nlohmann::json values_ = nlohmann::json::object();
    bool unreadable_ = false;  // the file exists but could not be read: keep it
};

// Replaces the file at `path` with `bytes` so that a crash at any moment leaves either the old file or
// the new one: a temporary file in the same folder is written, synced, and renamed over the old one,
// and the folder is synced. False (with a reason) when the new content could not be put in place.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error);
// Moves a damaged file aside as "<path>.broken-<UTC time>" so a fresh one can take its place; returns
// the new name, or "" when it could not be moved.
std::string MoveFileAside(const std::string& path);
// Removes temporary files that an interrupted WriteFileAtomically of `path` left behind.
void RemoveStaleTemporaries(const std::string& path);

}  // namespace td
