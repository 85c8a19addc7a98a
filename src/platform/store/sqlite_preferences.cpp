/*
 * Keeps typed preferences in memory and mirrors each change into an SQLite table. Opening checks
 * the database, prepares the statements and loads the rows into values_; a damaged file is set
 * aside and a second attempt creates a fresh one. A setter updates the memory store first, then
 * records just the key in pending_, and Flush writes the current value of each such key in one
 * transaction. Batches delay that flush until the outermost commit. A null db_ means memory only
 * for the run, and pending keys outlive a failed write so that a later flush can retry them.
 */
#include "platform/store/sqlite_preferences.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "platform/engine/log.h"
#include "platform/store/broken_file.h"

namespace td {

namespace {
// These numbers are stored in the kind column, so changing one would make existing rows load as
// another type or be skipped.
enum Kind : int { kInt = 0, kFloat = 1, kText = 2 };

bool IsDamage(int code) {
    // Extended codes keep the primary code in the low byte: SQLITE_CORRUPT_INDEX is 779, and 779 &
    // 0xff gives 11, which is SQLITE_CORRUPT.
    code &= 0xff;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT || code == SQLITE_FORMAT;
}

// Runs SQL that needs no result rows. reason may be null when the caller does not want the text;
// the message SQLite allocates is freed on either path.
bool Exec(sqlite3* db, const char* sql, std::string* reason) {
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK && reason) *reason = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

// A file name as the path of a file: URI (%, ? and # would end or escape it).
std::string UriPath(const std::string& path) {
    // For example, "50%#1" becomes "50%25%231". Slashes stay as they are, so the folder structure
    // survives.
    std::string out;
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            // Room for the percent sign, two hex digits and the terminating zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", unsigned(static_cast<unsigned char>(c)));
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}
}  // namespace

// The result is never null: OpenFile's return value is dropped because a store without a file
// still works from memory. An empty folder gives a path relative to the working directory.
std::shared_ptr<SqlitePreferences> SqlitePreferences::Open(const std::string& folder) {
    std::string path = folder.empty() ? std::string(kFileName) : folder + "/" + kFileName;
    std::shared_ptr<SqlitePreferences> store(new SqlitePreferences(path));
    store->OpenFile();
    return store;
}

SqlitePreferences::SqlitePreferences(std::string path) : path_(std::move(path)) {}

SqlitePreferences::~SqlitePreferences() {
    CloseDatabase();
}

bool SqlitePreferences::OpenDatabase(int flags, std::string* reason) {
    int rc = sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr);
    // SQLite usually hands back a handle even when opening fails, so its message must be read
    // before CloseDatabase releases it.
    if (rc != SQLITE_OK) {
        *reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        CloseDatabase();
        return false;
    }
    sqlite3_extended_result_codes(db_, 1);
    // Another copy of the game may hold the file for a moment.
    sqlite3_busy_timeout(db_, 2000);
    return true;
}

// Whether the open file is a sound database with our table; `damaged` tells a broken file from a
// folder we may not write to.
bool SqlitePreferences::Check(std::string* reason, bool* damaged) {
    *damaged = false;
    // Reads the error from the connection itself, so it has to run before another call on db_
    // replaces that error.
    auto fail = [&](const std::string& what) {
        int code = sqlite3_extended_errcode(db_);
        *damaged = IsDamage(code);
        *reason = what + ": " + sqlite3_errmsg(db_);
        return false;
    };
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK)
        return fail("quick_check");
    int rc = sqlite3_step(check);
    if (rc != SQLITE_ROW) {
        sqlite3_finalize(check);
        return fail("quick_check");
    }
    const unsigned char* answer = sqlite3_column_text(check, 0);
    std::string verdict = answer ? reinterpret_cast<const char*>(answer) : "";
    sqlite3_finalize(check);
    if (verdict != "ok") {
        *damaged = true;
        // The check lists every fault; the first few say enough for the log.
        for (char& c : verdict)
            if (c == '\n') c = ' ';
        if (verdict.size() > 160) verdict = verdict.substr(0, 160) + "...";
        *reason = "quick_check: " + verdict;
        return false;
    }
    std::string why;
    if (!Exec(db_, "PRAGMA journal_mode=WAL", &why)) return fail("journal");
    if (!Exec(db_, "PRAGMA synchronous=NORMAL", &why)) return fail("synchronous");
    // IF NOT EXISTS also accepts a table of this name with different columns. That mismatch shows
    // up later, when Prepare cannot compile the upsert.
    if (!Exec(db_,
              "CREATE TABLE IF NOT EXISTS preferences ("
              " key TEXT PRIMARY KEY NOT NULL,"
              " kind INTEGER NOT NULL,"
              " int_value INTEGER, float_value REAL, text_value TEXT) WITHOUT ROWID",
              &why))
        return fail("create table");
    return true;
}

