// The clip opener and the header reader of the clip lists on arbitrary bytes: they refuse what is not a
// WebM clip of ours or decode the first pictures, and never crash; whatever they accept has a sane
// picture size.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/local/webm_decoder.h"
#include "platform/local/webm_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    td::VideoInfo header;
    std::string error;
    if (td::ReadWebmHeader(bytes, header, error)) {
        if (header.width < 2 || header.height < 2 || header.width > td::WebmDecoder::kMaxWidth ||
            header.height > td::WebmDecoder::kMaxHeight || header.duration < 0.0)
            std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    td::WebmDecoder decoder;
    error.clear();
    if (!decoder.OpenMemory(bytes, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    const td::VideoInfo& info = decoder.info();
    if (info.width < 2 || info.height < 2 || info.width > td::WebmDecoder::kMaxWidth ||
        info.height > td::WebmDecoder::kMaxHeight)
        std::abort();
    std::vector<uint8_t> rgba;
    double seconds = 0;
    // A few pictures are enough to reach the decoder; whole clips would make every run slow.
    for (int i = 0; i < 8 && decoder.DecodeNext(rgba, seconds); ++i)
        if (rgba.size() != static_cast<size_t>(info.width) * static_cast<size_t>(info.height) * 4)
            std::abort();
    return 0;
}
