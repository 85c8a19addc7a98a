#pragma once
// The preferences store on disk: preferences.db (SQLite, WAL journal) in the data folder, one table of
// typed values by key. Every value is also kept in memory, so reads never touch the disk and a write
// that cannot reach the disk (read-only folder, full disk) still reads back for the rest of the run;
// such writes are retried with the next write.
#include <memory>
#include <set>
#include <string>

#include "platform/headless/memory_preferences.h"

struct sqlite3;
struct sqlite3_stmt;

namespace td {

class SqlitePreferences : public MemoryPreferences {
  public:
    static constexpr const char* kFileName = "preferences.db";

    // Opens (or creates) preferences.db in `folder`. A file that is not a sound database is moved aside
    // as preferences.db.broken-<UTC time> and the store starts empty. Never fails: without a usable file
    // the store keeps its values in memory for this run and says so in the log.
    static std::shared_ptr<SqlitePreferences> Open(const std::string& folder);
    ~SqlitePreferences() override;
    SqlitePreferences(const SqlitePreferences&) = delete;
    SqlitePreferences& operator=(const SqlitePreferences&) = delete;

    // Reads are the memory store's; writes also go to the file.
    void SetInt(const std::string& key, int32_t value) override;
    void SetFloat(const std::string& key, float value) override;
    void SetString(const std::string& key, const std::string& value) override;
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;
    void BeginBatch() override;
    void CommitBatch(bool durable) override;

    // Whether the values reach the file (false: memory only, or the last write failed).
    bool persistent() const { return db_ != nullptr && pending_.empty() && !pendingDeleteAll_; }
    const std::string& path() const { return path_; }

  private:
    explicit SqlitePreferences(std::string path);

    bool OpenFile();
    bool OpenDatabase(int flags, std::string* reason);
    bool Check(std::string* reason, bool* damaged);
    bool Prepare();
    void LoadAll();
    void MoveAside(const std::string& reason);
    void CloseDatabase();
    void Changed(const std::string& key);
    void Flush();
    bool WriteAll();
    bool WriteOne(const std::string& key);

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    // Keys whose last write did not reach the file yet.
    std::set<std::string> pending_;
    bool pendingDeleteAll_ = false;
    bool failing_ = false;
    long failedWrites_ = 0;
    bool diskFullSaid_ = false;
    int batchDepth_ = 0;
    bool batchDurable_ = false;
};

}  // namespace td
