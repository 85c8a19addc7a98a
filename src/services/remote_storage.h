#pragma once
// The cloud file store of the cross-promotion: files under an http(s) base address ("promoStorageUrl",
// empty by default: nothing is fetched). Downloads run one after another through the game's HTTP
// client. A file lands under its name only once it came whole, is under the size cap and opens as a
// clip the game plays; until then it is a temporary file beside it, and a failed one is removed.
#include <deque>
#include <memory>
#include <string>

namespace td {

struct FileData {
    std::string remoteFileLocation;    // below the base address
    std::string downloadLocationPath;  // the local file
    bool operator==(const FileData&) const = default;
};

class RemoteStorage : public std::enable_shared_from_this<RemoteStorage> {
  public:
    static constexpr size_t kMaxClipBytes = 8u << 20;

    explicit RemoteStorage(std::string baseUrl);
    bool enabled() const { return enabled_; }
    // Queues a download (one equal to a queued one is ignored) and starts the queue. Hold the storage
    // in a shared_ptr: an answer that comes after it is gone is dropped.
    void Request(const FileData& file);
    bool busy() const { return busy_ || !queue_.empty(); }
    int completed() const { return completed_; }
    int failed() const { return failed_; }

  private:
    void ProcessNext();
    void Finish(const FileData& file, int status, const std::string& body, const std::string& error);
    std::string baseUrl_;
    bool enabled_ = false;
    std::deque<FileData> queue_;
    bool busy_ = false;
    int completed_ = 0, failed_ = 0;
};

}  // namespace td
