/*
 * Encodes RGBA pictures as VP8 and, when asked, mono float samples as Opus into a WebM file. Open
 * sets up the encoders and writes the header; pictures and samples may then come in any order, and
 * Close flushes and finishes. Both kinds pass through Drain, which moves encoder packets into the
 * shared container. The data goes to a .part file that takes its final name in Close; a writer
 * destroyed before that removes it.
 */
#include "platform/local/webm_writer.h"

#include "platform/local/ffmpeg_library.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace td {

using namespace ffmpeg;

namespace {
// The output file's context, with the file it writes to when that is still open.
struct OutputFree {
    // avformat_free_context does not close the file. After Close has done so pb is null, and it is
    // not closed twice.
    void operator()(AVFormatContext* format) const {
        if (format->pb) avio_closep(&format->pb);
        avformat_free_context(format);
    }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputFree>;
}  // namespace

struct WebmWriter::Impl {
    std::string path, partPath;
    WebmWriterSettings settings;
    OutputPtr format;
    CodecPtr video;
    CodecPtr audio;
    // Both streams belong to format and go when it goes.
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    ScalerPtr sws;
    FramePtr picture;
    FramePtr sound;
    PacketPtr packet;
    std::vector<float> pending;
    int64_t frames = 0;
    int64_t samples = 0;
    bool headerWritten = false;

    // Sends one frame (null flushes) and writes every packet the encoder gives back.
    bool Drain(AVCodecContext* ctx, AVStream* stream, AVFrame* frame) {
        if (avcodec_send_frame(ctx, frame) < 0) return false;
        while (true) {
            int r = avcodec_receive_packet(ctx, packet.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return false;
            // The encoder counts in its own time base, and writing the header may have given the
            // stream another. Picture 15 at 30 per second becomes 500 in a stream counted in
            // milliseconds.
            av_packet_rescale_ts(packet.get(), ctx->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // This call takes over the packet's reference, so the same packet can be filled again.
            if (av_interleaved_write_frame(format.get(), packet.get()) < 0) return false;
        }
    }

    bool WriteSoundFrames(bool all) {
        const int size = audio->frame_size > 0 ? audio->frame_size : 960;
        size_t at = 0;
        // Encoder frames have a fixed size. With size 960 and 2000 samples waiting, two frames go
        // out and 80 samples stay; with all set, a third carries those 80 and 880 zeros.
        while (pending.size() - at >= static_cast<size_t>(size) || (all && at < pending.size())) {
            const int n = static_cast<int>(std::min<size_t>(size, pending.size() - at));
            // The encoder may still hold the last buffer; this gives the frame its own copy then.
            if (av_frame_make_writable(sound.get()) < 0) return false;
            auto* out = reinterpret_cast<float*>(sound->data[0]);
            std::fill(out, out + size, 0.f);
            std::copy(pending.begin() + static_cast<long>(at), pending.begin() + static_cast<long>(at) + n,
                      out);
            sound->pts = samples;
            samples += size;
            at += static_cast<size_t>(n);
            if (!Drain(audio.get(), audioStream, sound.get())) return false;
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<long>(at));
        return true;
    }
};

WebmWriter::WebmWriter() = default;
WebmWriter::~WebmWriter() {
    if (impl_) {
        const std::string part = impl_->partPath;
        // The file is closed before it is removed, as some platforms do not delete an open one.
        // Close empties impl_ when it succeeds, so a finished clip is not touched.
        impl_.reset();
        std::error_code ec;
        std::filesystem::remove(part, ec);
    }
}

bool WebmWriter::Open(const std::string& path, const WebmWriterSettings& s, std::string& error) {
    if (std::string why; !ffmpeg::Open(why)) {
        error = "cannot record '" + path + "': the game " + why;
        return false;
    }
    impl_ = std::make_unique<Impl>();
    Impl& d = *impl_;
    d.path = path;
    d.partPath = path + ".part";
    d.settings = s;
    // A failure leaves impl_ in place without a header, so the write calls and Close return false
    // and the destructor clears up.
    auto fail = [&](const std::string& why) {
        error = why;
        return false;
    };
    AVFormatContext* format = nullptr;
    // The format is named because the .part ending does not tell it.
    const bool formatMade = avformat_alloc_output_context2(&format, nullptr, "webm", d.partPath.c_str()) >= 0;
    d.format.reset(format);
    if (!formatMade || !d.format) return fail("no WebM writer in this build");
    const AVCodec* vp8 = avcodec_find_encoder_by_name("libvpx");
    if (!vp8) return fail("no VP8 encoder in this build");
    d.videoStream = avformat_new_stream(d.format.get(), nullptr);
    d.video.reset(avcodec_alloc_context3(vp8));
    if (!d.videoStream || !d.video) return fail("out of memory");
    d.video->width = s.width;
    d.video->height = s.height;
    d.video->time_base = AVRational{1, s.frameRate};
    d.video->framerate = AVRational{s.frameRate, 1};
    d.video->pix_fmt = AV_PIX_FMT_YUV420P;
    d.video->bit_rate = s.videoBitRate;
    d.video->gop_size = s.frameRate * 2;
    d.video->thread_count = 2;
    av_opt_set(d.video->priv_data, "deadline", "good", 0);
    av_opt_set_int(d.video->priv_data, "cpu-used", 4, 0);
    // Containers with this flag keep the codec's setup data in their header; the encoder must know
    // before it is opened.
    if (d.format->oformat->flags & AVFMT_GLOBALHEADER) d.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(d.video.get(), vp8, nullptr) < 0) return fail("the VP8 encoder refused the settings");
    // Copied after opening, since the encoder makes its setup data then.
    avcodec_parameters_from_context(d.videoStream->codecpar, d.video.get());
    d.videoStream->time_base = d.video->time_base;
    d.videoStream->avg_frame_rate = AVRational{s.frameRate, 1};

    if (s.sound) {
        const AVCodec* opus = avcodec_find_encoder_by_name("libopus");
        if (!opus) return fail("no Opus encoder in this build");
        d.audioStream = avformat_new_stream(d.format.get(), nullptr);
        d.audio.reset(avcodec_alloc_context3(opus));
        if (!d.audioStream || !d.audio) return fail("out of memory");
        d.audio->sample_rate = kSampleRate;
        d.audio->sample_fmt = AV_SAMPLE_FMT_FLT;
        av_channel_layout_default(&d.audio->ch_layout, 1);
        d.audio->bit_rate = s.audioBitRate;
        d.audio->time_base = AVRational{1, kSampleRate};
        if (d.format->oformat->flags & AVFMT_GLOBALHEADER) d.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(d.audio.get(), opus, nullptr) < 0)
            return fail("the Opus encoder refused the settings");
        avcodec_parameters_from_context(d.audioStream->codecpar, d.audio.get());
        d.audioStream->time_base = d.audio->time_base;
        d.sound.reset(av_frame_alloc());
        if (!d.sound) return fail("out of memory");
        d.sound->format = AV_SAMPLE_FMT_FLT;
        av_channel_layout_copy(&d.sound->ch_layout, &d.audio->ch_layout);
        d.sound->sample_rate = kSampleRate;
        // Known after the encoder is opened. The fallback must match the one in WriteSoundFrames,
        // which fills that many floats.
        d.sound->nb_samples = d.audio->frame_size > 0 ? d.audio->frame_size : 960;
        if (av_frame_get_buffer(d.sound.get(), 0) < 0) return fail("out of memory");
    }

