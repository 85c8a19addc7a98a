#pragma once
// One game per data folder: an advisory lock (flock) on a file inside the folder, held for the life of
// the process. The kernel drops it when the process ends in any way, so a killed game never blocks the
// next start.
#include <memory>
#include <string>

namespace td {

class DataFolderLock {
  public:
    static constexpr const char* kFileName = "tether-derby.lock";

    enum class Outcome { Locked, Busy, Unavailable };
    struct Result {
        Outcome outcome = Outcome::Unavailable;
        std::unique_ptr<DataFolderLock> lock;  // set when Locked
        std::string reason;                    // why the lock file could not be used (Unavailable)
    };

    // Locks `folder` (which must exist). Busy: another process holds it. Unavailable: no lock file can
    // be made there (a read-only folder); the caller decides whether to go on unlocked.
    static Result Acquire(const std::string& folder);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

  private:
    explicit DataFolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace td
