// The document file: typed values that come back after a reload, damaged files set aside, and writes
// that replace the file in one step even when the process is killed in the middle.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/document.h"
#include "platform/store/store_test_support.h"

namespace td {
namespace {

using namespace std::chrono;
using nlohmann::json;
using test::LogCapture;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Exercises Document and the atomic file helpers on real files in a temporary folder. The document
// tests save into one Document, call Write, then Load the same path through a second one, so what
// is expected can only have come from the disk. Load is called right after construction
// throughout, and the captured log together with the folder's names shows how it took the file.
// The last test calls the file helpers directly.
TEST(JsonDocument, TypedValuesComeBackAfterReloading) {
    TempDir dir;
    const DateTime when = sys_days{2026y / December / 23} + 8h + 1min + 2s;
    {
        Document doc(dir / "td.json");
        doc.Load();
        EXPECT_FALSE(doc.FileExists());
        EXPECT_EQ(doc.size(), 0u);
        doc.SaveInt("playerKills", 41);
        doc.SaveString("rankingDate", "2026-12-23");
        // Saved as 08:01:02.300 and expected back as 08:01:02, so the stored form keeps whole
        // seconds only.
        doc.SaveDateTime("lastScoreUpdate", when + 300ms);
        doc.SaveJson("leaderboardScores", json::array({{{"name", "Ada"}, {"score", 12}}, {{"name", "Bo"}}}));
        // Neither 0xFF nor 0xFE can occur in UTF-8, so each becomes one U+FFFD, the bytes EF BF
        // BD.
        doc.SaveString("bad utf8", "\xff\xfe ok");
        ASSERT_TRUE(doc.Write());
        EXPECT_TRUE(doc.FileExists());
    }
    Document doc(dir / "td.json");
    doc.Load();
    EXPECT_TRUE(doc.HasKey("playerKills"));
    EXPECT_EQ(doc.LoadInt("playerKills", 0), 41);
    EXPECT_EQ(doc.LoadString("rankingDate", "none"), "2026-12-23");
    EXPECT_EQ(doc.LoadDateTime("lastScoreUpdate", MinimumDateTime()), when);
    ASSERT_NE(doc.Find("leaderboardScores"), nullptr);
    EXPECT_EQ((*doc.Find("leaderboardScores"))[0]["name"], "Ada");
    EXPECT_EQ(doc.LoadString("bad utf8", ""), "\xEF\xBF\xBD\xEF\xBF\xBD ok")
        << "kept, with the bad bytes marked";

    // Missing keys and other types give the default.
    EXPECT_EQ(doc.LoadInt("rankingDate", -1), -1);
    EXPECT_EQ(doc.LoadString("playerKills", "none"), "none");
    EXPECT_EQ(doc.LoadDateTime("rankingDate", MinimumDateTime()), MinimumDateTime());
    EXPECT_EQ(doc.LoadInt("missing", 7), 7);
    // 1 << 40 is 1099511627776, above the 32-bit maximum of 2147483647. LoadInt must give the
    // default and not the low 32 bits, which are 0.
    doc.SaveJson("big", json(int64_t{1} << 40));
    doc.SaveJson("fraction", json(1.5));
    EXPECT_EQ(doc.LoadInt("big", 3), 3) << "beyond 32 bits";
    EXPECT_EQ(doc.LoadInt("fraction", 3), 3);
    doc.SaveJson("negative", json(-5));
    EXPECT_EQ(doc.LoadInt("negative", 3), -5);
}

TEST(JsonDocument, DamagedFileIsMovedAsideAndTheDocumentStartsEmpty) {
    // Besides text that does not parse, the cases hold valid JSON whose top level is no object,
    // and well-formed nesting that must be refused for its depth. The binary case gives its length
    // because its leading NUL would otherwise end the string at once.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"truncated", "{\"playerKills\": 4, \"leaderboardScores\": [{\"name\": \"A"},
        {"a list", "[1, 2, 3]"},
        {"a number", "42"},
        {"binary", std::string("\0\x01\x02{", 4)},
        {"nested too deeply", "{\"a\":" + std::string(5000, '[') + std::string(5000, ']') + "}"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        TempDir dir;
        WriteFile(dir / "td.json", bytes);
        LogCapture log;
        Document doc(dir / "td.json");
        doc.Load();
        EXPECT_EQ(doc.size(), 0u);
        EXPECT_EQ(log.Count("is damaged"), 1u);
        std::string moved = dir.Find("td.json.broken-");
        ASSERT_FALSE(moved.empty());
        EXPECT_EQ(ReadFile(moved), bytes);
        doc.SaveInt("playerKills", 1);
        ASSERT_TRUE(doc.Write());
        Document again(dir / "td.json");
        again.Load();
        // The truncated case held 4 under this key, so reading 1 also shows that nothing of the
        // old text came through.
        EXPECT_EQ(again.LoadInt("playerKills", 0), 1);
    }
}

TEST(JsonDocument, UnreadableFileIsNeverOverwritten) {
    TempDir dir;
    WriteFile(dir / "td.json", "{\"playerKills\": 9}");
    int status = test::RunInChild([&] {
        // Root reads anything: the child gives up its user for an unprivileged one.
        chmod(dir.path().c_str(), 0755);
        chmod((dir / "td.json").c_str(), 0);
        // The group goes first: once the user is unprivileged, the process may no longer change
        // its group.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 1;
        LogCapture log;
        Document doc(dir / "td.json");
        doc.Load();
        if (log.Count("cannot read") != 1) return 2;
        doc.SaveInt("playerKills", 0);
        if (doc.Write()) return 3;
        return 0;
    });
    EXPECT_EQ(status, 0);
    // A mode 0 file refuses its own owner too, so the parent restores the permission before it
    // reads.
    chmod((dir / "td.json").c_str(), 0644);
    EXPECT_EQ(ReadFile(dir / "td.json"), "{\"playerKills\": 9}");
}

TEST(AtomicFile, ReplacesTheFileAndLeavesNothingBehind) {
    TempDir dir;
    ASSERT_TRUE(WriteFileAtomically(dir / "a.txt", "old"));
    ASSERT_TRUE(WriteFileAtomically(dir / "a.txt", "new content"));
    EXPECT_EQ(ReadFile(dir / "a.txt"), "new content");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.txt"});

    std::string error;
    EXPECT_FALSE(WriteFileAtomically(dir / "missing/a.txt", "x", &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;

    // A leftover is named after its target plus .tmp- and two numbers; the cleanup must take it
    // and keep the target beside it.
    WriteFile(dir / "a.txt.tmp-123-0", "left by a killed write");
    RemoveStaleTemporaries(dir / "a.txt");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.txt"});
}

}  // namespace
}  // namespace td
