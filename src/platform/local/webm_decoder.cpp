/*
 * Feeds a clip held in memory through FFmpeg's demuxer and a VP8 or VP9 decoder and scales the
 * pictures to RGBA. Both public openers put the bytes into a fresh Impl and share Open, which
 * builds reader, demuxer and decoder in that order. DecodeNext then alternates between taking
 * pictures from the decoder and giving it packets, and Rewind takes both back to the start for
 * another loop. A failed Open drops Impl, and damage found later sets a flag; either makes
 * DecodeNext and Rewind return false until a clip is opened again.
 */
#include "platform/local/webm_decoder.h"

#include "platform/local/ffmpeg_library.h"
#include "platform/local/webm_header.h"

#include <algorithm>
#include <cstring>

namespace td {

using namespace ffmpeg;

namespace {

constexpr int kIoBufferBytes = 1 << 16;

// The id must fit the type, and other types, subtitles for one, are refused, which makes Open turn
// down the whole clip.
bool Allowed(AVCodecID id, AVMediaType type) {
    if (type == AVMEDIA_TYPE_VIDEO) return id == AV_CODEC_ID_VP8 || id == AV_CODEC_ID_VP9;
    if (type == AVMEDIA_TYPE_AUDIO) return id == AV_CODEC_ID_OPUS || id == AV_CODEC_ID_VORBIS;
    return false;
}

// Our reader of the clip's bytes, with the buffer FFmpeg may have replaced meanwhile.
struct IoFree {
    // avio_context_free leaves the buffer alone, so it is freed first, through the context's own
    // pointer.
    void operator()(AVIOContext* io) const {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
struct InputFree {
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
using IoPtr = std::unique_ptr<AVIOContext, IoFree>;
using InputPtr = std::unique_ptr<AVFormatContext, InputFree>;

}  // namespace

// The reader keeps a raw pointer to this object for Read and Seek, so it must stay at one address
// while the clip is open.
struct WebmDecoder::Impl {
    std::string bytes;
    int64_t pos = 0;
    // Declared in this order so that the demuxer goes before the reader it reads through.
    IoPtr io;
    InputPtr format;
    CodecPtr codec;
    ScalerPtr sws;
    PacketPtr packet;
    FramePtr frame;
    int stream = -1;
    double timeBase = 0.0;
    int64_t startPts = 0;
    long decoded = 0;
    bool flushing = false;

    static int Read(void* opaque, uint8_t* buf, int size) {
        auto* self = static_cast<Impl*>(opaque);
        const int64_t left = static_cast<int64_t>(self->bytes.size()) - self->pos;
        // The end is an error code, not a zero count. With 100000 bytes and requests of 65536 the
        // answers are 65536, 34464 and then the end.
        if (left <= 0) return AVERROR_EOF;
        const int n = static_cast<int>(std::min<int64_t>(left, size));
        std::memcpy(buf, self->bytes.data() + self->pos, static_cast<size_t>(n));
        self->pos += n;
        return n;
    }

    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* self = static_cast<Impl*>(opaque);
        const auto size = static_cast<int64_t>(self->bytes.size());
        if (whence & AVSEEK_SIZE) return size;
        int64_t target = 0;
        switch (whence & ~AVSEEK_FORCE) {
            case SEEK_SET:
                target = offset;
                break;
            case SEEK_CUR:
                target = self->pos + offset;
                break;
            case SEEK_END:
                target = size + offset;
                break;
            default:
                return AVERROR(EINVAL);
        }
        if (target < 0 || target > size) return AVERROR(EINVAL);
        self->pos = target;
        return target;
    }
};

WebmDecoder::WebmDecoder() = default;
WebmDecoder::~WebmDecoder() = default;

bool WebmDecoder::OpenFile(const std::string& path, std::string& error) {
    if (std::string why; !ffmpeg::Open(why)) {
        error = "'" + path + "' cannot be played: the game " + why;
        return false;
    }
    std::string bytes;
    if (!ReadClipFile(path, bytes, error)) return false;
    impl_ = std::make_unique<Impl>();
    impl_->bytes = std::move(bytes);
    if (!Open(error)) {
        error = "'" + path + "' " + error;
        return false;
    }
    return true;
}

bool WebmDecoder::OpenMemory(std::string_view bytes, std::string& error) {
    if (std::string why; !ffmpeg::Open(why)) {
        error = "cannot be played: the game " + why;
        return false;
    }
    if (bytes.size() > kMaxClipBytes) {
        error = "is larger than a clip may be";
        return false;
    }
    impl_ = std::make_unique<Impl>();
    impl_->bytes.assign(bytes);
    return Open(error);
}

bool WebmDecoder::Open(std::string& error) {
    Impl& d = *impl_;
    damaged_ = false;
    auto fail = [&](const char* why) {
        error = why;
        impl_.reset();
        return false;
    };
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    if (!buffer) return fail("cannot be read (out of memory)");
    d.io.reset(avio_alloc_context(buffer, kIoBufferBytes, 0, &d, &Impl::Read, nullptr, &Impl::Seek));
    if (!d.io) {
        av_free(buffer);
        return fail("cannot be read (out of memory)");
    }
    d.format.reset(avformat_alloc_context());
    if (!d.format) return fail("cannot be read (out of memory)");
    d.format->pb = d.io.get();
    d.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Only the Matroska/WebM demuxer, only our codecs, and no protocol at all (the bytes come from us).
    d.format->format_whitelist = av_strdup("matroska");
    d.format->codec_whitelist = av_strdup("vp8,vp9,opus,vorbis");
    d.format->protocol_whitelist = av_strdup("none");
    const AVInputFormat* matroska = av_find_input_format("matroska");
    if (!matroska) return fail("cannot be read (no WebM support in this build)");
    // avformat_open_input frees the context when it fails, so it holds it meanwhile.
    AVFormatContext* format = d.format.release();
    if (avformat_open_input(&format, "", matroska, nullptr) < 0) return fail("is not a WebM file");
    d.format.reset(format);
    // The first picture stream is played. Further ones and sound are marked for discarding, so the
    // demuxer drops their packets; a single stream outside the list refuses the clip.
    for (unsigned i = 0; i < d.format->nb_streams; ++i) {
        AVStream* s = d.format->streams[i];
        if (!Allowed(s->codecpar->codec_id, s->codecpar->codec_type))
            return fail("holds a stream that is not VP8, VP9, Opus or Vorbis");
        if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            info_.hasAudio = true;
            s->discard = AVDISCARD_ALL;
        } else if (d.stream < 0) {
            d.stream = static_cast<int>(i);
        } else {
            s->discard = AVDISCARD_ALL;
        }
    }
    if (d.stream < 0) return fail("has no VP8 or VP9 picture stream");
    AVStream* video = d.format->streams[d.stream];
    const AVCodecParameters* par = video->codecpar;
    // Judged from the header before a decoder is made; DecodeNext checks again, as a picture can
    // carry another size.
    if (par->width < 2 || par->height < 2 || par->width > kMaxWidth || par->height > kMaxHeight)
        return fail("has a picture size the game does not play");
    const AVCodec* codec = avcodec_find_decoder_by_name(par->codec_id == AV_CODEC_ID_VP8 ? "vp8" : "vp9");
    if (!codec) return fail("cannot be decoded (no VP8/VP9 decoder in this build)");
    d.codec.reset(avcodec_alloc_context3(codec));
    if (!d.codec || avcodec_parameters_to_context(d.codec.get(), par) < 0)
        return fail("cannot be read (out of memory)");
    d.codec->codec_whitelist = av_strdup("vp8,vp9");
    d.codec->thread_count = 1;  // the player already decodes on its own thread
    if (avcodec_open2(d.codec.get(), codec, nullptr) < 0) return fail("cannot be decoded");
    d.packet.reset(av_packet_alloc());
    d.frame.reset(av_frame_alloc());
    if (!d.packet || !d.frame) return fail("cannot be read (out of memory)");

