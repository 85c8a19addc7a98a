#pragma once
// FFmpeg, opened the first time a clip is decoded or recorded instead of at start-up: its libraries
// and the codec libraries they pull in are about eighty shared objects, some 16 MB resident and tens
// of milliseconds of loading in every run, while most runs never show a video. The FFmpeg calls in
// this folder go through the pointers below (a file says `using namespace ffmpeg;`), which Open fills.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <string>

namespace td::ffmpeg {

// Every FFmpeg function the folder calls (inline helpers such as av_q2d live in the headers).
#define TD_FFMPEG_FUNCTIONS(X)                  \
    X(avutil, av_channel_layout_copy)           \
    X(avutil, av_channel_layout_default)        \
    X(avutil, av_frame_alloc)                   \
    X(avutil, av_frame_free)                    \
    X(avutil, av_frame_get_buffer)              \
    X(avutil, av_frame_make_writable)           \
    X(avutil, av_frame_unref)                   \
    X(avutil, av_free)                          \
    X(avutil, av_freep)                         \
    X(avutil, av_log_set_level)                 \
    X(avutil, av_malloc)                        \
    X(avutil, av_opt_set)                       \
    X(avutil, av_opt_set_int)                   \
    X(avutil, av_strdup)                        \
    X(avcodec, av_packet_alloc)                 \
    X(avcodec, av_packet_free)                  \
    X(avcodec, av_packet_rescale_ts)            \
    X(avcodec, av_packet_unref)                 \
    X(avcodec, avcodec_alloc_context3)          \
    X(avcodec, avcodec_find_decoder_by_name)    \
    X(avcodec, avcodec_find_encoder_by_name)    \
    X(avcodec, avcodec_flush_buffers)           \
    X(avcodec, avcodec_free_context)            \
    X(avcodec, avcodec_open2)                   \
    X(avcodec, avcodec_parameters_from_context) \
    X(avcodec, avcodec_parameters_to_context)   \
    X(avcodec, avcodec_receive_frame)           \
    X(avcodec, avcodec_receive_packet)          \
    X(avcodec, avcodec_send_frame)              \
    X(avcodec, avcodec_send_packet)             \
    X(avformat, av_find_input_format)           \
    X(avformat, av_interleaved_write_frame)     \
    X(avformat, av_read_frame)                  \
    X(avformat, av_seek_frame)                  \
    X(avformat, av_write_trailer)               \
    X(avformat, avformat_alloc_context)         \
    X(avformat, avformat_alloc_output_context2) \
    X(avformat, avformat_close_input)           \
    X(avformat, avformat_free_context)          \
    X(avformat, avformat_new_stream)            \
    X(avformat, avformat_open_input)            \
    X(avformat, avformat_write_header)          \
    X(avformat, avio_alloc_context)             \
    X(avformat, avio_closep)                    \
    X(avformat, avio_context_free)              \
    X(avformat, avio_open)                      \
    X(swscale, sws_freeContext)                 \
    X(swscale, sws_getCachedContext)            \
    X(swscale, sws_getContext)                  \
    X(swscale, sws_scale)

#define TD_FFMPEG_POINTER(library, name) inline decltype(&::name) name = nullptr;
TD_FFMPEG_FUNCTIONS(TD_FFMPEG_POINTER)
#undef TD_FFMPEG_POINTER

// Owned FFmpeg objects of the kinds both the recorder and the player hold, each freed by its kind's
// own call when its owner goes.
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct ScalerFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerFree>;

// Opens the libraries once (any thread) and silences FFmpeg's own chatter: the game logs its own
// one-line reasons instead. False with the reason when they cannot be opened; the pointers are then
// unusable and the caller offers no video.
bool Open(std::string& error);

}  // namespace td::ffmpeg
