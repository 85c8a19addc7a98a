/*
 * Downloads files one at a time over HTTP into local paths. Request queues a file, ProcessNext
 * takes the front one and sends its request, and Finish checks and stores the answer, then calls
 * ProcessNext again, so the queue drains itself. busy_ is set from sending until Finish and keeps
 * Request from starting a second download beside the first.
 */
#include "services/remote_storage.h"

#include <filesystem>
#include <fstream>

#include "platform/engine.h"
#include "platform/http.h"
#include "platform/video.h"

namespace td {

RemoteStorage::RemoteStorage(std::string baseUrl) : baseUrl_(std::move(baseUrl)) {
    // ProcessNext adds its own slash when joining, so "base//" is cut to "base" here.
    while (!baseUrl_.empty() && baseUrl_.back() == '/')
        baseUrl_.pop_back();
    enabled_ = IsHttpUrl(baseUrl_);
    if (!baseUrl_.empty() && !enabled_)
        Log::Warning("The promotion store address is not http or https; nothing is downloaded");
}

void RemoteStorage::Request(const FileData& file) {
    if (!enabled_) return;
    // The file in flight has already left the queue, so it is not matched here.
    for (const FileData& q : queue_)
        if (q == file) return;
    queue_.push_back(file);
    if (!busy_) ProcessNext();
}

void RemoteStorage::ProcessNext() {
    if (queue_.empty()) return;
    // Copied, since pop_front destroys the element that a reference would point to.
    const FileData file = queue_.front();
    queue_.pop_front();
    busy_ = true;
    std::error_code ec;
    // The error is not checked here: a folder that is still missing shows up in Finish, when the
    // part file cannot be written.
    std::filesystem::create_directories(std::filesystem::path(file.downloadLocationPath).parent_path(), ec);
    HttpRequest request = HttpRequest::Get(baseUrl_ + "/" + file.remoteFileLocation);
    request.maxResponseBytes = kMaxClipBytes;
    request.timeout = std::chrono::milliseconds(30000);
    // Empty if no shared_ptr owns the storage; Finish would then never run and busy_ would stay
    // set.
    std::weak_ptr<RemoteStorage> self = weak_from_this();
    Http::client().Send(std::move(request), [self, file](const HttpResponse& r) {
        if (auto storage = self.lock()) storage->Finish(file, r.status, r.body, r.error);
    });
}

void RemoteStorage::Finish(const FileData& file, int status, const std::string& body,
                           const std::string& error) {
    busy_ = false;
    const std::string part = file.downloadLocationPath + ".part";
    bool ok = false;
    std::string why;
    if (status < 200 || status >= 300) {
        why = error.empty() ? "status " + std::to_string(status) : error;
    } else if (body.empty() || body.size() > kMaxClipBytes) {
        why = "an empty or oversized answer";
    } else {
        {
            // The inner block closes the stream before the clip is probed and renamed, as some
            // platforms refuse to rename an open file.
            std::ofstream out(part, std::ios::binary | std::ios::trunc);
            out.write(body.data(), static_cast<std::streamsize>(body.size()));
            out.flush();
            if (!out) why = "it could not be written";
        }
        VideoInfo info;
        std::string refusal;
        // Each further step runs only while why is empty, so the first failure is the one logged
        // and a refused clip never gets the final name.
        if (why.empty() && !Video::Probe(part, info, refusal)) why = "it is not a clip the game plays";
        std::error_code ec;
        if (why.empty()) std::filesystem::rename(part, file.downloadLocationPath, ec);
        if (why.empty() && ec) why = "it could not be moved into place";
        ok = why.empty();
    }
    if (!ok) {
        std::error_code ec;
        std::filesystem::remove(part, ec);
        Log::Warning(Str("Promotion clip download of \"", file.remoteFileLocation, "\" failed: ", why));
        ++failed_;
    } else {
        Log::Info(Str("Promotion clip downloaded: ", file.downloadLocationPath));
        ++completed_;
    }
    // Reached after success and failure alike, so one bad file does not hold up those behind it;
    // it is not retried.
    ProcessNext();
}

}  // namespace td