    d.picture.reset(av_frame_alloc());
    d.packet.reset(av_packet_alloc());
    if (!d.picture || !d.packet) return fail("out of memory");
    d.picture->format = AV_PIX_FMT_YUV420P;
    d.picture->width = s.width;
    d.picture->height = s.height;
    if (av_frame_get_buffer(d.picture.get(), 0) < 0) return fail("out of memory");
    d.sws.reset(sws_getContext(s.width, s.height, AV_PIX_FMT_RGBA, s.width, s.height, AV_PIX_FMT_YUV420P,
                               SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!d.sws) return fail("cannot convert pictures");
    // Opened after the encoders accepted their settings, so a refusal there creates no file.
    if (avio_open(&d.format->pb, d.partPath.c_str(), AVIO_FLAG_WRITE) < 0)
        return fail("cannot write '" + d.partPath + "'");
    if (avformat_write_header(d.format.get(), nullptr) < 0) return fail("cannot write the WebM header");
    d.headerWritten = true;
    return true;
}

bool WebmWriter::WriteFrame(const std::vector<uint8_t>& rgba, std::string& error) {
    if (!impl_ || !impl_->headerWritten) return false;
    Impl& d = *impl_;
    // The scaler reads width × 4 bytes for each row without knowing where the vector ends. 640 ×
    // 360 needs 921600 bytes.
    if (rgba.size() != static_cast<size_t>(d.settings.width) * static_cast<size_t>(d.settings.height) * 4) {
        error = "a picture of the wrong size";
        return false;
    }
    if (av_frame_make_writable(d.picture.get()) < 0) {
        error = "out of memory";
        return false;
    }
    const uint8_t* src[4] = {rgba.data(), nullptr, nullptr, nullptr};
    const int stride[4] = {d.settings.width * 4, 0, 0, 0};
    sws_scale(d.sws.get(), src, stride, 0, d.settings.height, d.picture->data, d.picture->linesize);
    d.picture->pts = d.frames++;
    if (!d.Drain(d.video.get(), d.videoStream, d.picture.get())) {
        error = "the VP8 encoder failed";
        return false;
    }
    return true;
}

bool WebmWriter::WriteAudio(const std::vector<float>& samples, std::string& error) {
    if (!impl_ || !impl_->headerWritten) return false;
    // Without a sound track the samples are dropped and this counts as success.
    if (!impl_->audio) return true;
    impl_->pending.insert(impl_->pending.end(), samples.begin(), samples.end());
    if (!impl_->WriteSoundFrames(false)) {
        error = "the Opus encoder failed";
        return false;
    }
    return true;
}

bool WebmWriter::Close(std::string& error) {
    if (!impl_ || !impl_->headerWritten) return false;
    Impl& d = *impl_;
    // The encoders are emptied before the trailer, picture first. The last samples are padded to a
    // full frame ahead of the sound encoder's own flush.
    bool ok = d.Drain(d.video.get(), d.videoStream, nullptr);
    if (ok && d.audio) ok = d.WriteSoundFrames(true) && d.Drain(d.audio.get(), d.audioStream, nullptr);
    if (!ok || av_write_trailer(d.format.get()) < 0) {
        error = "cannot finish the WebM file";
        return false;
    }
    // Closed before the rename, so what is still buffered is in the file when it gets its final
    // name.
    avio_closep(&d.format->pb);
    std::error_code ec;
    std::filesystem::rename(d.partPath, d.path, ec);
    if (ec) {
        error = "cannot move the clip into place: " + ec.message();
        return false;
    }
    impl_.reset();
    return true;
}

}  // namespace td
