/*
 * Takes an exclusive flock on a file in the data folder and ties it to an object: the lock lasts
 * as long as the descriptor that object owns.
 */
#include "platform/store/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace td {

DataFolderLock::Result DataFolderLock::Acquire(const std::string& folder) {
    Result result;
    const std::string path = folder + "/" + kFileName;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A lock file we may read but not write still takes a lock.
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.reason = std::strerror(errno);
        return result;
    }
    int rc;
    do {
        // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for its
        // holder.
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            result.outcome = Outcome::Busy;
        } else {
            result.reason = std::strerror(err);
        }
        return result;
    }
    result.outcome = Outcome::Locked;
    result.lock.reset(new DataFolderLock(fd));
    return result;
}

DataFolderLock::~DataFolderLock() {
    // Closing the descriptor releases the lock; the lock file itself stays in the folder.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace td
