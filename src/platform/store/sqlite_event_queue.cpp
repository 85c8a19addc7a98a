/*
 * Keeps outgoing events as rows of an SQLite table, so they outlast the run until they are
 * removed. Open returns this queue or, when the database cannot be used, one in memory with the
 * same cap. Push appends and trims the oldest rows; a sender reads a batch with Oldest and passes
 * the ids to Remove, as reading deletes nothing. count_ mirrors the number of rows so that Push
 * and Count need no query.
 */
#include "platform/store/sqlite_event_queue.h"

#include <sqlite3.h>

#include <algorithm>

#include "platform/engine/log.h"
#include "platform/store/sqlite_preferences.h"

namespace td {

std::shared_ptr<OutgoingEventQueue> SqliteEventQueue::Open(const std::string& folder, size_t cap) {
    // An empty folder gives a bare file name, relative to the working directory.
    const std::string path = (folder.empty() ? std::string() : folder + "/") + SqlitePreferences::kFileName;
    std::shared_ptr<SqliteEventQueue> queue(new SqliteEventQueue());
    queue->SetCap(cap);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails: its message has to be
        // read before the close. Closing a null one does nothing.
        Log::Warning(Str("Analytics queue: cannot open ", path, " (", db ? sqlite3_errmsg(db) : "no memory",
                         "); events wait in memory for this run"));
        sqlite3_close_v2(db);
        auto memory = std::make_shared<MemoryOutgoingEventQueue>();
        memory->SetCap(cap);
        return memory;
    }
    // From here the queue owns the connection, so the later early return closes it through the
    // destructor.
    queue->db_ = db;
    // Another connection may hold the file's write lock; statements wait up to two seconds for it
    // before they fail as busy.
    sqlite3_busy_timeout(db, 2000);
    // With WAL and NORMAL, a power cut may lose the latest commits but does not damage the
    // database. AUTOINCREMENT never reuses an id, so a late Remove cannot hit a newer event.
    if (!queue->Run("PRAGMA journal_mode=WAL") || !queue->Run("PRAGMA synchronous=NORMAL") ||
        !queue->Run("CREATE TABLE IF NOT EXISTS analytics_queue ("
                    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                    " service TEXT NOT NULL,"
                    " payload TEXT NOT NULL)")) {
        Log::Warning(Str("Analytics queue: ", path, " cannot hold it; events wait in memory for this run"));
        auto memory = std::make_shared<MemoryOutgoingEventQueue>();
        memory->SetCap(cap);
        return memory;
    }
    queue->CountRows();
    return queue;
}

SqliteEventQueue::~SqliteEventQueue() {
    if (db_) sqlite3_close_v2(db_);
}

bool SqliteEventQueue::Run(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) Log::Warning(Str("Analytics queue: ", message ? message : sqlite3_errstr(rc)));
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

// Rows from earlier runs count too; if the query fails, the count is 0.
void SqliteEventQueue::CountRows() {
    sqlite3_stmt* count = nullptr;
    count_ = 0;
    if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM analytics_queue", -1, &count, nullptr) == SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW)
        count_ = static_cast<size_t>(sqlite3_column_int64(count, 0));
    sqlite3_finalize(count);
}

// An event that cannot be inserted is dropped without a message, and count_ stays as it was.
void SqliteEventQueue::Push(const std::string& service, const std::string& payload) {
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db_, "INSERT INTO analytics_queue (service, payload) VALUES (?1, ?2)", -1, &insert,
                           nullptr) != SQLITE_OK)
        return;
    sqlite3_bind_text(insert, 1, service.data(), static_cast<int>(service.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, payload.data(), static_cast<int>(payload.size()), SQLITE_TRANSIENT);
    const bool added = sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_finalize(insert);
    if (!added) return;
    ++count_;
    if (count_ <= cap()) return;
    // Past the cap the oldest go, so offline play can never fill the disk.
    sqlite3_stmt* trim = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "DELETE FROM analytics_queue WHERE id IN"
                           " (SELECT id FROM analytics_queue ORDER BY id LIMIT ?1)",
                           -1, &trim, nullptr) == SQLITE_OK) {
        // The cap covers all services together: with a cap of 100 and 130 rows, the 30 lowest ids
        // go, whichever service they belong to. If the delete fails, count_ stays high and the
        // next Push tries again.
        sqlite3_bind_int64(trim, 1, static_cast<sqlite3_int64>(count_ - cap()));
        if (sqlite3_step(trim) == SQLITE_DONE)
            count_ -= std::min(count_, static_cast<size_t>(sqlite3_changes(db_)));
    }
    sqlite3_finalize(trim);
}

// Lowest ids first, so events come out in the order they were pushed. An error midway returns the
// rows read so far.
std::vector<QueuedEvent> SqliteEventQueue::Oldest(const std::string& service, size_t max) const {
    std::vector<QueuedEvent> out;
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "SELECT id, payload FROM analytics_queue WHERE service = ?1 ORDER BY id LIMIT ?2",
                           -1, &select, nullptr) != SQLITE_OK)
        return out;
    sqlite3_bind_text(select, 1, service.data(), static_cast<int>(service.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(select, 2, static_cast<sqlite3_int64>(max));
    while (sqlite3_step(select) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(select, 1);
        out.push_back({sqlite3_column_int64(select, 0), service,
                       text ? std::string(reinterpret_cast<const char*>(text),
                                          static_cast<size_t>(sqlite3_column_bytes(select, 1)))
                            : std::string()});
    }
    sqlite3_finalize(select);
    return out;
}

void SqliteEventQueue::Remove(const std::vector<int64_t>& ids) {
    if (ids.empty()) return;
    sqlite3_stmt* remove = nullptr;
    if (sqlite3_prepare_v2(db_, "DELETE FROM analytics_queue WHERE id = ?1", -1, &remove, nullptr) !=
        SQLITE_OK)
        return;
    // One transaction for the batch saves a separate commit for each id.
    Run("BEGIN");
    for (int64_t id : ids) {
        sqlite3_bind_int64(remove, 1, id);
        sqlite3_step(remove);
        // A statement must be reset before it can be bound and run again.
        sqlite3_reset(remove);
    }
    Run("COMMIT");
    sqlite3_finalize(remove);
    // Counted afresh, because ids that were already gone delete nothing and ids.size() could be
    // too many.
    CountRows();
}

void SqliteEventQueue::Clear() {
    Run("DELETE FROM analytics_queue");
    count_ = 0;
}

}  // namespace td