// Compiles the statements that are reused for the life of the connection. It needs the table from
// Check, and stops at the first failure; CloseDatabase releases whatever was already prepared.
bool SqlitePreferences::Prepare() {
    auto prep = [&](const char* sql, sqlite3_stmt** out) {
        return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK;
    };
    return prep(
               "INSERT OR REPLACE INTO preferences (key, kind, int_value, float_value, text_value)"
               " VALUES (?1, ?2, ?3, ?4, ?5)",
               &upsert_) &&
           prep("DELETE FROM preferences WHERE key = ?1", &delete_) &&
           prep("DELETE FROM preferences", &deleteAll_) && prep("BEGIN IMMEDIATE", &begin_) &&
           prep("COMMIT", &commit_) && prep("ROLLBACK", &rollback_);
}

// Replaces the memory contents with the rows of the file. A row that fits its declared kind ends
// in continue; whatever falls through is counted as skipped and stays untouched in the file.
void SqlitePreferences::LoadAll() {
    values_.clear();
    sqlite3_stmt* all = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, kind, int_value, float_value, text_value FROM preferences", -1,
                           &all, nullptr) != SQLITE_OK)
        return;
    long skipped = 0;
    while (sqlite3_step(all) == SQLITE_ROW) {
        // SQLite columns accept values of other types, so the key's actual type is checked before
        // it is read as text.
        if (sqlite3_column_type(all, 0) != SQLITE_TEXT) {
            ++skipped;
            continue;
        }
        // Taking the length from SQLite keeps keys that contain a zero byte whole.
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(all, 0)),
                        size_t(sqlite3_column_bytes(all, 0)));
        int kind = sqlite3_column_int(all, 1);
        if (kind == kInt && sqlite3_column_type(all, 2) == SQLITE_INTEGER) {
            sqlite3_int64 v = sqlite3_column_int64(all, 2);
            // The column holds 64 bits but the store holds 32: 3000000000 is above 2147483647, so
            // that row is skipped instead of wrapping to a negative number.
            if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
                values_[key] = int32_t(v);
                continue;
            }
        } else if (kind == kFloat) {
            int type = sqlite3_column_type(all, 3);
            // SQLite keeps NaN as NULL.
            if (type == SQLITE_NULL) {
                values_[key] = std::numeric_limits<float>::quiet_NaN();
                continue;
            }
            if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) {
                values_[key] = float(sqlite3_column_double(all, 3));
                continue;
            }
        } else if (kind == kText && sqlite3_column_type(all, 4) == SQLITE_TEXT) {
            values_[key] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(all, 4)),
                                       size_t(sqlite3_column_bytes(all, 4)));
            continue;
        }
        ++skipped;
    }
    sqlite3_finalize(all);
    if (skipped) Log::Warning(Str("Preferences: skipped ", skipped, " unreadable entries in ", path_));
}

void SqlitePreferences::MoveAside(const std::string& reason) {
    // The connection must be closed before the file is renamed, so that SQLite no longer holds it
    // or its journal.
    CloseDatabase();
    std::string moved = MoveAsideBroken(path_);
    if (moved.empty()) {
        Log::Error(Str("Preferences: ", path_, " is damaged (", reason,
                       ") and cannot be moved aside; starting from defaults in memory"));
        return;
    }
    // A journal left beside the broken file belongs to it, not to the fresh one.
    std::error_code ec;
    if (std::filesystem::exists(path_ + "-wal", ec))
        std::rename((path_ + "-wal").c_str(), (moved + "-wal").c_str());
    std::filesystem::remove(path_ + "-shm", ec);
    Log::Warning(Str("Preferences: ", path_, " is damaged (", reason, "); moved aside as ", moved,
                     "; starting from defaults"));
}

