#pragma once
// Helpers for the store tests: a fresh temporary folder, log capture, and running a body in a real
// child process (the child reports through its exit status: 0 is success, anything else names the
// step that failed).
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "support/file_text.h"

namespace td::test {

class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "td-store-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        path_ = mkdtemp(buffer.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(path_))
            names.push_back(e.path().filename().string());
        return names;
    }
    // The first file whose name starts with `prefix`, or "".
    std::string Find(const std::string& prefix) const {
        for (auto& n : Names())
            if (n.rfind(prefix, 0) == 0) return *this / n;
        return "";
    }

  private:
    std::string path_;
};

inline std::string ReadFile(const std::string& path) {
    return testing_support::ReadAll(path);
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Collects the log lines written while it lives.
class LogCapture {
  public:
    LogCapture() {
        token_ = Log::AddSink([this](LogLevel, const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        });
    }
    ~LogCapture() { Log::RemoveSink(token_); }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    size_t Count(const std::string& part) const {
        size_t n = 0;
        for (auto& l : lines())
            if (l.find(part) != std::string::npos) ++n;
        return n;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    int token_ = 0;
};

// Runs `body` in a forked child and returns its exit status (or 128 + signal).
inline int RunInChild(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
            code = 98;
        }
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 97;
}

// In a child: makes `folder` refuse writes for this process. Root ignores folder permissions, so a
// root child also gives up its user for an unprivileged one.
inline bool LoseWriteAccess(const std::string& folder) {
    if (chmod(folder.c_str(), 0555) != 0) return false;
    if (geteuid() == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) return false;
    }
    return access(folder.c_str(), W_OK) != 0;
}

}  // namespace td::test
