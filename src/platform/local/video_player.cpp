// The video player: a worker thread decodes a few pictures ahead; the main thread shows each one when
// the clip's clock reaches it. When the decoder falls behind the clock waits rather than skipping, so
// every picture is shown (or at least counted) and a fast virtual clock sees the whole clip.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/local/webm_decoder.h"
#include "platform/local/webm_header.h"
#include "platform/video.h"

namespace td {

namespace {
constexpr size_t kPicturesAhead = 3;
}

bool Video::Probe(const std::string& path, VideoInfo& info, std::string& error) {
    WebmDecoder decoder;
    if (!decoder.OpenFile(path, error)) return false;
    std::vector<uint8_t> picture;
    double at = 0.0;
    if (!decoder.DecodeNext(picture, at)) {
        error = "'" + path + "' has no picture that decodes";
        return false;
    }
    info = decoder.info();
    return true;
}

bool Video::ReadHeader(const std::string& path, VideoInfo& info, std::string& error) {
    std::string bytes;
    if (!ReadClipFile(path, bytes, error)) return false;
    if (ReadWebmHeader(bytes, info, error)) return true;
    error = "'" + path + "' " + error;
    return false;
}

struct VideoPlayer::Worker {
    struct Picture {
        std::vector<uint8_t> rgba;
        double seconds = 0.0;
        bool end = false;  // the clip reached its end here
    };

    WebmDecoder decoder;
    bool looping = false;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Picture> ready;
    std::vector<std::vector<uint8_t>> spare;  // buffers handed back, so playing allocates nothing
    bool stop = false;
    bool finished = false;  // nothing more will come

    void Run() {
        long thisLoop = 0;
        while (true) {
            std::vector<uint8_t> buffer;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stop || ready.size() < kPicturesAhead; });
                if (stop) return;
                if (!spare.empty()) {
                    buffer = std::move(spare.back());
                    spare.pop_back();
                }
            }
            Picture p;
            p.rgba = std::move(buffer);
            const bool got = decoder.DecodeNext(p.rgba, p.seconds);
            // A loop that gave no picture would repeat for ever: the clip ends there.
            const bool again = !got && looping && thisLoop > 0 && decoder.Rewind();
            thisLoop = got ? thisLoop + 1 : 0;
            std::lock_guard lock(mutex);
            if (!got) {
                p.end = true;
                p.rgba.clear();
                finished = !again;
            }
            ready.push_back(std::move(p));
            if (finished) return;
        }
    }
};

VideoPlayer::VideoPlayer() : texture_(std::make_shared<Texture>()) {}

VideoPlayer::~VideoPlayer() {
    Stop();
}

bool VideoPlayer::Play() {
    Stop();
    auto worker = std::make_unique<Worker>();
    std::string error;
    if (!worker->decoder.OpenFile(url, error)) {
        Log::Warning(Str("Video refused: ", error));
        return false;
    }
    info_ = worker->decoder.info();
    worker->looping = isLooping;
    texture_ = std::make_shared<Texture>();
    texture_->name = "video";
    texture_->repeat = false;
    position_ = 0.0;
    lastShown_ = -1.0;
    framesShown_ = 0;
    worker_ = std::move(worker);
    worker_->thread = std::thread([w = worker_.get()] { w->Run(); });
    playing_ = true;
    return true;
}

void VideoPlayer::Stop() {
    playing_ = false;
    // The picture goes with the clip, so a closed video holds no memory.
    if (!texture_->pixels.empty()) texture_ = std::make_shared<Texture>();
    if (!worker_) return;
    {
        std::lock_guard lock(worker_->mutex);
        worker_->stop = true;
    }
    worker_->wake.notify_all();
    if (worker_->thread.joinable()) worker_->thread.join();
    worker_.reset();
}

double VideoPlayer::timeLeft() const {
    if (info_.duration <= 0.0) return 0.0;
    return std::max(0.0, info_.duration - position_);
}

void VideoPlayer::Update() {
    Advance(Time::unscaledDeltaTime());
}

void VideoPlayer::Advance(double seconds) {
    if (!playing_ || !worker_) return;
    const double frame = 1.0 / info_.frameRate;
    position_ += std::max(0.0, seconds);
    bool ended = false;
    bool shown = false;
    bool over = false;
    {
        std::lock_guard lock(worker_->mutex);
        auto& ready = worker_->ready;
        while (!ready.empty()) {
            Worker::Picture& p = ready.front();
            if (p.end) {
                // The last picture stays up for its own length before the clip counts as ended.
                const double endsAt = lastShown_ + frame;
                if (position_ < endsAt) break;
                ended = true;
                const bool last = worker_->finished && ready.size() == 1;
                ready.pop_front();
                if (last || !isLooping) {
                    over = true;
                    break;
                }
                // The next loop starts with the next frame, after the listeners heard of this end.
                position_ = std::max(0.0, position_ - endsAt);
                lastShown_ = -1.0;
                break;
            }
            if (p.seconds > position_) break;
            std::swap(texture_->pixels, p.rgba);
            if (!p.rgba.empty()) worker_->spare.push_back(std::move(p.rgba));
            lastShown_ = p.seconds;
            ++framesShown_;
            shown = true;
            ready.pop_front();
        }
        // Decoder behind the clock: the clock waits for it.
        if (!over && ready.empty() && !worker_->finished)
            position_ = std::min(position_, lastShown_ < 0.0 ? 0.0 : lastShown_ + frame);
    }
    worker_->wake.notify_all();
    if (shown) {
        texture_->width = info_.width;
        texture_->height = info_.height;
        texture_->MarkChanged();
    }
    if (over) {
        // The last picture stays up; the decoder and its thread go at once.
        playing_ = false;
        TexturePtr last = texture_;
        Stop();
        texture_ = std::move(last);
    }
    // Listeners may stop or restart the player; nothing here touches it afterwards.
    if (ended) {
        auto listeners = loopPointReached;
        for (auto& l : listeners)
            if (l) l(*this);
    }
}

}  // namespace td