// Returns true only with a checked, prepared and loaded database. On false db_ is null, which is
// what switches the setters to memory only.
bool SqlitePreferences::OpenFile() {
    std::error_code ec;
    const bool existed = std::filesystem::exists(path_, ec);
    std::string reason;
    bool damaged = false;
    // The second pass exists for the fresh file: the first finds damage and moves the file away,
    // the second creates an empty database. Failures that are not damage, such as a refused write,
    // leave the loop at once so that a good file is never moved.
    for (int attempt = 0; attempt < 2; ++attempt) {
        damaged = false;
        // Opening is lazy: a failure here means the folder or file refuses us, not a broken file.
        if (!OpenDatabase(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &reason)) break;
        if (Check(&reason, &damaged)) {
            if (Prepare()) {
                LoadAll();
                return true;
            }
            damaged = true;  // a database of some other shape
            reason = Str("unexpected layout: ", sqlite3_errmsg(db_));
        }
        if (!damaged) break;
        MoveAside(reason);
        if (std::filesystem::exists(path_, ec)) break;  // it could not be moved
    }
    CloseDatabase();
    // A damaged file is not read here, so its contents cannot leak into the defaults.
    if (existed && !damaged) {
        // Read what the file holds so this run starts from the saved values, even if it cannot write.
        std::string uri = "file:" + UriPath(path_) + "?immutable=1";
        if (sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK)
            LoadAll();
        CloseDatabase();
    }
    Log::Error(
        Str("Preferences: cannot write ", path_, " (", reason, "); settings of this run stay in memory"));
    return false;
}

