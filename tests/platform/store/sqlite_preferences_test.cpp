// The preferences file keeps what the game wrote across launches, survives damage and refusing disks,
// and never lets a key change the SQL it runs.
#include "platform/store/sqlite_preferences.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/data.h"
#include "platform/store/store_test_support.h"

namespace td {
namespace {

using test::LogCapture;
using test::RunInChild;
using test::TempDir;

// Checks the preferences store on real database files, directly or through Data, which Bind points
// at a store. Tests open the same folder again to see what reached the disk. Steps that need a
// killed process, lost write permission or a file-size limit run in a forked child, so their
// effect on the process ends with it, and the parent then looks at what is left in the folder. Log
// lines are counted, because a condition has to be reported once and not for each write.
TEST(SqlitePreferences, TypedValuesSurviveReopening) {
    TempDir dir;
    // Serves as key and as value. Pasted into SQL text, its quote would end the literal and the
    // rest would drop the table; it has to come back as an ordinary string.
    const std::string hostile = "x'); DROP TABLE preferences; --";
    // The explicit length keeps the NUL and the b behind it; without it the string would be just
    // "a".
    const std::string nul("a\0b", 3);
    {
        auto store = SqlitePreferences::Open(dir.path());
        EXPECT_TRUE(store->persistent());
        store->SetInt("totalPoints", 1250);
        store->SetInt("min", std::numeric_limits<int32_t>::min());
        store->SetInt("max", std::numeric_limits<int32_t>::max());
        store->SetFloat("volume", 0.1f);
        store->SetFloat("inf", std::numeric_limits<float>::infinity());
        store->SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        store->SetString("currentPlayerName", "Zoë 🚗");
        store->SetString(hostile, hostile);
        store->SetString(nul, nul);
        store->SetString("empty", "");
        store->SetInt("gone", 1);
        store->DeleteKey("gone");
        // The same key takes an int and then a string. Only the string may be left after
        // reopening, so a new value replaces one of another kind.
        store->SetInt("replaced", 3);
        store->SetString("replaced", "three");
    }
    auto store = SqlitePreferences::Open(dir.path());
    EXPECT_EQ(store->GetInt("totalPoints"), 1250);
    EXPECT_EQ(store->GetInt("min"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(store->GetInt("max"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(store->GetFloat("volume"), 0.1f) << "a float reads back bit for bit";
    EXPECT_EQ(store->GetFloat("inf"), std::numeric_limits<float>::infinity());
    // NaN compares unequal even to itself, so the test first makes sure that a value is there and
    // then asks isnan.
    ASSERT_TRUE(store->GetFloat("nan").has_value());
    EXPECT_TRUE(std::isnan(*store->GetFloat("nan")));
    EXPECT_EQ(store->GetString("currentPlayerName"), "Zoë 🚗");
    EXPECT_EQ(store->GetString(hostile), hostile);
    EXPECT_EQ(store->GetString(nul), nul);
    EXPECT_EQ(store->GetString("empty"), "");
    EXPECT_FALSE(store->HasKey("gone"));
    EXPECT_EQ(store->GetString("replaced"), "three");
    EXPECT_FALSE(store->GetInt("replaced").has_value());
    EXPECT_FALSE(store->GetFloat("totalPoints").has_value()) << "kinds stay apart";
    EXPECT_FALSE(store->GetString("totalPoints").has_value());

    store->DeleteAll();
    // Lets go of the store before opening the folder again, so the missing keys are looked up by a
    // new store.
    store.reset();
    store = SqlitePreferences::Open(dir.path());
    EXPECT_FALSE(store->HasKey("totalPoints")) << "reset reaches the file: the next launch is a first launch";
    EXPECT_FALSE(store->HasKey("currentPlayerName"));
}

TEST(SqlitePreferences, ValueWrittenInOneProcessIsReadInTheNext) {
    TempDir dir;
    // The child ends without closing anything, like a game killed after a write.
    int status = RunInChild([&] {
        Data::Bind(SqlitePreferences::Open(dir.path()));
        Data::Set("totalPoints", int32_t{777});
        Data::Set("RoundTime", 75.5f);
        Data::Set("selectedArena", "map02");
        Data::SetDateTime("NextBoostTime", std::chrono::sys_days{std::chrono::year{2027} / 1 / 2});
        // This read shows that the value is visible at once in the child. The parent's reads show
        // that it also left the process without a closing step, since the binding still holds the
        // store when RunInChild calls _exit.
        return Data::GetInt("totalPoints", 0) == 777 ? 0 : 1;
    });
    ASSERT_EQ(status, 0);
    Data::Bind(SqlitePreferences::Open(dir.path()));
    EXPECT_EQ(Data::GetInt("totalPoints", 0), 777);
    EXPECT_EQ(Data::GetFloat("RoundTime", 60.f), 75.5f);
    EXPECT_EQ(Data::GetString("selectedArena", "map01"), "map02");
    EXPECT_EQ(Data::GetDateTime("NextBoostTime", Data::MinDateTime()),
              std::chrono::sys_days{std::chrono::year{2027} / 1 / 2});
    // The binding is static and would outlast the test, so it is undone before dir deletes the
    // folder.
    Data::Bind(nullptr);
}

// Builds a sound database, then damages it in the way the case asks.
std::string DamagedBytes(const TempDir& dir, const std::string& how) {
    if (how == "text") return "{\"totalPoints\": 5}\n";
    if (how == "zeros") return std::string(8192, '\0');
    // The signature alone, 15 characters and its NUL, with no database behind it. The length is
    // needed to keep that NUL.
    if (how == "empty header") return std::string("SQLite format 3\0", 16);
    {
        // The store is released at the end of this block, before the file is read. 400 values of
        // 200 characters are 80000 bytes of content, far more than the 4096 bytes the "pages" case
        // leaves intact.
        auto store = SqlitePreferences::Open(dir.path());
        for (int i = 0; i < 400; ++i)
            store->SetString("key" + std::to_string(i), std::string(200, 'v'));
    }
    std::string bytes = test::ReadFile(dir / "preferences.db");
    std::filesystem::remove(dir / "preferences.db");
    if (how == "truncated") return bytes.substr(0, bytes.size() / 3);
    // "pages": scribble over the b-tree pages after the first one.
    for (size_t i = 4096; i < bytes.size(); i += 7)
        bytes[i] = char(0xA5 ^ (i & 0xff));
    return bytes;
}

TEST(SqlitePreferences, DamagedFileIsMovedAsideAndTheGameStartsFromDefaults) {
    for (const char* how : {"text", "zeros", "empty header", "truncated", "pages"}) {
        SCOPED_TRACE(how);
        TempDir dir;
        const std::string bytes = DamagedBytes(dir, how);
        test::WriteFile(dir / "preferences.db", bytes);
        LogCapture log;
        Data::Bind(SqlitePreferences::Open(dir.path()));
        EXPECT_EQ(Data::GetInt("totalPoints", 0), 0);
        EXPECT_EQ(Data::GetInt("currentPlayerLevel", 1), 1);
        // The sound database behind "truncated" and "pages" held key1, so its absence shows that
        // the store starts empty instead of rescuing part of the old file.
        EXPECT_FALSE(Data::KeyExists("key1"));
        EXPECT_EQ(log.Count("is damaged"), 1u);
        const std::string moved = dir.Find("preferences.db.broken-");
        ASSERT_FALSE(moved.empty());
        EXPECT_EQ(test::ReadFile(moved), bytes) << "the damaged file is kept as it was";

        Data::Set("totalPoints", int32_t{40});
        // Binds a newly opened store, so 40 has to come from the file. The count of damage lines
        // must stay at 1, which means this second opening took the file as sound.
        Data::Bind(SqlitePreferences::Open(dir.path()));
        EXPECT_EQ(Data::GetInt("totalPoints", 0), 40) << "the fresh file works";
        EXPECT_EQ(log.Count("is damaged"), 1u);
        Data::Bind(nullptr);
    }
}

TEST(SqlitePreferences, ReadOnlyFolderLogsAndKeepsValuesInMemory) {
    TempDir fresh;
    TempDir saved;
    // The returned store is a temporary, released at the end of this statement and so before the
    // child is forked.
    SqlitePreferences::Open(saved.path())->SetInt("totalPoints", 300);
    int status = RunInChild([&] {
        // Has to happen in a child: a root process that gives up its user this way cannot take it
        // back.
        if (!test::LoseWriteAccess(fresh.path())) return 1;
        LogCapture log;
        auto store = SqlitePreferences::Open(fresh.path());
        // The refusal is reported on opening, before the first Set. The value set next must be
        // readable although no database file may appear.
        if (log.Count("cannot write") != 1) return 2;
        store->SetInt("totalPoints", 12);
        if (store->GetInt("totalPoints") != 12) return 3;
        if (std::filesystem::exists(fresh / "preferences.db")) return 4;
        return 0;
    });
    EXPECT_EQ(status, 0);
    status = RunInChild([&] {
        if (!test::LoseWriteAccess(saved.path())) return 1;
        LogCapture log;
        auto store = SqlitePreferences::Open(saved.path());
        if (log.Count("cannot write") != 1) return 2;
        if (store->GetInt("totalPoints") != 300) return 3;  // what was saved still counts
        // Changes a saved key and adds a new one. Both must be readable, and the count below stays
        // at 1 because later writes do not repeat the message.
        store->SetInt("totalPoints", 310);
        store->SetInt("WinStreak", 2);
        if (store->GetInt("totalPoints") != 310 || store->GetInt("WinStreak") != 2) return 4;
        if (log.Count("cannot write") != 1) return 5;
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(saved.Find("preferences.db.broken-").empty()) << "a refusing folder is not damage";
}

TEST(SqlitePreferences, FullDiskLogsOnceAndWritesTheValuesWhenSpaceReturns) {
    TempDir dir;
    int status = RunInChild([&] {
        // By default this signal ends a process that writes past the limit. Ignored, it lets the
        // write fail with an error the store can handle.
        signal(SIGXFSZ, SIG_IGN);  // a file-size limit makes writes fail like a full disk
        LogCapture log;
        auto store = SqlitePreferences::Open(dir.path());
        store->SetInt("totalPoints", 5);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        rlimit tight = limit;
        // Only the soft limit is lowered. The hard one stays as it was, so even an unprivileged
        // process may raise the soft limit again below.
        tight.rlim_cur = 64 * 1024;
        setrlimit(RLIMIT_FSIZE, &tight);
        // 262144 bytes cannot fit in a file limited to 65536, so this write fails. The small one
        // after it must not log again, and both values must still be readable while the store
        // reports that it is not persistent.
        store->SetString("bigRecord", std::string(256 * 1024, 'r'));
        store->SetInt("totalPoints", 6);
        if (log.Count("cannot write") != 1) return 1;
        if (store->GetInt("totalPoints") != 6 || store->GetString("bigRecord")->size() != 256 * 1024)
            return 2;
        if (store->persistent()) return 3;
        setrlimit(RLIMIT_FSIZE, &limit);
        // An ordinary write after the limit is lifted brings the store back. It turns persistent,
        // logs that once, and the earlier bigRecord and totalPoints reach the file too, as the
        // parent checks.
        store->SetInt("WinStreak", 1);
        if (!store->persistent()) return 4;
        if (log.Count("writes reach") != 1) return 5;
        return 0;
    });
    ASSERT_EQ(status, 0);
    auto store = SqlitePreferences::Open(dir.path());
    EXPECT_EQ(store->GetInt("totalPoints"), 6);
    EXPECT_EQ(store->GetInt("WinStreak"), 1);
    ASSERT_TRUE(store->GetString("bigRecord").has_value()) << "the write that failed was made again";
    EXPECT_EQ(store->GetString("bigRecord")->size(), 256u * 1024);
}

TEST(SqlitePreferences, AJournalThatFillsTheDiskIsFoldedInOnceAndWritingGoesOn) {
    TempDir dir;
    constexpr int kKeys = 300;
    int status = RunInChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        LogCapture log;
        auto store = SqlitePreferences::Open(dir.path());
        // Room for the values, not for a journal of every write since the last checkpoint.
        rlimit tight{};
        getrlimit(RLIMIT_FSIZE, &tight);
        // The limit is 196608 bytes for each file. The values come to 300 times 200, or 60000
        // bytes, which leaves the database room for keys and page overhead.
        tight.rlim_cur = 192 * 1024;
        setrlimit(RLIMIT_FSIZE, &tight);
        for (int i = 0; i < kKeys; ++i)
            store->SetString("record" + std::to_string(i), std::string(200, 'a' + i % 26));
        if (!store->persistent()) return 1;
        // Reaching the limit is logged once as a full disk but not as a failed write, and the
        // store stays persistent, unlike in the test before, where the value itself was too big.
        if (log.Count("the disk is full") != 1) return 2;
        if (log.Count("cannot write") != 0) return 3;
        return 0;
    });
    ASSERT_EQ(status, 0);
    auto store = SqlitePreferences::Open(dir.path());
    for (int i = 0; i < kKeys; ++i)
        ASSERT_TRUE(store->GetString("record" + std::to_string(i)).has_value()) << i;
}

}  // namespace
}  // namespace td
