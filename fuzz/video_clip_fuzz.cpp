// The clip opener on arbitrary bytes: it refuses what is not a WebM clip of ours or decodes the first
// pictures, and never crashes; whatever it accepts has a sane picture size.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/local/webm_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    td::WebmDecoder decoder;
    std::string error;
    if (!decoder.OpenMemory(std::string_view(reinterpret_cast<const char*>(data), size), error)) {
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
