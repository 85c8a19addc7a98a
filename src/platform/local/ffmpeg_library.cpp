/*
 * Loads four FFmpeg libraries at run time and fills the header's function pointers from them. Open
 * goes through one static shared by its callers. OpenAll opens the libraries, then looks up the
 * names, stopping at the first failure with its reason.
 */
#include "platform/local/ffmpeg_library.h"

#include <dlfcn.h>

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
    // With LIBAVUTIL_VERSION_MAJOR at 58, the first name is "libavutil.so.58".
    const Wanted wanted[] = {{&libs.avutil, TD_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR)},
                             {&libs.avcodec, TD_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR)},
                             {&libs.avformat, TD_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR)},
                             {&libs.swscale, TD_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR)}};
    for (const Wanted& w : wanted) {
        std::string why;
        *w.handle = OpenSharedLibrary(w.soname, why);
        if (!*w.handle) return why;
    }
// Here `name` is this namespace's pointer; `::name` is FFmpeg's own declaration, used only for its
// type.
#define TD_FFMPEG_RESOLVE(library, name)                                    \
    name = reinterpret_cast<decltype(&::name)>(dlsym(libs.library, #name)); \
    if (!name) return Str(#name " is missing from lib", #library);
    // Must precede the av_log_set_level call, which itself goes through a pointer filled here.
    TD_FFMPEG_FUNCTIONS(TD_FFMPEG_RESOLVE)
#undef TD_FFMPEG_RESOLVE
    av_log_set_level(AV_LOG_QUIET);
    return "";
}

}  // namespace

bool Open(std::string& error) {
    static OnceOpenedLibrary library(
        [] {
            // The handles are dropped without dlclose, since unloading would leave the pointers
            // dangling.
            Libraries libs;
            return OpenAll(libs);
        },
        "Video: FFmpeg ", "; no clip can be played or recorded");
    return library.Open(error, "needs FFmpeg, which ");
}

}  // namespace td::ffmpeg
