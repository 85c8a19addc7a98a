// The program as real processes: one game per data folder, simulate stopped by a signal after the match
// under way, progress that survives SIGKILL right after a match, and refused flags that create nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/document.h"
#include "platform/store/sqlite_preferences.h"
#include "platform/store/store_test_support.h"

// Starts the built binary as child processes and judges it from outside: by exit status, by
// captured output and by the stores left in the data folder. Process spawns its child in the
// constructor, with stdout and stderr going to files that can be read while it runs, and reaps it
// in Wait or at the latest in the destructor. SimulateArgs builds the command line for short
// matches, and the JSON lines they print are compared with what is on disk. The stores are opened
// here only after the child that used them has ended, so each Wait must come before those reads.
extern char** environ;

namespace td {
namespace {

using test::ReadFile;
using test::TempDir;

// One run of tether-derby with its output in files.
struct Process {
    // -1 means there is no child left to reap; Wait restores it so that the destructor does not
    // signal a number the system may have given to another process.
    pid_t pid = -1;
    std::string out, err;

    Process(const std::vector<std::string>& args, const std::string& folder, const std::string& name) {
        out = folder + "/" + name + ".out";
        err = folder + "/" + name + ".err";
        std::vector<std::string> all = {TD_TEST_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        // The pointers lead into the strings of `all`, so they are taken only once it is complete:
        // a later insert could move the strings and leave argv dangling.
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child opens its own descriptors 1 and 2, so the parent has none to close, and
        // O_TRUNC drops the text of an earlier run with the same name.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // EXPECT rather than ASSERT, because ASSERT returns from the function and a constructor
        // cannot do that.
        EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    // The exit status, or 128 + the signal that ended it.
    int Wait() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        // A child killed by SIGKILL, number 9, gives 137, in the manner of a shell.
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    }
    // Call this after Wait: parse throws on a line that is only partly written.
    std::vector<nlohmann::json> Lines() const {
        std::vector<nlohmann::json> lines;
        std::istringstream in(ReadFile(out));
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
        return lines;
    }
    // Waits until `count` match lines were printed.
    bool WaitForLines(size_t count) const {
        // The steady clock keeps the deadline right even if the system time is changed meanwhile.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(240);
        while (std::chrono::steady_clock::now() < until) {
            std::istringstream in(ReadFile(out));
            size_t n = 0;
            for (std::string line; std::getline(in, line);)
                n += line.empty() ? 0 : 1;
            if (n >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    ~Process() {
        // A failed ASSERT leaves the test while its child may still have thousands of matches to
        // play. The child is ended here, before the TempDir declared ahead of it is destroyed.
        if (pid > 0) {
            kill(pid, SIGKILL);
            Wait();
        }
    }
};

// Short matches with one rival, so a few cost little.
std::vector<std::string> SimulateArgs(const TempDir& dir, const std::string& data, long matches) {
    test::WriteFile(dir / "rc.json", R"({"RoundTime": 20})");
    return {"simulate",      "--matches",  std::to_string(matches),
            "--bots",        "1",          "--remote-config",
            dir / "rc.json", "--data-dir", data};
}

// Adds up the kills of the isPlayer entry over all matches and skips the rivals: 2 kills in one
// line and 3 in the next give 5.
int PlayerKills(const std::vector<nlohmann::json>& lines) {
    int kills = 0;
    for (const auto& line : lines)
        for (const auto& p : line["players"])
            if (p["isPlayer"].get<bool>()) kills += p["kills"].get<int>();
    return kills;
}

TEST(Program, OneGamePerDataFolderAndSignalsStopSimulateAfterTheMatch) {
    TempDir dir;
    const std::string data = dir / "data";
    Process first(SimulateArgs(dir, data, 100000), dir.path(), "first");
    // A printed match proves that the first game is past its start and holds the folder; without
    // this wait the second could get there first.
    ASSERT_TRUE(first.WaitForLines(1)) << ReadFile(first.err);

    // A second copy, headless or windowed, is refused before it touches anything.
    const std::string busy = "Another Tether Derby is already using " + data + "\n";
    Process second(SimulateArgs(dir, data, 1), dir.path(), "second");
    EXPECT_EQ(second.Wait(), 1);
    EXPECT_EQ(ReadFile(second.err), busy);
    EXPECT_EQ(ReadFile(second.out), "");
    Process window({"--data-dir", data, "--offscreen", "--frames", "1"}, dir.path(), "window");
    EXPECT_EQ(window.Wait(), 1);
    EXPECT_EQ(ReadFile(window.err), busy);

    // SIGINT: the match under way ends, its line is printed, everything is saved, status 130.
    kill(first.pid, SIGINT);
    // 130 is 128 + 2, the number of SIGINT.
    EXPECT_EQ(first.Wait(), 130) << ReadFile(first.err);
    const std::vector<nlohmann::json> played = first.Lines();
    ASSERT_GE(played.size(), 1u);
    const nlohmann::json& last = played.back()["profile"];
    // With three lines printed, the last must say PlayCount 3: the match under way at the signal
    // is counted and printed like the others.
    EXPECT_EQ(last["PlayCount"].get<int>(), static_cast<int>(played.size()));
    {
        // The block closes this connection before the next game starts on the same folder;
        // value_or(-1) makes an absent key fail the comparison.
        auto prefs = SqlitePreferences::Open(data);
        EXPECT_EQ(prefs->GetInt("PlayCount").value_or(-1), static_cast<int>(played.size()));
        EXPECT_EQ(prefs->GetInt("totalPoints").value_or(-1), last["totalPoints"].get<int>());
    }

    // SIGKILL right after a match: its coins and the day's leaderboard kills are on disk, and the lock
    // the killed game held does not block the next start.
    Process killed(SimulateArgs(dir, data, 100000), dir.path(), "killed");
    ASSERT_TRUE(killed.WaitForLines(2)) << ReadFile(killed.err);
    kill(killed.pid, SIGKILL);
    EXPECT_EQ(killed.Wait(), 128 + SIGKILL);
    // The second run continues the profile of the first, so its totals are measured against the
    // lines of both.
    std::vector<nlohmann::json> all = played;
    for (auto& line : killed.Lines())
        all.push_back(line);
    {
        auto prefs = SqlitePreferences::Open(data);
        // At least, not equal: the kill may land after a further match was saved but before its
        // line was printed. The disk may be ahead of the output but not behind it.
        EXPECT_GE(prefs->GetInt("totalPoints").value_or(-1), all.back()["profile"]["totalPoints"].get<int>());
        EXPECT_GE(prefs->GetInt("PlayCount").value_or(-1), static_cast<int>(all.size()));
        Document board(data + "/td.json");
        board.Load();
        EXPECT_GE(board.LoadInt("playerKills", 0), PlayerKills(all));
    }
    Process next(SimulateArgs(dir, data, 1), dir.path(), "next");
    EXPECT_EQ(next.Wait(), 0) << ReadFile(next.err);
    ASSERT_EQ(next.Lines().size(), 1u);
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(Program, SimulateOpensTheStoresOnce) {
    TempDir dir;
    const std::string data = dir / "data";
    // A directory sits where the database file belongs, so opening it fails. Each failed opening
    // logs a warning, which lets the count below stand for the number of attempts.
    std::filesystem::create_directories(data + "/preferences.db");  // a store that cannot be opened
    Process run(SimulateArgs(dir, data, 1), dir.path(), "run");
    EXPECT_EQ(run.Wait(), 0) << ReadFile(run.err);
    EXPECT_EQ(Count(ReadFile(data + "/log.txt"), "Preferences: cannot write"), 1u);
}

TEST(Program, RefusedFlagsLeaveNoDataFolderBehind) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    test::WriteFile(dir / "bad.script", "0.5 jump 1 2\n");
    const Case cases[] = {
        {{"--script", dir / "missing.script"}, "cannot read the script"},
        {{"--script", dir / "bad.script"}, "bad.script"},
        {{"--edition", "gold"}, "--edition"},
        {{"simulate", "--arena", "../physics"}, "no arena of the catalogue"},
        {{"simulate", "--arena", "map01.json"}, "no arena of the catalogue"},
        {{"simulate", "--matches", "0"}, "--matches"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a folder name of its own, so one that was wrongly created cannot affect
        // the check of the next case.
        const std::string data = dir / ("data" + std::to_string(n));
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--data-dir", data});
        Process p(args, dir.path(), "p" + std::to_string(n++));
        // Refused flags end with 2, unlike the 1 of a busy data folder.
        EXPECT_EQ(p.Wait(), 2) << c.said;
        EXPECT_NE(ReadFile(p.err).find(c.said), std::string::npos) << ReadFile(p.err);
        EXPECT_FALSE(std::filesystem::exists(data)) << c.said;
    }
}

}  // namespace
}  // namespace td
