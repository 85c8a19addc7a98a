#pragma once
// FFmpeg's own chatter (encoder banners, complaints about a damaged file) goes nowhere: the game logs
// its own one-line reasons instead.
extern "C" {
#include <libavutil/log.h>
}

namespace td {

inline void QuietFfmpeg() {
    static const bool once = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)once;
}

}  // namespace td
