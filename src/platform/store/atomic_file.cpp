// Atomic file replacement for the document and the text save file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/document.h"

namespace td {

namespace {
// The folder part of a path: "saves/a.json" gives "saves", "/a.json" gives "/", and a bare
// "a.json" gives ".", so the result can always be opened as a directory.
std::string Folder(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The writer and the clean-up both build names from this prefix; if they differed, leftovers would
// stay behind.
std::string TemporaryPrefix(const std::string& path) {
    return path + ".tmp-";
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes: if 4 of 10 are taken, the next call starts at
        // offset 4 with 6 left.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}
}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
    return WriteFileAtomically(path, bytes, nullptr);
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error) {
    // The process id and this counter keep temporary names apart between processes and between
    // threads of one process.
    static std::atomic<unsigned> counter{0};
    auto fail = [&](const char* step, int err) {
        if (error) *error = std::string(step) + ": " + std::strerror(err);
        return false;
    };
    // The temporary sits beside the target because rename cannot cross file systems.
    std::string temporary =
        TemporaryPrefix(path) + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return fail("create", errno);
    // The data must be on disk before the rename, or a power cut could leave the final name on an
    // incomplete file.
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
        // errno is kept first, since close and unlink may overwrite it.
        int err = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return fail("write", err);
    }
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temporary.c_str());
        return fail("close", err);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(temporary.c_str());
        return fail("rename", err);
    }
    // The rename itself lives in the folder: sync it so the new name survives a power cut.
    int dir = ::open(Folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Deletes each entry starting with the prefix, whichever process made it, so no write to this path
// may be under way.
void RemoveStaleTemporaries(const std::string& path) {
    std::error_code ec;
    const std::string prefix = std::filesystem::path(TemporaryPrefix(path)).filename().string();
    for (auto it = std::filesystem::directory_iterator(Folder(path), ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) == 0) std::filesystem::remove(it->path(), ec);
    }
}

}  // namespace td