// May be called repeatedly or after a partial open, since finalizing a null statement does nothing
// and the pointers are reset.
void SqlitePreferences::CloseDatabase() {
    for (sqlite3_stmt** s : {&upsert_, &delete_, &deleteAll_, &begin_, &commit_, &rollback_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void SqlitePreferences::SetInt(const std::string& key, int32_t value) {
    // Memory comes first because WriteOne takes the value from values_ when the key is flushed.
    // The other setters and DeleteKey follow the same order.
    MemoryPreferences::SetInt(key, value);
    Changed(key);
}

void SqlitePreferences::SetFloat(const std::string& key, float value) {
    MemoryPreferences::SetFloat(key, value);
    Changed(key);
}

void SqlitePreferences::SetString(const std::string& key, const std::string& value) {
    MemoryPreferences::SetString(key, value);
    Changed(key);
}

void SqlitePreferences::DeleteKey(const std::string& key) {
    MemoryPreferences::DeleteKey(key);
    Changed(key);
}

void SqlitePreferences::DeleteAll() {
    MemoryPreferences::DeleteAll();
    // Earlier key changes are moot once the whole table is to be emptied. Keys set after this
    // point are added again and written after the delete.
    pending_.clear();
    if (!db_) return;
    pendingDeleteAll_ = true;
    Flush();
}

void SqlitePreferences::Changed(const std::string& key) {
    if (!db_) return;  // memory only for this run
    // Only the key is kept, so repeated changes collapse: setting one key to 1 and then 2 within a
    // batch writes a single row holding 2.
    pending_.insert(key);
    if (batchDepth_ == 0) Flush();
}

void SqlitePreferences::BeginBatch() {
    ++batchDepth_;
}

void SqlitePreferences::CommitBatch(bool durable) {
    // A commit without a matching begin is ignored, which keeps the depth from going negative.
    if (batchDepth_ == 0) return;
    // Durability is sticky across nesting: if an inner commit asks for it and the outer one does
    // not, the outermost flush still syncs fully.
    batchDurable_ = batchDurable_ || durable;
    if (--batchDepth_ > 0) return;
    const bool full = batchDurable_;
    batchDurable_ = false;
    // Keys left over from an earlier failed write count too, so a batch without changes of its own
    // can still retry them.
    if (!db_ || (pending_.empty() && !pendingDeleteAll_)) return;
    // WAL with synchronous=NORMAL reaches the disk only at checkpoints; FULL syncs the journal at this
    // commit, so what a match banked survives a power cut.
    if (full) Exec(db_, "PRAGMA synchronous=FULL", nullptr);
    Flush();
    if (full) Exec(db_, "PRAGMA synchronous=NORMAL", nullptr);
}

// Brings one row in line with memory: a key missing from values_ is deleted, any other is inserted
// or replaced.
bool SqlitePreferences::WriteOne(const std::string& key) {
    auto it = values_.find(key);
    sqlite3_stmt* s = it == values_.end() ? delete_ : upsert_;
    sqlite3_reset(s);
    // Reset keeps old bindings. Without clearing them, a text row written after an integer 5 would
    // also carry 5 in int_value.
    sqlite3_clear_bindings(s);
    // SQLITE_STATIC makes SQLite use the bytes in place, so the key and value must stay unchanged
    // until the step below has run.
    sqlite3_bind_text(s, 1, key.data(), int(key.size()), SQLITE_STATIC);
    if (it != values_.end()) {
        const Value& v = it->second;
        if (const auto* i = std::get_if<int32_t>(&v)) {
            sqlite3_bind_int(s, 2, kInt);
            sqlite3_bind_int(s, 3, *i);
        } else if (const auto* f = std::get_if<float>(&v)) {
            sqlite3_bind_int(s, 2, kFloat);
            // A NaN is left unbound and stored as NULL, which LoadAll turns back into NaN.
            if (!std::isnan(*f)) sqlite3_bind_double(s, 4, double(*f));
        } else {
            const std::string& t = std::get<std::string>(v);
            sqlite3_bind_int(s, 2, kText);
            sqlite3_bind_text(s, 5, t.data(), int(t.size()), SQLITE_STATIC);
        }
    }
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE;
}

namespace {
// For statements without parameters or result rows, where SQLITE_DONE is the only success. The
// final reset leaves the statement ready for its next use.
bool Run(sqlite3_stmt* s) {
    sqlite3_reset(s);
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE;
}
}  // namespace

// One transaction with every pending change; rolled back when any step fails.
bool SqlitePreferences::WriteAll() {
    // BEGIN IMMEDIATE takes the write lock up front, so a competing writer is met here and not
    // halfway through the changes.
    bool ok = Run(begin_);
    // The wipe must precede the keys, otherwise it would erase values set after DeleteAll.
    if (ok && pendingDeleteAll_) ok = Run(deleteAll_);
    for (auto it = pending_.begin(); ok && it != pending_.end(); ++it)
        ok = WriteOne(*it);
    if (ok) ok = Run(commit_);
    // Some errors make SQLite roll back by itself, and a failed BEGIN opens nothing. Autocommit is
    // then on, and there is no transaction left to end.
    if (!ok && !sqlite3_get_autocommit(db_)) Run(rollback_);
    return ok;
}

// Callers make sure db_ is open. The pending state is cleared only after a successful commit, so a
// failure loses no change.
void SqlitePreferences::Flush() {
    bool ok = WriteAll();
    std::string message = ok ? "" : sqlite3_errmsg(db_);
    const int code = ok ? SQLITE_OK : (sqlite3_extended_errcode(db_) & 0xff);
    // failing_ limits the checkpoint and second try to the first failure of an outage; later
    // writes fail after a single attempt until one succeeds.
    if (!ok && !failing_ && (code == SQLITE_FULL || code == SQLITE_IOERR)) {
        // The journal grows until a checkpoint, and a checkpoint only follows a successful commit: on a
        // nearly full disk the journal alone would keep every later write out. Fold it into the
        // database and truncate it, then try once more.
        Exec(db_, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr);
        if (!diskFullSaid_)
            Log::Error(Str("Preferences: the disk is full (", message, "); the journal of ", path_,
                           " was folded into the database to make room"));
        diskFullSaid_ = true;
        ok = WriteAll();
        if (!ok) message = sqlite3_errmsg(db_);
    }
    if (ok) {
        pending_.clear();
        pendingDeleteAll_ = false;
        if (failing_)
            Log::Info(
                Str("Preferences: writes reach ", path_, " again after ", failedWrites_, " failed writes"));
        failing_ = false;
        failedWrites_ = 0;
        return;
    }
    ++failedWrites_;
    // One line per outage, not one per write.
    if (!failing_)
        Log::Error(Str("Preferences: cannot write ", path_, " (", message,
                       "); values stay in memory and are written again with the next change"));
    failing_ = true;
}

}  // namespace td