    info_.width = par->width;
    info_.height = par->height;
    // The average rate is preferred and the other is the fallback. 30000/1001 gives 29.97, while
    // 1000/1 is out of range and becomes 30, so frameRate is at least 1 and can be divided by.
    AVRational rate = video->avg_frame_rate.num > 0 ? video->avg_frame_rate : video->r_frame_rate;
    const double fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
    info_.frameRate = fps >= 1.0 && fps <= 240.0 ? fps : 30.0;
    // FFmpeg counts the length in microseconds: 12500000 becomes 12.5. An unknown length is a
    // negative number there and ends as 0.
    info_.duration = d.format->duration > 0 ? static_cast<double>(d.format->duration) / AV_TIME_BASE : 0.0;
    d.timeBase = av_q2d(video->time_base);
    d.startPts = video->start_time != AV_NOPTS_VALUE ? video->start_time : 0;
    return true;
}

bool WebmDecoder::DecodeNext(std::vector<uint8_t>& rgba, double& seconds) {
    if (!impl_ || damaged_) return false;
    Impl& d = *impl_;
    while (true) {
        // Pictures are taken out before another packet goes in. One packet need not give one
        // picture, and a packet sent after EAGAIN is not refused for a full decoder.
        int got = avcodec_receive_frame(d.codec.get(), d.frame.get());
        if (got == 0) {
            AVFrame* f = d.frame.get();
            if (f->width < 2 || f->height < 2 || f->width > kMaxWidth || f->height > kMaxHeight) {
                damaged_ = true;
                return false;
            }
            // A clip may change its picture size midway; the output keeps the size it announced.
            d.sws.reset(sws_getCachedContext(d.sws.release(), f->width, f->height,
                                             static_cast<AVPixelFormat>(f->format), info_.width, info_.height,
                                             AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
            // The cached call returns the old context or frees it and makes another, so ownership
            // was released to it; a null result leaves nothing to free.
            if (!d.sws) {
                damaged_ = true;
                return false;
            }
            // Rows are packed without padding: 1280 × 720 takes 3686400 bytes. A buffer that is
            // handed in again at this size is not reallocated.
            rgba.resize(static_cast<size_t>(info_.width) * static_cast<size_t>(info_.height) * 4);
            uint8_t* dst[4] = {rgba.data(), nullptr, nullptr, nullptr};
            int dstStride[4] = {info_.width * 4, 0, 0, 0};
            sws_scale(d.sws.get(), f->data, f->linesize, 0, f->height, dst, dstStride);
            // With a time base of 0.001 and a start of 40, timestamp 540 is 0.5 seconds. Without a
            // timestamp the count of earlier pictures serves: 15 at 30 per second is 0.5 as well.
            const int64_t pts = f->best_effort_timestamp;
            seconds = pts != AV_NOPTS_VALUE ? static_cast<double>(pts - d.startPts) * d.timeBase
                                            : static_cast<double>(d.decoded) / info_.frameRate;
            ++d.decoded;
            av_frame_unref(f);
            return true;
        }
        if (got == AVERROR_EOF) return false;
        if (got != AVERROR(EAGAIN)) {
            damaged_ = true;
            return false;
        }
        if (d.flushing) return false;
        int read = av_read_frame(d.format.get(), d.packet.get());
        if (read == AVERROR_EOF) {
            // A null packet tells the decoder that no more input comes; it then gives up the
            // pictures it still holds, and reports the end after them.
            d.flushing = true;
            avcodec_send_packet(d.codec.get(), nullptr);
            continue;
        }
        if (read < 0) {
            // A cut-off file: what was decoded plays, then the clip ends.
            d.flushing = true;
            avcodec_send_packet(d.codec.get(), nullptr);
            continue;
        }
        if (d.packet->stream_index == d.stream) {
            if (avcodec_send_packet(d.codec.get(), d.packet.get()) < 0) {
                av_packet_unref(d.packet.get());
                damaged_ = true;
                return false;
            }
        }
        av_packet_unref(d.packet.get());
    }
}

bool WebmDecoder::Rewind() {
    if (!impl_ || damaged_) return false;
    Impl& d = *impl_;
    if (av_seek_frame(d.format.get(), d.stream, d.startPts, AVSEEK_FLAG_BACKWARD) < 0) return false;
    // The flush also takes the decoder out of its end state, in which it would go on reporting the
    // end and accept no packet.
    avcodec_flush_buffers(d.codec.get());
    d.flushing = false;
    // The count restarts with the clip, since times made from it must begin at 0 again.
    d.decoded = 0;
    return true;
}

}  // namespace td
