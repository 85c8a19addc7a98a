#include "platform/local/ffmpeg_library.h"

#include <dlfcn.h>

#include <mutex>

#include "platform/engine/log.h"
#include "platform/engine/shared_library.h"

namespace td::ffmpeg {

namespace {

// The exact major versions the game was built against: another ABI must not be called blindly.
#define TD_SONAME(name, major) "lib" #name ".so." AV_STRINGIFY(major)

struct Libraries {
    void* avutil = nullptr;
    void* avcodec = nullptr;
    void* avformat = nullptr;
    void* swscale = nullptr;
};

std::string OpenAll(Libraries& libs) {
    struct Wanted {
        void** handle;
        const char* soname;
    };
    const Wanted wanted[] = {{&libs.avutil, TD_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR)},
                             {&libs.avcodec, TD_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR)},
                             {&libs.avformat, TD_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR)},
                             {&libs.swscale, TD_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR)}};
    for (const Wanted& w : wanted) {
        std::string why;
        *w.handle = OpenSharedLibrary(w.soname, why);
        if (!*w.handle) return why;
    }
#define TD_FFMPEG_RESOLVE(library, name)                                    \
    name = reinterpret_cast<decltype(&::name)>(dlsym(libs.library, #name)); \
    if (!name) return Str(#name " is missing from lib", #library);
    TD_FFMPEG_FUNCTIONS(TD_FFMPEG_RESOLVE)
#undef TD_FFMPEG_RESOLVE
    av_log_set_level(AV_LOG_QUIET);
    return "";
}

}  // namespace

bool Open(std::string& error) {
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        Libraries libs;
        failure = OpenAll(libs);
        if (!failure.empty())
            Log::Warning(Str("Video: FFmpeg ", failure, "; no clip can be played or recorded"));
    });
    if (failure.empty()) return true;
    error = "needs FFmpeg, which " + failure;
    return false;
}

}  // namespace td::ffmpeg
